// The byte layer's cost on top of what it stands on, as ratios of medians:
//   - a 256 MiB file read through BasicStreamBuffer with a 1 MiB buffer (as
//     the log readers use it), in 4 KiB and 64 KiB requests, beside read(2)
//     of the same sizes straight into memory;
//   - zlib through System::ZLibFile and LZ4 blocks through System::Lz4File,
//     from one memory stream into another, beside the bare library calls
//     into memory.
//
// The file goes to $MISTREL_BENCH_DIR, else the temporary directory, and is
// removed at the end; it is read from the page cache.
#include <fcntl.h>
#include <lz4.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "System/Io/BasicMemoryStream.h"
#include "System/Io/BasicStreamBuffer.h"
#include "System/Lz4File.h"
#include "System/ZLibFile.h"

namespace {

typedef System::Io::BasicStream<unsigned char> ByteStream;
typedef Lang::Containers::BasicSharedBuffer<unsigned char> SharedBuffer;
typedef System::Io::BasicMemoryStream<unsigned char> MemoryStream;

// A multiple of kStreamBuffer and of both request sizes: the file is written as 256 whole blocks
// of 1 MiB, and a full pass is 65,536 requests of 4 KiB or 4,096 of 64 KiB. The loop that fills
// the file writes whole blocks only, so a size that is no multiple would leave the file longer
// than the totals checked in the benchmarks.
constexpr unsigned long long kFileSize = 256ULL << 20;
constexpr unsigned long long kStreamBuffer = 1ULL << 20;
// Has to stay a multiple of kLz4Block, here 128 blocks, because Lz4Blocks() hands the compressor a
// full block at every step and BM_Lz4Bare expects a full block back from each.
constexpr unsigned long long kCompressedData = 32ULL << 20;
constexpr unsigned long long kLz4Block = 262144;
// Google Benchmark puts this count into the benchmark names as "repeats:5", and main() looks
// results up by those names, so the two change together.
constexpr int kRepetitions = 5;

// A byte stream straight over a file descriptor: the stand-in for a file.
class DescriptorStream : public ByteStream
{
public:
    explicit DescriptorStream(int fd) : mFd(fd) {}

    // Leaves the descriptor open on purpose: it belongs to FileDescriptor(), and later benchmarks
    // and iterations read through the same one.
    void close() override {}

    // One system call per request, so the count may be smaller than n. An error gives 0 just as
    // the end of the file does; BM_Buffered tells them apart by comparing its total with
    // kFileSize.
    unsigned long long read(unsigned char* data, unsigned long long n) override
    {
        ssize_t const k = ::read(mFd, data, n);
        return k < 0 ? 0 : static_cast<unsigned long long>(k);
    }

    unsigned long long write(unsigned char const* data, unsigned long long n) override
    {
        ssize_t const k = ::write(mFd, data, n);
        return k < 0 ? 0 : static_cast<unsigned long long>(k);
    }

    unsigned long long seek(long long offset, Lang::Enumeration<System::Io::SeekFromEnumerationTraits> origin) override
    {
        // The origin's number goes to lseek unchanged, which requires the enumeration's values to
        // equal SEEK_SET, SEEK_CUR and SEEK_END. A failure, -1, comes out as the largest unsigned
        // value.
        return static_cast<unsigned long long>(lseek(mFd, offset, static_cast<int>(origin)));
    }

    void flush() override {}

