// Bit::unpack32 of random fields (positions and widths 1 to 32) from a
// 1 MiB buffer, beside a plain shift-and-mask reader of the same fields
// (one unaligned 64-bit load, a shift and a mask). Prints the median time
// of each over repetitions and their ratio.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "Bit/BitFields.h"
#include "Timing.h"

namespace {

constexpr std::size_t kBufferBytes = 1 << 20;
// Room for the baseline's 8-byte load at the last field.
constexpr std::size_t kPadding = 8;
constexpr std::size_t kFields = 1 << 20;
constexpr unsigned int kMaxWidth = 32;
constexpr int kRepetitions = 15;

struct Field
{
    unsigned int position;
    unsigned int width;
};

std::uint64_t ours(std::vector<unsigned char> const& data, std::vector<Field> const& fields)
{
    std::uint64_t sum = 0;
    for (Field const& f : fields) {
        unsigned int out;
        Bit::unpack32(out, data.data(), f.position, f.width, Bit::kLsbStream);
        sum += out;
    }
    return sum;
}

std::uint64_t shiftAndMask(std::vector<unsigned char> const& data, std::vector<Field> const& fields)
{
    std::uint64_t sum = 0;
    for (Field const& f : fields) {
        std::uint64_t word;
        std::memcpy(&word, data.data() + f.position / 8, sizeof word); // little-endian hosts
        sum += (word >> (f.position % 8)) & ((std::uint64_t(1) << f.width) - 1);
    }
    return sum;
}

} // namespace

int main()
{
    std::mt19937_64 random(22);
    std::vector<unsigned char> data(kBufferBytes + kPadding);
    for (unsigned char& b : data)
        b = static_cast<unsigned char>(random());
    std::vector<Field> fields(kFields);
    for (Field& f : fields) {
        f.width = 1 + static_cast<unsigned int>(random() % kMaxWidth);
        f.position = static_cast<unsigned int>(random() % (kBufferBytes * 8 - kMaxWidth));
    }

    std::vector<double> oursTimes;
    std::vector<double> baseTimes;
    for (int i = 0; i < kRepetitions; ++i) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        oursTimes.push_back(seconds([&] { return ours(data, fields); }, a));
        baseTimes.push_back(seconds([&] { return shiftAndMask(data, fields); }, b));
        if (a != b) {
            std::printf("readers disagree: %llu != %llu\n", static_cast<unsigned long long>(a),
                        static_cast<unsigned long long>(b));
            return 1;
        }
    }
    double const o = median(oursTimes);
    double const b = median(baseTimes);
    std::printf("unpack32 of %zu random fields from 1 MiB, median of %d\n", kFields, kRepetitions);
    std::printf("Bit::unpack32   %8.2f ns/field\n", o / kFields * 1e9);
    std::printf("shift-and-mask  %8.2f ns/field\n", b / kFields * 1e9);
    std::printf("ratio Bit::unpack32 / shift-and-mask = %.2f\n", o / b);
    return 0;
}
