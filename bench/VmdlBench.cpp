// Converting a 256 MB recording of log responses into its temporary VLF
// file, beside read(2) of the same file in 1 MiB pieces and beside a copy
// of it (read(2) and write(2) of 1 MiB pieces into a new file, as cat
// copies, the floor of reading a recording and writing a file of about
// its size): a VMDL recording
// (HDLC frames made by the item store's HDLCEncode) through
// Diag::Log::VmdlFileImpl::open, and a VMDL2 recording of the same
// responses as unframed frames through Diag::Log::Vmdl2FileImpl::open.
// The recordings are written at run time into a new directory under the
// one given as the first argument (else /tmp) and removed at the end, with
// the temporary VLF file. Prints the median of the repetitions for each,
// their ratios and the peak RSS: frames are read into one reused frame and
// the VLF index is a file-backed vector, so memory stays flat.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Diag/Log/Vmdl2FileImpl.h"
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

// The VMDL2 header of unframed frames: its length (6), version 1, data type 0.
constexpr unsigned char kVmdl2Header[] = {6, 0, 0, 0, 1, 0};
constexpr unsigned char kMarker = 0x7E;
constexpr unsigned char kUnframedVersion = 1;

// One framed log response: item n, with a flag or escape byte now and then;
// HDLC-framed or unframed.
std::vector<unsigned char> frame(unsigned long long n, bool hdlc)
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
    if (!hdlc) {
        std::vector<unsigned char> out(body.size() + 5);
        out[0] = kMarker;
        out[1] = kUnframedVersion;
        PutLE16(out.data() + 2, static_cast<unsigned short>(body.size()));
        std::copy(body.begin(), body.end(), out.begin() + 4);
        out.back() = kMarker;
        return out;
    }
    sSharedBuffer payload(body.data(), static_cast<u32>(body.size()), 0);
    std::unique_ptr<sSharedBuffer> const framed(HDLCEncode(&payload, false));
    return std::vector<unsigned char>(framed->data, framed->data + framed->length);
}

// Writes frames until the file reaches its size (a VMDL2 file after its
// header); returns the frame count.
unsigned long long writeRecording(std::string const& path, bool hdlc, unsigned long long& size)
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
    if (!hdlc) {
        piece.assign(std::begin(kVmdl2Header), std::end(kVmdl2Header));
        size = piece.size();
    }
    while (size < kFileSize) {
        std::vector<unsigned char> const bytes = frame(frames++, hdlc);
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

// Copies the file to copy in pieces of the given size; returns the bytes
// written. A copy that fails ends the benchmark: its time would be no
// yardstick.
unsigned long long copyPlain(std::string const& path, std::string const& copy, unsigned long long pieceSize)
{
    int const in = ::open(path.c_str(), O_RDONLY);
    int const out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) {
        std::perror("open");
        std::exit(1);
    }
    std::vector<unsigned char> piece(pieceSize);
    unsigned long long total = 0;
    ssize_t count;
    while ((count = ::read(in, piece.data(), piece.size())) > 0) {
        if (::write(out, piece.data(), static_cast<size_t>(count)) != count) {
            std::perror("write");
            std::exit(1);
        }
        total += static_cast<unsigned long long>(count);
    }
    ::close(in);
    if (count < 0 || ::close(out) != 0) {
        std::perror("copy");
        std::exit(1);
    }
    return total;
}

// The conversion; returns the packet count of the reader.
template <class Reader>
unsigned long long convert(std::string const& path)
{
    Rc::Pointer<Diag::Log::FileImpl> const reader = Reader::open(
        System::Path(path.c_str()), Lang::String("Bench"), 1, 0, Lang::String("1.0"), {}, {}, nullptr, nullptr);
    return reader->getPacketCount();
}

struct Recording
{
    char const* name;
    char const* file;
    bool hdlc;
    unsigned long long (*convert)(std::string const&);
};

constexpr Recording kRecordings[] = {
    {"VMDL (HDLC frames)", "recording.vmdl", true, convert<Diag::Log::VmdlFileImpl>},
    {"VMDL2 (unframed frames)", "recording.vmdl2", false, convert<Diag::Log::Vmdl2FileImpl>},
};

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = std::string(argc > 1 ? argv[1] : "/tmp") + "/bench-vmdl-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    for (Recording const& recording : kRecordings) {
        std::string const path = pattern + "/" + recording.file;
        unsigned long long size = 0;
        unsigned long long const frames = writeRecording(path, recording.hdlc, size);
        double const atStart = peakRssMiB();
        std::string const copy = pattern + "/copy";
        std::vector<double> plainTimes;
        std::vector<double> copyTimes;
        std::vector<double> convertTimes;
        unsigned long long check = 0;
        unsigned long long copied = 0;
        for (int i = 0; i < kRepetitions; ++i) {
            plainTimes.push_back(seconds([&] { return readPlain(path, kPieceSize); }, check));
            copyTimes.push_back(seconds([&] { return copyPlain(path, copy, kPieceSize); }, copied));
            ::unlink(copy.c_str());
            unsigned long long packets = 0;
            convertTimes.push_back(seconds([&] { return recording.convert(path); }, packets));
            // The tool header and one packet per frame.
            if (packets != frames + 1)
                std::fprintf(stderr, "converted %llu packets for %llu frames\n", packets, frames);
        }
        ::unlink(path.c_str());
        double const plain = median(plainTimes);
        double const copying = median(copyTimes);
        double const converted = median(convertTimes);
        std::printf("%s recording of %llu bytes, %llu frames, median of %d (checksum %llu)\n", recording.name, size,
                    frames, kRepetitions, check % 1000);
        std::printf("  read(2) in 1 MiB pieces:       %8.3f s\n", plain);
        std::printf("  copy in 1 MiB pieces:          %8.3f s\n", copying);
        std::printf("  open (conversion):             %8.3f s, %.0f MB/s\n", converted, size / converted / 1e6);
        std::printf("  ratio conversion / read(2):    %8.2f\n", converted / plain);
        std::printf("  ratio conversion / copy:       %8.2f (speed %.2fx the copy's)\n", converted / copying,
                    copying / converted);
        std::printf("  peak RSS: %.1f MiB after writing, %.1f MiB at the end\n", atStart, peakRssMiB());
    }
    ::rmdir(pattern.c_str());
    ::unlink(Diag::Log::Private::temporaryVlfPath().toString().c_str());
    return 0;
}
