// Opening (the scan) and reading every packet of a 1 GB DLF file through
// Diag::Log::DlfFileImpl, beside read(2) of the same file in 1 MiB pieces.
// The file is written first into the build's temporary directory (given as
// the first argument, else the current one) and deleted at the end. Prints
// the median of the repetitions for each, their ratio and the peak RSS: the
// packet index is a file-backed vector, so memory stays flat.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Diag/Log/DlfFileImpl.h"
#include "FileBaseline.h"
#include "Shared/ByteOrder.h"

namespace {

constexpr unsigned long long kFileSize = 1000ull * 1000 * 1000;
constexpr unsigned long long kPieceSize = 1ull << 20;
constexpr int kRepetitions = 3;
// Records of 12 to 511 bytes, in a repeating pattern of lengths.
constexpr unsigned kMinRecord = 12;
constexpr unsigned kLengthSpread = 500;
constexpr unsigned short kLogCode = 0xB0C0;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns the number of records written.
unsigned long long writeFile(std::string const& path)
{
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        std::perror("open");
        return 0;
    }
    std::vector<unsigned char> piece;
    piece.reserve(kPieceSize + 1024);
    unsigned long long written = 0;
    unsigned long long records = 0;
    while (written < kFileSize) {
        unsigned length = kMinRecord + static_cast<unsigned>(records * 37 % kLengthSpread);
        if (kFileSize - written < length + kMinRecord)
            length = static_cast<unsigned>(kFileSize - written);
        std::size_t const at = piece.size();
        piece.resize(at + length, static_cast<unsigned char>(records));
        PutLE16(piece.data() + at, static_cast<unsigned short>(length));
        PutLE16(piece.data() + at + 2, kLogCode);
        PutLE64(piece.data() + at + 4, records);
        written += length;
        ++records;
        if (piece.size() >= kPieceSize || written == kFileSize) {
            if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
                std::perror("write");
            piece.clear();
        }
    }
    ::close(fd);
    return records;
}

unsigned long long readDlf(std::string const& path)
{
    Rc::Pointer<Diag::Log::FileImpl> file =
        Diag::Log::DlfFileImpl::open(System::Path(path.c_str()), System::Io::FileAccessMode::Read, nullptr);
    unsigned long long total = 0;
    unsigned long long const count = file->getPacketCount();
    for (unsigned long long n = 0; n < count; ++n)
        total += file->getPacket(n)->getRecord()->getLength();
    file->close();
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    std::string const dir = argc > 1 ? argv[1] : ".";
    std::string const path = dir + "/bench-dlf-" + std::to_string(getpid()) + ".dlf";
    unsigned long long const records = writeFile(path);
    double const atStart = peakRssMiB();
    std::vector<double> plainTimes;
    std::vector<double> dlfTimes;
    unsigned long long check = 0;
    for (int i = 0; i < kRepetitions; ++i) {
        auto start = std::chrono::steady_clock::now();
        check += readPlain(path, kPieceSize);
        plainTimes.push_back(seconds(start));
        start = std::chrono::steady_clock::now();
        unsigned long long const bytes = readDlf(path);
        dlfTimes.push_back(seconds(start));
        if (bytes != kFileSize)
            std::fprintf(stderr, "read %llu record bytes of %llu\n", bytes, kFileSize);
    }
    ::unlink(path.c_str());
    double const plain = median(plainTimes);
    double const dlf = median(dlfTimes);
    std::printf("DLF file of %llu bytes, %llu records, median of %d (checksum %llu)\n", kFileSize, records,
                kRepetitions, check % 1000);
    std::printf("read(2) in 1 MiB pieces:           %8.3f s\n", plain);
    std::printf("DlfFileImpl open + every getPacket: %8.3f s\n", dlf);
    std::printf("ratio DLF / read(2): %.2f\n", dlf / plain);
    std::printf("peak RSS: %.1f MiB after writing, %.1f MiB at the end\n", atStart, peakRssMiB());
    return 0;
}
