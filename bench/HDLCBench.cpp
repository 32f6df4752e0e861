// HDLC encode and decode throughput over typical DIAG items, beside a plain
// copy of the same bytes.
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "RatioReporter.h"
#include "Shared/HDLC.h"

namespace {

// About 4 MB of items of 100 to 2000 bytes; roughly one byte in 64 is a
// flag or escape byte, as in real DIAG traffic.
std::vector<std::unique_ptr<sSharedBuffer>> MakeItems()
{
    std::mt19937 random(42);
    std::vector<std::unique_ptr<sSharedBuffer>> items;
    size_t total = 0;
    while (total < 4 * 1024 * 1024) {
        std::vector<u8> bytes(100 + random() % 1901);
        for (u8& b : bytes) {
            u32 r = random() % 128;
            b = r == 0 ? 0x7E : r == 1 ? 0x7D : static_cast<u8>(random());
        }
        total += bytes.size();
        items.push_back(std::make_unique<sSharedBuffer>(bytes.data(), static_cast<u32>(bytes.size()), 3));
    }
    return items;
}

const std::vector<std::unique_ptr<sSharedBuffer>>& Items()
{
    static auto items = MakeItems();
    return items;
}

size_t TotalBytes()
{
    size_t total = 0;
    for (const auto& item : Items())
        total += item->length;
    return total;
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<u8> out(kMaxItemLength);
    for (auto _ : state)
        for (const auto& item : Items()) {
            memcpy(out.data(), item->data, item->length);
            benchmark::DoNotOptimize(out.data());
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes()));
}

void BM_Encode(benchmark::State& state)
{
    for (auto _ : state)
        for (const auto& item : Items())
            delete HDLCEncode(item.get(), true);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes()));
}

void BM_Decode(benchmark::State& state)
{
    std::vector<std::unique_ptr<sSharedBuffer>> frames;
    for (const auto& item : Items())
        frames.emplace_back(HDLCEncode(item.get(), true));
    for (auto _ : state)
        for (const auto& frame : frames) {
            u32 consumed = 0;
            delete HDLCDecode(frame.get(), &consumed);
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes()));
}

} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, {{"BM_Encode", "BM_Memcpy"}, {"BM_Decode", "BM_Memcpy"}});
}
