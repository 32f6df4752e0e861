// System::Net::Hdlc::Crc16Ccit: the FCS-16 of RFC 1662 as a running value.
//
//   register  preset 0xFFFF; per byte b:
//             register = (register >> 8) ^ table[(register ^ b) & 0xFF]
//             (Shared/CRCTable.h, the item store's table); a range goes
//             eight bytes per step through tables derived from it, a long
//             one 16 bytes per step by carry-less multiplication where the
//             processor has it, with the same result
//   stored    ~register, so a new checker stores 0 and get() is at once the
//             FCS to send (low byte first)
//   isOk      over a body followed by its FCS the register ends at the
//             residue 0xF0B8, that is stored == 0x0F47
#pragma once

#include <cstdint>

namespace System::Net::Hdlc {

class Crc16Ccit
{
public:
    // ~register of an intact body followed by its own FCS.
    static constexpr std::uint16_t kGoodResidue = 0x0F47;

    Crc16Ccit() : m_value(0) {}

    // A checker holding the given FCS, as a received one is kept.
    explicit Crc16Ccit(std::uint16_t fcs) : m_value(fcs) {}

    void reset() { m_value = 0; }

    void update(unsigned char byte);
    void update(unsigned char const* p, unsigned long long n) { update(p, p + n); }
    // A begin after the end throws Lang::Exception "Invalid Pointer Range".
    void update(unsigned char const* begin, unsigned char const* end);
    // The other checker's value as two bytes, low byte first.
    void update(Crc16Ccit const& other);

    std::uint16_t get() const { return m_value; }
    bool isOk() const { return m_value == kGoodResidue; }

private:
    std::uint16_t m_value;
};

} // namespace System::Net::Hdlc
