// HDLC encode and decode throughput for items of 64 B, 512 B and 8 KiB,
// beside a plain reference of the same frames written here: a slicing-by-8
// FCS, a scan for the two special bytes (SSE2 compares; memchr for the
// decoder's single bytes) and copies of the runs between them.
// The reference's frames must equal the library's byte for byte.
#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "Shared/HDLC.h"

namespace {

// Ends a frame. Inside one it appears only escaped, so a decoder can find the end by searching for
// this byte.
constexpr u8 kFlag = 0x7E;
constexpr u8 kEscape = 0x7D;
// XORed into an escaped byte, and XORed again to restore it: 0x7E travels as 7D 5E and 0x7D as 7D
// 5D, so the masked byte is never special itself.
constexpr u8 kEscapeMask = 0x20;
// What Register returns over any intact payload followed by its two FCS bytes, low byte first,
// whatever the payload holds.
constexpr u16 kResidue = 0xF0B8;

// About 1 MB of items of one size; roughly one byte in 64 is a flag or
// escape byte, as in real DIAG traffic.
constexpr size_t kBytesPerSize = 1024 * 1024;
// The Arg values at the end of the file must come from this list, because Items aborts on any
// other size.
constexpr u32 kItemSizes[] = {64, 512, 8192};

// Makes 16384 items of 64 bytes, 2048 of 512 or 128 of 8192. The fixed seed per size gives the
// same bytes on every run, so results can be compared.
std::vector<std::unique_ptr<sSharedBuffer>> MakeItems(u32 size)
{
    std::mt19937 random(42 + size);
    std::vector<std::unique_ptr<sSharedBuffer>> items;
    for (size_t total = 0; total < kBytesPerSize; total += size) {
        std::vector<u8> bytes(size);
        for (u8& b : bytes) {
            u32 r = random() % 128;
            // Two of 128 draws force a special byte. The plain draw can also hit one, 2 times in
            // 256, so the real share is just under 3 in 128.
            b = r == 0 ? kFlag : r == 1 ? kEscape : static_cast<u8>(random());
        }
        items.push_back(std::make_unique<sSharedBuffer>(bytes.data(), size, 3));
    }
    return items;
}

// Builds the items of a size on first use and keeps them, so encoders and decoders work on the
// same data. The array never changes size, so the returned reference stays valid.
const std::vector<std::unique_ptr<sSharedBuffer>>& Items(u32 size)
{
    static std::array<std::vector<std::unique_ptr<sSharedBuffer>>, std::size(kItemSizes)> items;
    for (size_t i = 0; i < std::size(kItemSizes); ++i)
        if (kItemSizes[i] == size) {
            if (items[i].empty())
                items[i] = MakeItems(size);
            return items[i];
        }
    abort();
}

// --- The reference ---------------------------------------------------------

using Tables = std::array<std::array<u16, 256>, 8>;

// Row 0 is the usual byte-wise table of the reflected CRC. Row k holds the register after the same
// byte followed by k zero bytes, which lets Register combine eight bytes in one step.
Tables MakeTables()
{
    Tables t{};
    for (u32 i = 0; i < 256; ++i) {
        u16 v = static_cast<u16>(i);
        // For i = 1 the eight steps give 8408, 4204, 2102, 1081, 8C48, 4624, 2312 and finally
        // 1189.
        for (int bit = 0; bit < 8; ++bit)
            v = (v & 1) ? static_cast<u16>((v >> 1) ^ 0x8408) : static_cast<u16>(v >> 1);
        t[0][i] = v;
    }
    // Each row is derived from the one before it, so k must ascend.
    for (u32 k = 1; k < 8; ++k)
        for (u32 i = 0; i < 256; ++i)
            t[k][i] = static_cast<u16>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
}

const Tables kTables = MakeTables();

// Returns the raw register, not the complemented FCS: the encoder inverts it, while the decoder
// compares it with kResidue. Empty input gives 0xFFFF.
u16 Register(const u8* p, size_t n)
{
    u16 reg = 0xFFFF;
    for (; n >= 8; n -= 8, p += 8) {
        u64 w;
        std::memcpy(&w, p, 8); // the benchmark machines are little-endian
        // The 16-bit register folds into the first two bytes of the block only, which are the low
        // ones on a little-endian machine.
        w ^= reg;
        // The first byte has seven more behind it in the block and so uses row 7; the last has
        // none and uses row 0.
        reg = static_cast<u16>(kTables[7][w & 0xFF] ^ kTables[6][(w >> 8) & 0xFF] ^ kTables[5][(w >> 16) & 0xFF] ^
                               kTables[4][(w >> 24) & 0xFF] ^ kTables[3][(w >> 32) & 0xFF] ^
                               kTables[2][(w >> 40) & 0xFF] ^ kTables[1][(w >> 48) & 0xFF] ^ kTables[0][w >> 56]);
    }
    for (; n > 0; --n, ++p)
        reg = static_cast<u16>((reg >> 8) ^ kTables[0][(reg ^ *p) & 0xFF]);
    return reg;
}

bool IsSpecial(u8 b)
{
    return b == kFlag || b == kEscape;
}

// The first flag or escape byte in [p, end), or end: sixteen bytes at a
// time with SSE2 compares, the rest byte by byte.
const u8* FindSpecial(const u8* p, const u8* end)
{
#ifdef __SSE2__
    __m128i const flags = _mm_set1_epi8(static_cast<char>(kFlag));
    __m128i const escapes = _mm_set1_epi8(static_cast<char>(kEscape));
    // The bound keeps the 16-byte load inside the range, and the load needs no alignment.
    for (; end - p >= 16; p += 16) {
        __m128i const bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        int const mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, flags), _mm_cmpeq_epi8(bytes, escapes)));
        // Bit i of the mask stands for byte i, so the lowest set bit is the first special byte.
        // The zero test is needed because __builtin_ctz(0) is undefined.
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    while (p != end && !IsSpecial(*p))
        ++p;
    return p;
}

