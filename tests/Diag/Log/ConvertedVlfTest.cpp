// The temporary VLF file of VMDL and VMDL2 conversions, byte for byte, and
// the messages the conversions publish, against fingerprints (size and
// SHA-256) taken from the conversion as it stood before its reading and
// writing were made faster: whatever the framing layer reads ahead or the
// file buffers, what lands in the file stays the same.
//
// The recordings are built here by the tests' encoders, deterministically
// (std::mt19937's output is fixed by the standard), and hold what the
// frame readers must get right: flag and escape bytes in bodies and in
// check sums, runs of flags, bad check sums, one-byte, empty, aborted,
// largest and oversize frames, compressed frames with HDLC and unframed
// insides, frames cut by the end of the recording, and recordings of
// thousands of frames that cross every buffer boundary.
//
// To remake the table (only when a change to the output is intended):
//   MISTREL_REMAKE_FIXTURES=1 build/native/tests/Diag/Log/test_diag_log_recordings
//       --gtest_filter='ConvertedVlf.*'
// (one command line) prints its rows.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "CompressedFrames.h"
#include "ConversionRecorders.h"
#include "Diag/Log/File.h"
#include "Diag/Log/VmdlFileImpl.h"
#include "RecordingFixtures.h"
#include "Support/Compress.h"
#include "Support/Files.h"
#include "Support/Sha256.h"
#include "Support/TempDir.h"

namespace {

// A raw response (subsystem dispatch): stored whole under 0x1FF0.
constexpr std::uint8_t kRawCommand = 0x4B;
constexpr std::uint8_t kEventCommand = 0x60;
// The most unescaped bytes of a delivered HDLC frame, check sum included.
constexpr std::size_t kLargestFrame = 17408;

// Bytes of a fixed seed, with flag and escape bytes planted as often as
// asked (every `every`-th byte on average; 0 plants none).
class Noise
{
public:
    explicit Noise(unsigned seed) : m_random(seed) {}

    std::uint32_t Next() { return static_cast<std::uint32_t>(m_random()); }

