#include "System/Net/Hdlc/Crc16Ccit.h"

#include <array>

#include "Lang/Throw.h"
#include "Shared/CRCTable.h"

namespace System::Net::Hdlc {

namespace {

// The fixed line number that the location text of this file's throw
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kInvalidRangeLine = 126;

// A range is taken eight bytes per step, with one lookup per byte in eight
// tables derived from the byte-wise one:
//
//   row 0      the byte-wise table
//   row k      entry i of row k-1 carried through one more zero byte
//              (the register steps once with byte 0)
//
// Byte j of a step (0 first) is followed by 7 - j bytes, so its lookup is
// in row 7 - j; the register is folded into bytes 0 and 1 first. The
// result is the register the byte-wise steps leave, bit for bit.
constexpr int kSliceBytes = 8;
typedef std::array<std::array<std::uint16_t, 256>, kSliceBytes> SliceTables;

constexpr SliceTables makeSliceTables()
{
    SliceTables rows{};
    for (unsigned i = 0; i < 256; ++i)
        rows[0][i] = kCRCTable[i];
    for (int k = 1; k < kSliceBytes; ++k)
        for (unsigned i = 0; i < 256; ++i) {
            std::uint16_t const previous = rows[k - 1][i];
            rows[k][i] = static_cast<std::uint16_t>((previous >> 8) ^ kCRCTable[previous & 0xFF]);
        }
    return rows;
}

constexpr SliceTables kSliceTables = makeSliceTables();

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
    // The register stays in its plain form for the whole range and is
    // complemented once at the end, not around every byte.
    SliceTables const& t = kSliceTables;
    std::uint16_t reg = static_cast<std::uint16_t>(~m_value);
    unsigned char const* p = begin;
    for (; end - p >= kSliceBytes; p += kSliceBytes) {
        unsigned const low = (reg ^ p[0]) & 0xFF;
        unsigned const high = ((reg >> 8) ^ p[1]) & 0xFF;
        reg = static_cast<std::uint16_t>(t[7][low] ^ t[6][high] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
                                         t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    }
    for (; p != end; ++p)
        reg = static_cast<std::uint16_t>((reg >> 8) ^ kCRCTable[(reg ^ *p) & 0xFF]);
    m_value = static_cast<std::uint16_t>(~reg);
}

void Crc16Ccit::update(Crc16Ccit const& other)
{
    update(static_cast<unsigned char>(other.m_value));
    update(static_cast<unsigned char>(other.m_value >> 8));
}

} // namespace System::Net::Hdlc