// Copies the runs between special bytes and escapes each special byte.
u8* Stuff(u8* out, const u8* p, const u8* end)
{
    // The bytes 41 7E 42 come out as 41 7D 5E 42. There is no capacity check: out needs room for
    // twice the input, the case where every byte is special.
    while (p != end) {
        const u8* run = p;
        p = FindSpecial(p, end);
        std::memcpy(out, run, static_cast<size_t>(p - run));
        out += p - run;
        if (p == end)
            break;
        *out++ = kEscape;
        *out++ = static_cast<u8>(*p++ ^ kEscapeMask);
    }
    return out;
}

// Owns its buffer; length counts the bytes in use, which can be fewer than were allocated.
struct Frame
{
    std::unique_ptr<u8[]> bytes;
    size_t length;
};

Frame ReferenceEncode(const u8* data, size_t n)
{
    // The FCS covers the payload before stuffing, so it must be taken from data and not from the
    // output.
    u16 fcs = static_cast<u16>(~Register(data, n));
    u8 tail[2] = {static_cast<u8>(fcs), static_cast<u8>(fcs >> 8)};
    // The worst case is 2n payload bytes, 4 for an escaped FCS and 1 flag, so 2n + 5 fit. Plain
    // new leaves the array uninitialised, where make_unique would zero it inside the timed loop.
    Frame frame{std::unique_ptr<u8[]>(new u8[2 * n + 6]), 0};
    u8* out = Stuff(frame.bytes.get(), data, data + n);
    // The FCS bytes can be special too and need the same stuffing.
    out = Stuff(out, tail, tail + 2);
    *out++ = kFlag;
    frame.length = static_cast<size_t>(out - frame.bytes.get());
    return frame;
}

// A frame without an opening flag, as the encoder above makes it: the
// payload, or an empty frame when the FCS is wrong.
Frame ReferenceDecode(const u8* s, size_t m)
{
    const u8* end = s + m;
    // The search skips the first three bytes, so m must be at least 3. Frames of the items here
    // are far longer: with 64 payload bytes the flag is at index 66 or later.
    const u8* flag = s + 3;
    while ((flag = static_cast<const u8*>(std::memchr(flag, kFlag, static_cast<size_t>(end - flag)))) != nullptr &&
           flag[-1] == kEscape)
        ++flag;
    if (flag == nullptr)
        flag = end;
    // Unstuffing never lengthens the data, so m bytes are enough.
    Frame payload{std::unique_ptr<u8[]>(new u8[m]), 0};
    u8* out = payload.bytes.get();
    for (const u8* p = s; p != flag;) {
        const u8* run = p;
        const void* escape = std::memchr(p, kEscape, static_cast<size_t>(flag - p));
        p = escape != nullptr ? static_cast<const u8*>(escape) : flag;
        std::memcpy(out, run, static_cast<size_t>(p - run));
        out += p - run;
        if (p == flag)
            break;
        *out++ = static_cast<u8>(p[1] ^ kEscapeMask);
        // Steps over the escape and the masked byte just restored.
        p += 2;
    }
    // k still includes the two FCS bytes, which the residue check needs; they are dropped from the
    // length only once it passes.
    size_t k = static_cast<size_t>(out - payload.bytes.get());
    payload.length = Register(payload.bytes.get(), k) == kResidue ? k - 2 : 0;
    return payload;
}

