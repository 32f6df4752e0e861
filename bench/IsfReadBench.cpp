// Reads every item of a 1 GB ISF file in order through
// Diag::Log::IsfFileImpl::getItem beside read(2) of the same file in 1 MiB
// pieces (the floor of the work: every byte read once). Prints the median
// time of each over repetitions and their ratio, and the median time of the
// first and of the second half of the items: reading is linear when the
// two halves take the same time. The file is built here (index blocks of
// 8192 items of 120 stored bytes) in a temporary directory and removed at
// the end; MISTREL_BENCH_ISF_MB sets another size.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Diag/Log/IsfFileImpl.h"
#include "Shared/ByteOrder.h"
#include "Timing.h"

namespace {

using Diag::Log::IsfFileImpl;

constexpr int kRepetitions = 3;
constexpr unsigned long long kStored = 120;
constexpr unsigned long long kRecord = 1 + kStored; // a 1-byte time field
constexpr unsigned long long kBaseMs = 13'000'000'000'000ull;

// Writes blocks of 8192 items until the file reaches megabytes MB; returns
// the item count.
unsigned long long build(std::string const& path, unsigned long long megabytes)
{
    unsigned long long const blockBytes = IsfFileImpl::kIndexBlockSize + IsfFileImpl::kEntriesPerBlock * kRecord;
    unsigned long long const blocks = (megabytes << 20) / blockBytes + 1;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    unsigned char magic[4];
    PutLE32(magic, IsfFileImpl::kMagic);
    std::fwrite(magic, 1, 4, out);
    std::vector<unsigned char> block(blockBytes);
    std::vector<IsfFileImpl::IndexBlockInfo> directory;
    unsigned long long offset = IsfFileImpl::kMagicSize;
    for (unsigned long long b = 0; b < blocks; ++b) {
        std::fill(block.begin(), block.end(), 0);
        for (unsigned long long j = 0; j < IsfFileImpl::kEntriesPerBlock; ++j) {
            IsfFileImpl::FileIndex entry{1, static_cast<unsigned int>(j * kRecord), kStored};
            entry.encode(block.data() + j * IsfFileImpl::kEntrySize);
            unsigned char* record = block.data() + IsfFileImpl::kIndexBlockSize + j * kRecord;
            record[0] = static_cast<unsigned char>(j % 200);
            record[1] = 0x01;
            record[2] = static_cast<unsigned char>(j);
        }
        unsigned long long const next = b + 1 < blocks ? offset + blockBytes : 0;
        PutLE64(block.data() + IsfFileImpl::kLinkOffset, next);
        PutLE64(block.data() + IsfFileImpl::kBaseTimeOffset, kBaseMs + b);
        std::fwrite(block.data(), 1, blockBytes, out);
        directory.push_back({offset, kBaseMs + b});
        offset += blockBytes;
    }
    unsigned char bytes[16];
    for (IsfFileImpl::IndexBlockInfo const& info : directory) {
        info.encode(bytes);
        std::fwrite(bytes, 1, 16, out);
    }
    unsigned long long const count = blocks * IsfFileImpl::kEntriesPerBlock;
    PutLE64(bytes, 0);
    PutLE32(bytes + 8, static_cast<unsigned int>(count));
    PutLE32(bytes + 12, IsfFileImpl::kChainMagic);
    std::fwrite(bytes, 1, 16, out);
    std::fclose(out);
    return count;
}

unsigned long long readAll(std::string const& path)
{
    int const fd = ::open(path.c_str(), O_RDONLY);
    std::vector<unsigned char> buffer(1 << 20);
    unsigned long long sum = 0;
    for (;;) {
        ssize_t const n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        sum += static_cast<unsigned long long>(n) + buffer[0];
    }
    ::close(fd);
    return sum;
}

} // namespace

int main()
{
    char const* size = std::getenv("MISTREL_BENCH_ISF_MB");
    unsigned long long const megabytes = size != nullptr ? std::strtoull(size, nullptr, 10) : 1024;
    std::string pattern = (std::filesystem::temp_directory_path() / "mistrel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string const path = pattern + "/bench.isf";
    unsigned long long const count = build(path, megabytes);
    std::printf("ISF file: %llu MB, %llu items\n", static_cast<unsigned long long>(std::filesystem::file_size(path) >> 20),
                count);

    std::vector<double> items, halves[2], plain;
    unsigned long long sum = 0;
    for (int r = 0; r < kRepetitions; ++r) {
        plain.push_back(seconds([&] { return readAll(path); }, sum));
        auto file = IsfFileImpl::open(System::Path(path.c_str()), "", 0, 0, "", System::Io::FileAccessMode::Read);
        double total = 0;
        for (int h = 0; h < 2; ++h) {
            unsigned long long const first = h * (count / 2), last = h == 0 ? count / 2 : count;
            double const t = seconds(
                [&] {
                    unsigned long long s = 0;
                    for (unsigned long long i = first; i < last; ++i)
                        s += file->getItem(i)->getPayloadLength();
                    return s;
                },
                sum);
            halves[h].push_back(t);
            total += t;
        }
        items.push_back(total);
    }
    std::filesystem::remove_all(pattern);

    double const itemTime = median(items), plainTime = median(plain);
    std::printf("getItem, every item in order: %.3f s\n", itemTime);
    std::printf("read(2) of the file:          %.3f s\n", plainTime);
    std::printf("ratio getItem / read(2):      %.2f\n", itemTime / plainTime);
    std::printf("first half %.3f s, second half %.3f s, ratio second / first: %.2f\n", median(halves[0]),
                median(halves[1]), median(halves[1]) / median(halves[0]));
    return sum == 0 ? 1 : 0;
}
