// Reading a VLF file through the facade as the capture road does: every
// packet in order, then its time stamp (Diag::Log::File::getTimeStamp, which
// fetches the packet once more), beside read(2) of the same file in 1 MiB
// pieces. The file (200 MB, or the size in MB given as the second argument)
// is written into a new directory under the first argument (else /tmp) and
// removed at the end. Prints the median of the repetitions for each and
// their ratio.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Diag/Log/File.h"
#include "Diag/Log/VlfFileImpl.h"
#include "FileBaseline.h"
#include "Shared/ByteOrder.h"
#include "Timing.h"

namespace {

using Diag::Log::VlfHeader;

constexpr unsigned long long kMegabyte = 1000ull * 1000;
constexpr unsigned long long kDefaultMegabytes = 200;
constexpr unsigned long long kPieceSize = 1ull << 20;
constexpr int kRepetitions = 3;
// Records with payloads of 0 to 599 bytes, in a repeating pattern of lengths.
constexpr unsigned kLengthSpread = 600;
constexpr unsigned short kLogCode = 0xB0C0;

// Writes stored records until size bytes are reached; returns their count.
unsigned long long writeFile(std::string const& path, unsigned long long size)
{
    std::FILE* const out = std::fopen(path.c_str(), "wb");
    std::vector<unsigned char> stored;
    unsigned long long written = 0, records = 0;
    while (written < size) {
        unsigned long long const payload = records * 37 % kLengthSpread;
        stored.assign(VlfHeader::HEADER_SIZE + payload, static_cast<unsigned char>(records));
        stored[VlfHeader::SUBSCRIPTION_ID_OFFSET] = 1;
        PutLE16(stored.data() + VlfHeader::PROCESSOR_ID_OFFSET, 2);
        PutLE64(stored.data() + VlfHeader::PC_TIME_OFFSET, records);
        unsigned char* const record = stored.data() + VlfHeader::RECORD_OFFSET;
        PutLE16(record + Diag::Log::Record::LENGTH_OFFSET,
                static_cast<unsigned short>(Diag::Log::Record::HEADER_SIZE + payload));
        PutLE16(record + Diag::Log::Record::LOG_ID_OFFSET, kLogCode);
        PutLE64(record + Diag::Log::Record::TIME_STAMP_OFFSET, records + 1);
        std::fwrite(stored.data(), 1, stored.size(), out);
        written += stored.size();
        ++records;
    }
    std::fclose(out);
    return records;
}

unsigned long long readFacade(std::string const& path)
{
    Rc::Pointer<Diag::Log::File> const file =
        Diag::Log::File::open(System::Path(path.c_str()), System::Io::FileAccessMode::Read, Lang::String("bench"), 0,
                              0, Lang::String(""), {}, {}, nullptr, nullptr);
    unsigned long long sum = 0;
    for (unsigned long long n = 0; n < file->getPacketCount(); ++n) {
        sum += file->getPacket(n)->getRecord()->getLength();
        sum += file->getTimeStamp(n).getValue();
    }
    return sum;
}

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = std::string(argc > 1 ? argv[1] : "/tmp") + "/mistrel-vlf-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    unsigned long long const megabytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : kDefaultMegabytes;
    std::string const path = pattern + "/bench.vlf";
    unsigned long long const records = writeFile(path, megabytes * kMegabyte);
    std::printf("VLF file: %llu MB, %llu packets\n", megabytes, records);

    std::vector<double> facade, plain;
    unsigned long long sum = 0, plainSum = 0;
    for (int r = 0; r < kRepetitions; ++r) {
        plain.push_back(seconds([&] { return readPlain(path, kPieceSize); }, plainSum));
        facade.push_back(seconds([&] { return readFacade(path); }, sum));
    }
    std::filesystem::remove_all(pattern);

    double const facadeTime = median(facade), plainTime = median(plain);
    std::printf("getPacket + getTimeStamp, every packet: %.3f s (%.1f MB/s)\n", facadeTime,
                static_cast<double>(megabytes) / facadeTime);
    std::printf("read(2) of the file:                    %.3f s\n", plainTime);
    std::printf("ratio facade / read(2):                 %.2f\n", facadeTime / plainTime);
    return sum == 0 || plainSum == 0 ? 1 : 0;
}