// --- The benchmarks --------------------------------------------------------

bool SameBytes(const u8* a, size_t aLength, const u8* b, size_t bLength)
{
    // Comparing lengths first keeps memcmp from reading past the shorter buffer.
    return aLength == bLength && std::memcmp(a, b, aLength) == 0;
}

// The library's frames equal the reference's, and both decoders give back
// the payloads; a difference stops the benchmark with an error.
bool FramesAgree(u32 size)
{
    // The reference decoder is fed the library's frame, which by then is known to equal the
    // reference's own.
    for (const auto& item : Items(size)) {
        std::unique_ptr<sSharedBuffer> frame(HDLCEncode(item.get(), false));
        Frame reference = ReferenceEncode(item->data, item->length);
        if (!frame || !SameBytes(frame->data, frame->length, reference.bytes.get(), reference.length))
            return false;
        u32 consumed = 0;
        std::unique_ptr<sSharedBuffer> payload(HDLCDecode(frame.get(), &consumed));
        Frame referencePayload = ReferenceDecode(frame->data, frame->length);
        if (!payload || !SameBytes(payload->data, payload->length, item->data, item->length) ||
            !SameBytes(referencePayload.bytes.get(), referencePayload.length, item->data, item->length))
            return false;
    }
    return true;
}

std::vector<std::unique_ptr<sSharedBuffer>> Frames(u32 size)
{
    std::vector<std::unique_ptr<sSharedBuffer>> frames;
    for (const auto& item : Items(size))
        frames.emplace_back(HDLCEncode(item.get(), false));
    return frames;
}

// The work is a plain function pointer, so the lambdas passed in cannot capture. With frames set
// they receive encoded frames, otherwise the raw items.
void Run(benchmark::State& state, void (*work)(const std::vector<std::unique_ptr<sSharedBuffer>>&), bool frames)
{
    u32 const size = static_cast<u32>(state.range(0));
    // Checking here also builds the cached items before timing starts.
    if (!FramesAgree(size)) {
        state.SkipWithError("frames differ from the reference");
        return;
    }
    std::vector<std::unique_ptr<sSharedBuffer>> const input = frames ? Frames(size) : std::vector<std::unique_ptr<sSharedBuffer>>();
    // Both branches are const lvalues of one type, so this binds without copying; input has to
    // outlive the loop.
    auto const& buffers = frames ? input : Items(size);
    for (auto _ : state)
        work(buffers);
    // Counts payload bytes for decoding as well, not the longer frames, so both directions report
    // in the same unit.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Items(size).size() * size));
}

void BM_Encode(benchmark::State& state)
{
    Run(state, [](const std::vector<std::unique_ptr<sSharedBuffer>>& items) {
        for (const auto& item : items)
            delete HDLCEncode(item.get(), false);
    }, false);
}

void BM_ReferenceEncode(benchmark::State& state)
{
    Run(state, [](const std::vector<std::unique_ptr<sSharedBuffer>>& items) {
        for (const auto& item : items) {
            Frame frame = ReferenceEncode(item->data, item->length);
            benchmark::DoNotOptimize(frame.bytes.get());
        }
    }, false);
}

void BM_Decode(benchmark::State& state)
{
    Run(state, [](const std::vector<std::unique_ptr<sSharedBuffer>>& frames) {
        for (const auto& frame : frames) {
            u32 consumed = 0;
            delete HDLCDecode(frame.get(), &consumed);
        }
    }, true);
}

void BM_ReferenceDecode(benchmark::State& state)
{
    Run(state, [](const std::vector<std::unique_ptr<sSharedBuffer>>& frames) {
        for (const auto& frame : frames) {
            Frame payload = ReferenceDecode(frame->data, frame->length);
            benchmark::DoNotOptimize(payload.bytes.get());
        }
    }, true);
}

} // namespace

// Each Arg arrives as state.range(0) and becomes part of the name, as in BM_Encode/64.
BENCHMARK(BM_Encode)->Arg(64)->Arg(512)->Arg(8192)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceEncode)->Arg(64)->Arg(512)->Arg(8192)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decode)->Arg(64)->Arg(512)->Arg(8192)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceDecode)->Arg(64)->Arg(512)->Arg(8192)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (u32 size : kItemSizes)
        for (const char* step : {"Encode", "Decode"}) {
            // Rebuilds the suffix that Arg adds, giving pairs such as BM_Decode/512 and
            // BM_ReferenceDecode/512.
            std::string const arg = "/" + std::to_string(size);
            pairs.emplace_back(std::string("BM_") + step + arg, std::string("BM_Reference") + step + arg);
        }
    return RunWithRatios(argc, argv, pairs);
}
