#include "System/Net/Hdlc/Crc16Ccit.h"

#include "Lang/Throw.h"
#include "Shared/CRCTable.h"

namespace System::Net::Hdlc {

namespace {

constexpr int kInvalidRangeLine = 126;

} // namespace

void Crc16Ccit::update(unsigned char byte)
{
    std::uint16_t const reg = static_cast<std::uint16_t>(~m_value);
    m_value = static_cast<std::uint16_t>(~((reg >> 8) ^ kCRCTable[(reg ^ byte) & 0xFF]));
}

void Crc16Ccit::update(unsigned char const* begin, unsigned char const* end)
{
    if (begin > end)
        LANG_THROW_IN("System/Net/Hdlc/Crc16Ccit", kInvalidRangeLine, "update", Lang::Exception("Invalid Pointer Range"));
    for (unsigned char const* p = begin; p != end; ++p)
        update(*p);
}

void Crc16Ccit::update(Crc16Ccit const& other)
{
    update(static_cast<unsigned char>(other.m_value));
    update(static_cast<unsigned char>(other.m_value >> 8));
}

} // namespace System::Net::Hdlc
