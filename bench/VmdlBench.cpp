// Converting a 256 MB VMDL recording (HDLC-framed log responses, framed by
// the item store's HDLCEncode) through Diag::Log::VmdlFileImpl::open into
// its temporary VLF file, beside read(2) of the same file in 1 MiB pieces.
// The recording is written at run time into a new directory under the one
// given as the first argument (else /tmp) and removed at the end, with the
// temporary VLF file. Prints the median of the repetitions for each, their
// ratio and the peak RSS: frames are read into one reused frame and the VLF
// index is a file-backed vector, so memory stays flat.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Diag/Log/VmdlFileImpl.h"
#include "FileBaseline.h"
#include "Shared/ByteOrder.h"
#include "Shared/HDLC.h"
#include "Timing.h"

namespace {

constexpr unsigned long long kFileSize = 256ull << 20;
constexpr unsigned long long kPieceSize = 1ull << 20;
constexpr int kRepetitions = 3;
// Log items of 12 to 611 bytes in a repeating pattern of lengths, behind the
// log response's command byte and 3-byte header.
constexpr unsigned kMinItem = 12;
constexpr unsigned kLengthSpread = 600;
constexpr unsigned kResponseHeader = 4;
constexpr unsigned char kLogResponse = 0x10;
constexpr unsigned short kLogCode = 0xB0C0;

// One framed log response: item n, with a flag or escape byte now and then.
std::vector<unsigned char> frame(unsigned long long n)
{
    unsigned const length = kMinItem + static_cast<unsigned>(n * 37 % kLengthSpread);
    std::vector<unsigned char> body(kResponseHeader + length, static_cast<unsigned char>(n));
    body[0] = kLogResponse;
    PutLE16(body.data() + 2, static_cast<unsigned short>(length));
    unsigned char* const item = body.data() + kResponseHeader;
    PutLE16(item, static_cast<unsigned short>(length));
    PutLE16(item + 2, kLogCode);
    PutLE64(item + 4, n);
    for (unsigned i = 12; i < length; i += 97)
        item[i] = (i & 1) != 0 ? 0x7E : 0x7D;
    sSharedBuffer payload(body.data(), static_cast<u32>(body.size()), 0);
    std::unique_ptr<sSharedBuffer> const framed(HDLCEncode(&payload, false));
    return std::vector<unsigned char>(framed->data, framed->data + framed->length);
}

// Writes frames until the file reaches its size; returns the frame count.
unsigned long long writeRecording(std::string const& path, unsigned long long& size)
{
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        std::perror("open");
        return 0;
    }
    std::vector<unsigned char> piece;
    piece.reserve(kPieceSize + 2048);
    unsigned long long frames = 0;
    size = 0;
    while (size < kFileSize) {
        std::vector<unsigned char> const bytes = frame(frames++);
        piece.insert(piece.end(), bytes.begin(), bytes.end());
        size += bytes.size();
        if (piece.size() >= kPieceSize || size >= kFileSize) {
            if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
                std::perror("write");
            piece.clear();
        }
    }
    ::close(fd);
    return frames;
}

// The conversion; returns the packet count of the reader.
unsigned long long convert(std::string const& path)
{
    Rc::Pointer<Diag::Log::FileImpl> const reader =
        Diag::Log::VmdlFileImpl::open(System::Path(path.c_str()), Lang::String("Bench"), 1, 0, Lang::String("1.0"),
                                      {}, {}, nullptr, nullptr);
    return reader->getPacketCount();
}

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = std::string(argc > 1 ? argv[1] : "/tmp") + "/bench-vmdl-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string const path = pattern + "/recording.vmdl";
    unsigned long long size = 0;
    unsigned long long const frames = writeRecording(path, size);
    double const atStart = peakRssMiB();
    std::vector<double> plainTimes;
    std::vector<double> convertTimes;
    unsigned long long check = 0;
    for (int i = 0; i < kRepetitions; ++i) {
        plainTimes.push_back(seconds([&] { return readPlain(path, kPieceSize); }, check));
        unsigned long long packets = 0;
        convertTimes.push_back(seconds([&] { return convert(path); }, packets));
        // The tool header and one packet per frame.
        if (packets != frames + 1)
            std::fprintf(stderr, "converted %llu packets for %llu frames\n", packets, frames);
    }
    ::unlink(path.c_str());
    ::rmdir(pattern.c_str());
    ::unlink(Diag::Log::Private::temporaryVlfPath().toString().c_str());
    double const plain = median(plainTimes);
    double const converted = median(convertTimes);
    std::printf("VMDL recording of %llu bytes, %llu frames, median of %d (checksum %llu)\n", size, frames,
                kRepetitions, check % 1000);
    std::printf("read(2) in 1 MiB pieces:        %8.3f s\n", plain);
    std::printf("VmdlFileImpl::open (convert):   %8.3f s\n", converted);
    std::printf("ratio VMDL conversion / read(2): %.2f\n", converted / plain);
    std::printf("peak RSS: %.1f MiB after writing, %.1f MiB at the end\n", atStart, peakRssMiB());
    return 0;
}
