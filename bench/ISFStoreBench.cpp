// cISFStore::WriteItem throughput (items/s, MB/s of item bytes) over a
// realistic mix of DIAG items, beside one raw pwrite per item of the same
// bytes into a file in the same directory: the floor of the work.
//
// The latency of OpenNewFileStore plus CloseFileStore of a new, empty store
// (magic, first block, tool-version item, block table and trailer: 57,562
// bytes), beside creating a file with the same bytes in one pwrite; the
// median of repeated runs.
//
// The files go to $MISTREL_BENCH_DIR, else the temporary directory.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "jni/ISFStore.h"

namespace {

// Files are started afresh beyond this size, outside the timed region.
constexpr u64 kMaxFileBytes = 256ULL << 20;

struct sBenchItem
{
    u32 type;
    std::vector<u8> bytes;
};

// About 2 MB of items of 50 to 2000 bytes: mostly log packets, some events
// and messages, most of them short as in real modem traffic.
std::vector<sBenchItem> MakeItems()
{
    std::mt19937 random(7);
    std::vector<sBenchItem> items;
    size_t total = 0;
    const u16 codes[] = {0x1004, 0x412F, 0x4179, 0xB0C0, 0x1FFD, 0x5226, 0x7B3A, 0xB193};
    while (total < 2 * 1024 * 1024) {
        u32 pick = random() % 100;
        size_t length = pick < 60 ? 50 + random() % 151 : pick < 90 ? 200 + random() % 601 : 800 + random() % 1201;
        std::vector<u8> b(length);
        for (u8& x : b)
            x = static_cast<u8>(random());
        u32 kind = random() % 10;
        if (kind < 8) {
            b[0] = 0x10;
            b[1] = 0;
            b[2] = b[4] = static_cast<u8>(length - 4);
            b[3] = b[5] = static_cast<u8>((length - 4) >> 8);
            u16 code = codes[random() % std::size(codes)];
            b[6] = static_cast<u8>(code);
            b[7] = static_cast<u8>(code >> 8);
        } else {
            b[0] = kind == 8 ? 0x60 : 0x79;
        }
        total += length;
        items.push_back({kProtocolFromTarget, std::move(b)});
    }
    return items;
}

const std::vector<sBenchItem>& Items()
{
    static auto items = MakeItems();
    return items;
}

u64 ItemBytes()
{
    u64 total = 0;
    for (const sBenchItem& item : Items())
        total += item.bytes.size();
    return total;
}

std::string BenchFile(const char* name)
{
    const char* dir = getenv("MISTREL_BENCH_DIR");
    std::filesystem::path base = dir != nullptr ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
    return (base / name).string();
}

void Report(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Items().size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ItemBytes()));
}

void BM_WriteItem(benchmark::State& state)
{
    std::string path = BenchFile("mistrel-bench-store.isf");
    cISFStore store;
    if (store.OpenNewFileStore(path) != kISFOk) {
        state.SkipWithError("cannot open the store file");
        return;
    }
    FILETIME time = GetCurrentFiletime();
    u64 written = 0;
    for (auto _ : state) {
        for (const sBenchItem& item : Items()) {
            time += 3000;
            if (store.WriteItem(static_cast<eProtocolType>(item.type), static_cast<u32>(item.bytes.size()),
                                item.bytes.data(), time) != kISFOk) {
                state.SkipWithError("write failed");
                return;
            }
        }
        written += ItemBytes();
        if (written > kMaxFileBytes) {
            state.PauseTiming();
            store.OpenNewFileStore(path);
            written = 0;
            state.ResumeTiming();
        }
    }
    store.CloseFileStore();
    unlink(path.c_str());
    Report(state);
}

void BM_RawPwrite(benchmark::State& state)
{
    std::string path = BenchFile("mistrel-bench-raw.bin");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        state.SkipWithError("cannot open the raw file");
        return;
    }
    u64 offset = 0;
    for (auto _ : state) {
        for (const sBenchItem& item : Items()) {
            if (pwrite(fd, item.bytes.data(), item.bytes.size(), static_cast<off_t>(offset)) !=
                static_cast<ssize_t>(item.bytes.size())) {
                state.SkipWithError("write failed");
                close(fd);
                return;
            }
            offset += item.bytes.size();
        }
        if (offset > kMaxFileBytes) {
            state.PauseTiming();
            if (ftruncate(fd, 0) != 0)
                state.SkipWithError("cannot empty the raw file");
            offset = 0;
            state.ResumeTiming();
        }
    }
    close(fd);
    unlink(path.c_str());
    Report(state);
}

// The bytes of a new, empty store.
constexpr size_t kEmptyStoreBytes = 57562;

void BM_OpenClose(benchmark::State& state)
{
    std::string path = BenchFile("mistrel-bench-open.isf");
    unlink(path.c_str());
    cISFStore store;
    for (auto _ : state) {
        if (store.OpenNewFileStore(path) != kISFOk || store.CloseFileStore() != kISFOk) {
            state.SkipWithError("cannot open or close the store");
            return;
        }
        state.PauseTiming();
        unlink(path.c_str());
        state.ResumeTiming();
    }
}

void BM_RawCreate(benchmark::State& state)
{
    std::string path = BenchFile("mistrel-bench-create.bin");
    unlink(path.c_str());
    std::vector<u8> bytes(kEmptyStoreBytes, 0x5A);
    for (auto _ : state) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
            state.SkipWithError("cannot write the raw file");
            if (fd >= 0)
                close(fd);
            return;
        }
        close(fd);
        state.PauseTiming();
        unlink(path.c_str());
        state.ResumeTiming();
    }
}

constexpr int kRepetitions = 9;

} // namespace

BENCHMARK(BM_RawPwrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCreate)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenClose)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    const std::string repeats = "/repeats:" + std::to_string(kRepetitions);
    return RunWithRatios(argc, argv,
                         {{"BM_WriteItem", "BM_RawPwrite"}, {"BM_OpenClose" + repeats, "BM_RawCreate" + repeats}});
}