    Bytes Take(std::size_t n, unsigned every)
    {
        Bytes out(n);
        for (std::uint8_t& b : out) {
            std::uint32_t const r = Next();
            b = static_cast<std::uint8_t>(r);
            if (every != 0 && (r >> 8) % every == 0)
                b = (r & 0x10000) != 0 ? 0x7E : 0x7D;
        }
        return out;
    }

private:
    std::mt19937 m_random;
};

// Appends in place: the large recordings are built of thousands of frames.
void Append(Bytes& out, Bytes const& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

Bytes RawResponse(Bytes const& rest)
{
    return Bytes{kRawCommand} + rest;
}

// A log response around a record of the given payload.
Bytes LogItem(std::uint16_t code, std::uint64_t stamp, Bytes const& payload)
{
    return LogResponse(LogRecord(code, stamp, payload));
}

// Bodies whose FCS holds the byte (low byte first when low is set), so
// that the check sum itself is escaped.
Bytes BodyWithFcsByte(std::uint8_t byte, bool low)
{
    for (std::uint32_t i = 0;; ++i) {
        Bytes const body = LogItem(0xB0C0, i, LE(i, 4));
        std::uint16_t const fcs = BitwiseFcs(body);
        if ((low ? fcs & 0xFF : fcs >> 8) == byte)
            return body;
    }
}

Bytes EscapesEverywhere()
{
    Noise noise(1);
    Bytes out = Hex("7E 7E 7E");
    out = out + HdlcEncode(LogItem(0x412F, 0x0102030405060708ull, Hex("7E 7D 00 7E 7D 7D 5E 5D")));
    out = out + StoreHdlcEncode(LogItem(0x1098, 5, Bytes(1500, 0x7D)));
    out = out + Hex("7E 7E");
    for (std::uint8_t byte : {0x7D, 0x7E})
        for (bool low : {true, false})
            out = out + HdlcEncode(BodyWithFcsByte(byte, low));
    out = out + HdlcEncode(RawResponse(noise.Take(700, 3)));
    out = out + StoreHdlcEncode(RawResponse(noise.Take(40, 2)));
    Bytes const events = EventPayloadOf({EventOf(0x0123, 0x1122334455667788ull, {}),
                                          EventOf(0x8000 | 0x2456, 0x7E7D, Hex("7E")),
                                          EventOf(0x6789, 99, Hex("7D 7E 7D 01 02"))});
    out = out + HdlcEncode(Bytes{kEventCommand} + events);
    return out;
}

Bytes BadFrames()
{
    Noise noise(2);
    Bytes const good = LogItem(0x412F, 1, Hex("01 02 03"));
    // A log item whose length field says less than its header.
    Bytes const shortItem = Bytes{0x10, 0x00} + LE(12, 2) + LogRecordHeader(5, 0x412F, 0);
    Bytes const largest = RawResponse(noise.Take(kLargestFrame - 3, 5));
    Bytes const oversize = RawResponse(noise.Take(kLargestFrame - 2, 5));
    return Join({HdlcEncode(good), BadFcsFrame(LogItem(0x412F, 2, Hex("04"))),
                 Hex("41 7E"),                                           // one byte
                 HdlcEncode(Bytes{}),                                    // nothing but its check sum
                 Hex("5A 5A 7D 7E"),                                     // aborted
                 HdlcEncode(shortItem),                                  // the writer warns
                 HdlcEncode(Hex("10 00 05 00 01")),                      // the writer throws
                 HdlcEncode(Hex("9B 01 00")),                            // too short for its header
                 HdlcEncode(largest), HdlcEncode(oversize),
                 Hex("7D 7E"),                                           // an abort with nothing before it
                 HdlcEncode(good),
                 HdlcEncode(Compressed(2, kMarked, Hex("01 02 03"))),    // an unknown algorithm
                 HdlcEncode(good)});
}

Bytes CompressedFrames()
{
    Noise noise(3);
    Bytes hdlc;
    Bytes marked;
    for (int i = 0; i < 40; ++i) {
        Bytes const inner = i % 3 == 0 ? RawResponse(noise.Take(1 + noise.Next() % 300, 4))
                                       : LogItem(0xB000 + static_cast<std::uint16_t>(i), static_cast<std::uint64_t>(i),
                                                 noise.Take(noise.Next() % 200, 6));
        Append(hdlc, HdlcEncode(inner));
        Append(marked, Marked(inner));
    }
    // Inside compressed frames the end completes the last HDLC frame, and
    // an oversize one arrives empty (its bytes compress well, so that the
    // outer frame stays within the size limit).
    Bytes cut = HdlcEncode(RawResponse(noise.Take(300, 4)));
    cut.pop_back();
    Bytes const oversize = HdlcEncode(RawResponse(Bytes(kLargestFrame, 0x22)));
    return Join({HdlcEncode(Compressed(kZlib, kHdlc, Zlib(hdlc))), HdlcEncode(Compressed(kLz4, kHdlc, Lz4Block(hdlc))),
                 HdlcEncode(Compressed(kZlib, kMarked, Zlib(marked))),
                 HdlcEncode(Compressed(kLz4, kMarked, Lz4Block(marked))),
                 HdlcEncode(Compressed(kZlib, kHdlc, Zlib(Join({Hex("7E 7E"), hdlc, oversize, cut}))))});
}

// Good frames, then one the end cuts off: after its body, and right after
// an escape byte.
Bytes CutByTheEnd(bool afterEscape)
{
    Bytes out = HdlcEncode(LogItem(0x412F, 7, Hex("AA"))) + HdlcEncode(RawResponse(Hex("7E 7D")));
    Bytes last = HdlcEncode(RawResponse(Bytes(600, 0x33)));
    last.pop_back();
    return afterEscape ? out + Hex("4B 01 7D") : out + last;
}

// Thousands of frames of every size up to a few kilobytes, now and then a
// bad one, so that flags, escapes and frames fall across every boundary of
// any buffer.
Bytes ManyHdlcFrames(unsigned seed)
{
    Noise noise(seed);
    Bytes out;
    for (unsigned i = 0; i < 1500; ++i) {
        std::uint32_t const pick = noise.Next();
        std::size_t const size = pick % 7 == 0 ? 1 + pick % 4000 : 1 + pick % 700;
        unsigned const every = pick % 5 == 0 ? 2 : 60;
        Bytes const body = pick % 2 == 0 ? RawResponse(noise.Take(size, every))
                                         : LogItem(static_cast<std::uint16_t>(0xB000 + pick % 256), i,
                                                   noise.Take(size, every));
        if (i % 97 == 13) {
            Append(out, BadFcsFrame(body));
        } else if (i % 211 == 17) {
            // Aborted after its check sum.
            Bytes aborted = HdlcEncode(body);
            aborted.back() = 0x7D;
            aborted.push_back(0x7E);
            Append(out, aborted);
        } else {
            Append(out, i % 5 == 1 ? StoreHdlcEncode(body) : HdlcEncode(body));
        }
        if (i % 31 == 0)
            Append(out, Hex("7E 7E"));
    }
    return out;
}

Bytes ManyUnframedFrames(unsigned seed, unsigned count)
{
    Noise noise(seed);
    Bytes out;
    for (unsigned i = 0; i < count; ++i) {
        std::uint32_t const pick = noise.Next();
        std::size_t const size = pick % 9 == 0 ? 1 + pick % 5000 : 1 + pick % 600;
        Append(out, UnframedFrame(pick % 2 == 0 ? RawResponse(noise.Take(size, 40))
                                                : LogItem(0xB0C0, i, noise.Take(size, 40))));
    }
    return out;
}

struct Recording
{
    std::string name; // with the extension that picks the reader
    Bytes content;
};

std::vector<Recording> Recordings()
{
    Bytes const unframedTail = UnframedFrame(RawResponse(Hex("01")), 2) + ManyUnframedFrames(7, 20);
    Bytes unframedCut = UnframedFrame(RawResponse(Bytes(300, 0x7E)));
    unframedCut.pop_back();
    return {
        {"empty.vmdl", {}},
        {"escapes.vmdl", EscapesEverywhere()},
        {"bad-frames.vmdl", BadFrames()},
        {"compressed.vmdl", CompressedFrames()},
        {"cut.vmdl", CutByTheEnd(false)},
        {"cut-after-escape.vmdl", CutByTheEnd(true)},
        {"many.vmdl", ManyHdlcFrames(4)},
        {"hdlc.vmdl2", Vmdl2Header(16, 1, 1) + ManyHdlcFrames(5)},
        {"unframed.vmdl2", Vmdl2Header(6, 1, 0) + ManyUnframedFrames(6, 1500) + unframedTail},
        {"unframed-cut.vmdl2", Vmdl2Header(6, 1, 2) + ManyUnframedFrames(8, 50) + unframedCut},
    };
}

struct Fingerprint
{
    std::string name;
    unsigned long long vlfSize;
    std::string vlfSha256;
    unsigned long long messageCount;
    std::string messagesSha256;

    bool operator==(Fingerprint const&) const = default;
};

std::ostream& operator<<(std::ostream& out, Fingerprint const& f)
{
    return out << "    {\"" << f.name << "\", " << f.vlfSize << ", \"" << f.vlfSha256 << "\",\n     " << f.messageCount
               << ", \"" << f.messagesSha256 << "\"},";
}

// The conversion as the log facade makes it, with the temporary VLF file
// read while its reader still holds it.
Fingerprint Convert(TempDir const& dir, Recording const& recording)
{
    std::string const path = dir.File(recording.name);
    EXPECT_TRUE(WriteFileBytes(path, recording.content));
    ReportingPublisher publisher;
    Bytes vlf;
    {
        Rc::Pointer<Diag::Log::File> const file =
            Diag::Log::File::open(System::Path(path.c_str()), System::Io::FileAccessMode::Read, Lang::String("Tool"),
                                  3, 0, Lang::String("3.00"), {}, {}, &publisher, nullptr);
        vlf = ReadFileBytes(Diag::Log::Private::temporaryVlfPath().toString().str());
    }
    std::string messages;
    for (std::string const& message : publisher.messages)
        messages += message + "\n";
    return {recording.name, vlf.size(), Sha256Hex(vlf), publisher.messages.size(),
            Sha256Hex(Bytes(messages.begin(), messages.end()))};
}

// Taken from the conversion as it stood while the HDLC frames were
// unescaped a byte at a time and the VLF file written through a 1 MiB
// buffer.
Fingerprint const kFingerprints[] = {
    {"empty.vmdl", 68, "edbda75c9e267e5b99c6061dfa21a40e805f24f562e852f43c3eb1a89fd3f2d9",
     0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"escapes.vmdl", 2641, "63810524e06a7e59b54279e1ed550006e1e55c5f98678ff12c415bda24eafc69",
     0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"bad-frames.vmdl", 17613, "c116a8238a6cf1e40abcd685a727b9057bcf890ec9d6aeb5d015e57164e3b4c9",
     7, "2edede14d915109ddbc2d960e94425f33b6a3d2e5e4b992901e8bc8d842ba5bb"},
    {"compressed.vmdl", 29143, "1267a86137e021d735fdd1914ed0ae3725b7f712e059e54ca8c31fa3b3f80b43",
     1, "dc5a1f63f900873e333e35da9eb4aaed3eaf0bb53f14e6bbd2095b6d2c896162"},
    {"cut.vmdl", 120, "30b471e29511139cb04d19112826500eef48758b9e71436b590f28ffafb67e5b",
     0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"cut-after-escape.vmdl", 120, "30b471e29511139cb04d19112826500eef48758b9e71436b590f28ffafb67e5b",
     0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"many.vmdl", 930184, "ad909de8b96b323139820afe69cf1405819e784af7a0e9c9fb2c27f84439ac91",
     24, "96788324bbe996c66ff759c928031b30e4b92edf263fb88dfade86eac0523e39"},
    {"hdlc.vmdl2", 854746, "b95a9ea0398373dad87be0b6edb6dd9eb5ce0687974c4b48e9635b950cdc9256",
     24, "96788324bbe996c66ff759c928031b30e4b92edf263fb88dfade86eac0523e39"},
    {"unframed.vmdl2", 821118, "0092967a07bae79ca5638c230971315eebc17eec25d7ec7028c1ed16b6993cbd",
     0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"unframed-cut.vmdl2", 33648, "0af52cd8e85e5e4765159ff023c931fe7600dc6890489ee90173845d1d8537d7",
     0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
};

TEST(ConvertedVlf, Sha256OfTheStandardsExamples)
{
    auto const text = [](char const* s) { return Bytes(s, s + std::char_traits<char>::length(s)); };
    EXPECT_EQ(Sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex(text("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex(text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Sha256Hex(Bytes(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(ConvertedVlf, TemporaryFilesAndMessagesStayAsTheyWere)
{
    TempDir dir;
    bool const remake = std::getenv("MISTREL_REMAKE_FIXTURES") != nullptr;
    std::vector<Recording> const recordings = Recordings();
    ASSERT_TRUE(remake || std::size(kFingerprints) == recordings.size());
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        Fingerprint const converted = Convert(dir, recordings[i]);
        if (remake)
            std::cout << converted << "\n";
        else
            EXPECT_EQ(converted, kFingerprints[i]);
    }
    ::unlink(Diag::Log::Private::temporaryVlfPath().toString().c_str());
}

} // namespace