    void setSize(unsigned long long) override {}

private:
    int mFd;
};

std::string BenchFile()
{
    char const* dir = std::getenv("MISTREL_BENCH_DIR");
    std::filesystem::path base = dir != nullptr ? dir : std::filesystem::temp_directory_path();
    // The process id keeps benchmark runs going on at the same time from truncating each other's
    // file.
    return (base / ("mistrel-bench-stream-" + std::to_string(getpid()) + ".bin")).string();
}

// The file, written once; its descriptor is open for the whole run.
int FileDescriptor()
{
    // The first caller makes the file, before its timed loop starts; later calls reuse the result.
    // A failure is kept as well: -1 is returned from then on without another try.
    static int fd = [] {
        std::string const path = BenchFile();
        int const fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        // Only the name goes away here. The data stays reachable through the open descriptor and
        // is released when that closes, at the latest at process exit, so an interrupted run
        // leaves no file behind.
        unlink(path.c_str());
        std::vector<unsigned char> block(kStreamBuffer);
        std::mt19937 random(3);
        for (auto& b : block)
            b = static_cast<unsigned char>(random());
        // The same random block is written again and again, 256 times in all. A partial write
        // counts as a failure, since the readers need the exact length.
        for (unsigned long long done = 0; done < kFileSize; done += block.size())
            if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
                return -1;
        return fd;
    }();
    return fd;
}

void BM_Read2(benchmark::State& state)
{
    int const fd = FileDescriptor();
    if (fd < 0) {
        state.SkipWithError("cannot make the file");
        return;
    }
    unsigned long long const request = static_cast<unsigned long long>(state.range(0));
    std::vector<unsigned char> memory(request);
    for (auto _ : state) {
        // The benchmarks share one descriptor and therefore one file offset, which the previous
        // pass left at the end; without the rewind the first read would return 0.
        lseek(fd, 0, SEEK_SET);
        unsigned long long total = 0;
        // Ends on 0 or on an error alike; the total below shows whether the whole file was read.
        for (ssize_t k; (k = read(fd, memory.data(), request)) > 0;)
            total += static_cast<unsigned long long>(k);
        if (total != kFileSize)
            state.SkipWithError("short file");
        benchmark::DoNotOptimize(memory.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_Buffered(benchmark::State& state)
{
    int const fd = FileDescriptor();
    if (fd < 0) {
        state.SkipWithError("cannot make the file");
        return;
    }
    unsigned long long const request = static_cast<unsigned long long>(state.range(0));
    std::vector<unsigned char> memory(request);
    Rc::Pointer<DescriptorStream> file;
    file.create(fd);
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        // Made anew for each pass, because lseek moves the descriptor underneath without the
        // buffer being told. Making and releasing it is thus part of the measured time.
        Rc::Pointer<System::Io::BasicStreamBuffer<unsigned char>> stream;
        stream.create(file, kStreamBuffer);
        unsigned long long total = 0;
        for (unsigned long long k; (k = stream->read(memory.data(), request)) > 0;)
            total += k;
        if (total != kFileSize)
            state.SkipWithError("short file");
        benchmark::DoNotOptimize(memory.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

// Log-like data: runs of counting bytes and words with random bytes
// between them, which zlib shrinks to about a third.
std::vector<unsigned char> const& Original()
{
    static std::vector<unsigned char> const data = [] {
        std::vector<unsigned char> out(kCompressedData);
        std::mt19937 random(9);
        // About one byte in three is random; the others follow the position, each value held for
        // seven places: bytes 0 to 6 give 0, 7 to 13 give 1, and after 448 bytes the count starts
        // again at 0. The fixed seed gives the same data in every run.
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = random() % 3 == 0 ? static_cast<unsigned char>(random()) : static_cast<unsigned char>(i / 7 % 64);
        return out;
    }();
    return data;
}

std::vector<unsigned char> const& ZlibData()
{
    static std::vector<unsigned char> const data = [] {
        std::vector<unsigned char> const& original = Original();
        // The worst-case size goes in as the capacity; compress2 replaces it with the real length,
        // to which the vector is then cut.
        uLongf size = compressBound(original.size());
        std::vector<unsigned char> out(size);
        compress2(out.data(), &size, original.data(), original.size(), 6);
        out.resize(size);
        return out;
    }();
    return data;
}

// The original in blocks of 256 KiB, each compressed on its own, back to
// back; and the compressed size of each.
struct Lz4Data
{
    std::vector<unsigned char> bytes;
    // Raw LZ4 blocks do not record their own length, so these sizes are the only way to find the
    // borders: the third block starts at sizes[0] + sizes[1].
    std::vector<int> sizes;
};

Lz4Data const& Lz4Blocks()
{
    static Lz4Data const data = [] {
        Lz4Data out;
        std::vector<unsigned char> const& original = Original();
        std::vector<char> block(static_cast<size_t>(LZ4_compressBound(kLz4Block)));
        for (size_t at = 0; at < original.size(); at += kLz4Block) {
            int const n = LZ4_compress_default(reinterpret_cast<char const*>(original.data() + at), block.data(),
                                               static_cast<int>(kLz4Block), static_cast<int>(block.size()));
            out.sizes.push_back(n);
            out.bytes.insert(out.bytes.end(), block.begin(), block.begin() + n);
        }
        return out;
    }();
    return data;
}

// A memory stream over a borrowed window of the bytes.
Rc::Pointer<ByteStream> Input(std::vector<unsigned char> const& bytes)
{
    // The cast only satisfies the buffer's constructor. The bytes are shared by all iterations, so
    // the stream may only be read from, and they must outlive it; the callers pass function-local
    // statics.
    Rc::Pointer<SharedBuffer> window;
    window.create(const_cast<unsigned char*>(bytes.data()), bytes.size());
    Rc::Pointer<MemoryStream> stream;
    stream.create(window);
    return stream;
}

// An empty memory stream over one buffer with room for the whole output,
// its pages already touched, as the bare calls' output is.
Rc::Pointer<ByteStream> Output()
{
    static Rc::Pointer<SharedBuffer> const buffer = [] {
        Rc::Pointer<SharedBuffer> made;
        made.create();
        made->resize(kCompressedData);
        std::fill_n(made->data(), kCompressedData, 0);
        return made;
    }();
    // Every output stream uses this one buffer, so a call empties what the previous stream wrote.
    // Only one may be in use at a time, as in the loops below, where each is released before the
    // next is made.
    buffer->resize(0);
    Rc::Pointer<MemoryStream> stream;
    stream.create(buffer);
    return stream;
}

void Processed(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCompressedData));
}

void BM_ZlibBare(benchmark::State& state)
{
    std::vector<unsigned char> const& compressed = ZlibData();
    std::vector<unsigned char> out(kCompressedData);
    for (auto _ : state) {
        // Both input and output of uncompress: capacity going in, decoded length coming back.
        // Hence it is set again for each pass.
        uLongf size = out.size();
        if (uncompress(out.data(), &size, compressed.data(), compressed.size()) != Z_OK || size != kCompressedData)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    Processed(state);
}

void BM_ZlibReader(benchmark::State& state)
{
    std::vector<unsigned char> const& compressed = ZlibData();
    for (auto _ : state) {
        // Setting up the streams stays out of the measurement; releasing them at the end of the
        // loop body does not.
        state.PauseTiming();
        Rc::Pointer<ByteStream> in = Input(compressed);
        Rc::Pointer<ByteStream> out = Output();
        state.ResumeTiming();
        System::ZLibFile::decompress(in, out);
        // The output starts empty at position 0, so its position after decompressing is the number
        // of bytes written.
        if (out->seek(0, System::Io::SeekFrom::Current) != kCompressedData)
            state.SkipWithError("short output");
    }
    Processed(state);
}

void BM_Lz4Bare(benchmark::State& state)
{
    Lz4Data const& blocks = Lz4Blocks();
    std::vector<char> out(kCompressedData);
    for (auto _ : state) {
        char const* at = reinterpret_cast<char const*>(blocks.bytes.data());
        size_t written = 0;
        for (int size : blocks.sizes) {
            // Returns the decoded length, or a negative number for malformed input; anything but a
            // full block is reported. The input then advances by the compressed size, the output
            // by the fixed block size.
            int const n = LZ4_decompress_safe(at, out.data() + written, size, static_cast<int>(kLz4Block));
            if (n != static_cast<int>(kLz4Block))
                state.SkipWithError("LZ4 failed");
            at += size;
            written += kLz4Block;
        }
        benchmark::DoNotOptimize(out.data());
    }
    Processed(state);
}

void BM_Lz4Reader(benchmark::State& state)
{
    Lz4Data const& blocks = Lz4Blocks();
    for (auto _ : state) {
        state.PauseTiming();
        Rc::Pointer<ByteStream> in = Input(blocks.bytes);
        Rc::Pointer<ByteStream> out = Output();
        state.ResumeTiming();
        // One call per block, each going on where the last left both streams, so the sizes must be
        // taken in the order the blocks were stored.
        for (int size : blocks.sizes)
            System::Lz4File::decompress(in, out, static_cast<unsigned long long>(size));
        if (out->seek(0, System::Io::SeekFrom::Current) != kCompressedData)
            state.SkipWithError("short output");
    }
    Processed(state);
}

} // namespace

// Each Arg is a request size in bytes, read back through state.range(0), and becomes part of the
// name, as in "BM_Read2/4096/repeats:5".
BENCHMARK(BM_Read2)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->DisplayAggregatesOnly();
BENCHMARK(BM_Buffered)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->DisplayAggregatesOnly();
BENCHMARK(BM_ZlibBare)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->DisplayAggregatesOnly();
BENCHMARK(BM_ZlibReader)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->DisplayAggregatesOnly();
BENCHMARK(BM_Lz4Bare)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->DisplayAggregatesOnly();
BENCHMARK(BM_Lz4Reader)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->DisplayAggregatesOnly();

int main(int argc, char** argv)
{
    // Each pair names the framework's benchmark first and its bare counterpart second. The strings
    // must match the registered names exactly, argument and repetition count included.
    return RunWithRatios(argc, argv,
                         {{"BM_Buffered/4096/repeats:5", "BM_Read2/4096/repeats:5"},
                          {"BM_Buffered/65536/repeats:5", "BM_Read2/65536/repeats:5"},
                          {"BM_ZlibReader/repeats:5", "BM_ZlibBare/repeats:5"},
                          {"BM_Lz4Reader/repeats:5", "BM_Lz4Bare/repeats:5"}});
}
