#include "System/Net/Hdlc/Crc16Ccit.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// The plain register after the range, eight bytes per step.
std::uint16_t sliced(std::uint16_t reg, unsigned char const* p, unsigned char const* end)
{
    SliceTables const& t = kSliceTables;
    for (; end - p >= kSliceBytes; p += kSliceBytes) {
        unsigned const low = (reg ^ p[0]) & 0xFF;
        unsigned const high = ((reg >> 8) ^ p[1]) & 0xFF;
        reg = static_cast<std::uint16_t>(t[7][low] ^ t[6][high] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
                                         t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    }
    for (; p != end; ++p)
        reg = static_cast<std::uint16_t>((reg >> 8) ^ kCRCTable[(reg ^ *p) & 0xFF]);
    return reg;
}

#if defined(__x86_64__)

// A long range on a processor with carry-less multiplication is folded 16
// bytes per step. The register's polynomial is P = x^16 + x^12 + x^5 + 1,
// its bits taken lowest first, so a 16-byte block read as a little-endian
// 128-bit value V has bit j as the coefficient of x^(127 - j), and its low
// half L comes before its high half H:
//
//   block       = L x^64 + H
//   moved on    (L x^64 + H) x^d  =  L x^(d+64) + H x^d   (mod P)
//   one step    V' = clmul(L, x^(d+63) mod P) ^ clmul(H, x^(d-1) mod P) ^ next
//
// (a carry-less product of two values in this bit order reads as the
// product times x, hence the powers one lower). Four blocks go side by
// side while the range lasts, each moved on by the 64 bytes to the block
// four places on (d = 512); then each is moved on to the next one and
// added to it (d = 128), and the last goes on one block at a time. What
// is left has the value of the range so far, modulo P, in the place of
// the last block read; the register, folded into the first two bytes, is
// carried in it. The last block and the rest of the range go through the
// tables from a register of 0: the same register as byte by byte.
constexpr long kFoldBytes = 16;
constexpr int kLanes = 4;
constexpr long kLanesBytes = kLanes * kFoldBytes;
// Below this, the tables are as fast.
constexpr long kFoldMinimum = 64;

// x^e mod P, bit 63 - d holding the coefficient of x^d. The remainder is
// kept reflected as the tables keep it (bit 15 - d for x^d): times x is a
// shift right, and an x^16 carried out of it becomes the polynomial's rest.
constexpr std::uint64_t foldConstant(unsigned e)
{
    std::uint16_t r = 0x8000; // x^0
    for (unsigned i = 0; i < e; ++i)
        r = (r & 1) != 0 ? static_cast<std::uint16_t>((r >> 1) ^ kCRCPolynomial) : static_cast<std::uint16_t>(r >> 1);
    return static_cast<std::uint64_t>(r) << 48;
}

// The constants of one step over d bits: L's in the low half, H's in the high.
struct FoldStep
{
    std::uint64_t low;
    std::uint64_t high;
};

constexpr FoldStep foldStep(unsigned d)
{
    return {foldConstant(d + 63), foldConstant(d - 1)};
}

constexpr FoldStep kNextBlock = foldStep(8 * kFoldBytes);
constexpr FoldStep kFourOn = foldStep(8 * kLanesBytes);

__attribute__((target("pclmul"))) __m128i constants(FoldStep const& step)
{
    return _mm_set_epi64x(static_cast<long long>(step.high), static_cast<long long>(step.low));
}

__attribute__((target("pclmul"))) __m128i load(unsigned char const* p)
{
    return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
}

// v moved on by the step, and next added.
__attribute__((target("pclmul"))) __m128i fold(__m128i v, __m128i k, __m128i next)
{
    __m128i const low = _mm_clmulepi64_si128(v, k, 0x00);
    __m128i const high = _mm_clmulepi64_si128(v, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul"))) std::uint16_t folded(std::uint16_t reg, unsigned char const* p,
                                                       unsigned char const* end)
{
    __m128i const nextBlock = constants(kNextBlock);
    __m128i v = _mm_xor_si128(load(p), _mm_cvtsi32_si128(reg));
    p += kFoldBytes;
    if (end - p >= 2 * kLanesBytes - kFoldBytes) {
        __m128i const fourOn = constants(kFourOn);
        __m128i lanes[kLanes] = {v, load(p), load(p + kFoldBytes), load(p + 2 * kFoldBytes)};
        for (p += kLanesBytes - kFoldBytes; end - p >= kLanesBytes; p += kLanesBytes)
            for (int i = 0; i < kLanes; ++i)
                lanes[i] = fold(lanes[i], fourOn, load(p + i * kFoldBytes));
        v = lanes[0];
        for (int i = 1; i < kLanes; ++i)
            v = fold(v, nextBlock, lanes[i]);
    }
    for (; end - p >= kFoldBytes; p += kFoldBytes)
        v = fold(v, nextBlock, load(p));
    unsigned char last[kFoldBytes];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), v);
    return sliced(sliced(0, last, last + kFoldBytes), p, end);
}

bool canFold()
{
    static bool const supported = __builtin_cpu_supports("pclmul");
    return supported;
}

#endif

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
    std::uint16_t const reg = static_cast<std::uint16_t>(~m_value);
#if defined(__x86_64__)
    if (end - begin >= kFoldMinimum && canFold()) {
        m_value = static_cast<std::uint16_t>(~folded(reg, begin, end));
        return;
    }
#endif
    m_value = static_cast<std::uint16_t>(~sliced(reg, begin, end));
}

void Crc16Ccit::update(Crc16Ccit const& other)
{
    update(static_cast<unsigned char>(other.m_value));
    update(static_cast<unsigned char>(other.m_value >> 8));
}

} // namespace System::Net::Hdlc
