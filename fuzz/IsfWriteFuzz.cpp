// ISF files written through Diag::Log::File: items and log records of
// arbitrary bytes appended to a temporary file, which is closed and read
// back whole, by the independent test reader and by the library. Every
// append either throws a documented error (and leaves no item) or adds one
// item; the file must be well-formed and hold each item added, in order,
// with its stored bytes and its time.
//
// Input: records to the end of the input, each
//   u8  control: bit 0 direction (1 request); bit 1 an appendPacket of a
//       log record (else appendItem); bit 2 multi-SIM ids follow; bit 3
//       flush afterwards; bit 4 a repeat count follows; bits 5-6 the time
//       step (0: u8 x 1000 ticks, 1: u16 ms, 2: u32 ms, 3: u16 ms back)
//   u8  command code (appendItem) or log-code choice (appendPacket)
//   u16 payload length, then the time step, then the ids (u8 subscription,
//       u16 processor), then the repeat count (u8: 1 + 40 x value times),
//       then the payload bytes
// Appends stop at 8448 items.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "Diag/Log/File.h"
#include "Diag/Log/IsfFileImpl.h"
#include "FuzzSupport.h"
#include "Lang/Exception.h"
#include "Support/ISFReader.h"

namespace {

constexpr long long kStartTicks = 130'000'000'000'000'000ll; // 2012
constexpr long long kTicksPerMs = 10000;
constexpr unsigned char kNoId = 255;
constexpr unsigned kRepeatStep = 40;
// Enough items to start a second index block; more only slow the run.
constexpr std::size_t kMaxItems = 8192 + 256;

// Log codes an appended record may carry: each one the writer turns into a
// command of its own, and one it wraps as a log response.
constexpr std::uint16_t kLogCodes[] = {0x1FEA, 0x1FEB, 0x1FEC, 0x1FF0, 0x1FFA,
                                       0x1FEE, 0x1FFB, 0x1FFC, 0x1010, 0x412F};
constexpr std::uint16_t kWrappedCode = 0x1010;

struct Expected
{
    bool known; // the stored bytes are predicted
    Bytes stored;
    std::uint64_t ms;
    bool response;
};

// What the writer stores for an appended command: the multi-SIM header
// for ids other than 255 and 255, the code byte except for 0xFD, 0xFE and
// 0xFF, the payload.
Bytes Stored(std::uint8_t code, Bytes const& payload, std::uint8_t sub, std::uint16_t proc)
{
    Bytes out;
    if (sub != kNoId || proc != kNoId)
        out = {0x98, 0x01, static_cast<std::uint8_t>(proc), static_cast<std::uint8_t>(proc >> 8), sub, 0, 0, 0};
    if (code < 0xFD)
        out.push_back(code);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Runs one append; false when it was refused with one of the errors the
// writer and the record views document.
template <class F>
bool Accepted(F&& append)
{
    try {
        append();
        return true;
    } catch (Lang::Exception const&) {
        // A view too short for its payload, an item the entry cannot hold.
    } catch (std::out_of_range const&) {
        // A GPS record whose latitude or longitude text is too short.
    } catch (std::invalid_argument const&) {
        // An annotation text that is not well-formed UTF-8 (the strings' rule).
    } catch (std::range_error const&) {
        // An annotation text cut off inside a character (the strings' rule).
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::WorkDir dir;
    FUZZ_CHECK(!dir.Path().empty());
    std::string const path = dir.Path() + "/write.isf";

    Rc::Pointer<Diag::Log::File> file =
        Diag::Log::File::open(System::Path(path.c_str()), System::Io::FileAccessMode::ReadWrite, "", 0, 0, "", {},
                              {}, nullptr, nullptr);
    auto& isf = dynamic_cast<Diag::Log::IsfFileImpl&>(*file->getImpl());

    fuzz::Input in(data, size);
    std::vector<Expected> expected;
    long long ticks = kStartTicks;
    while (!in.empty()) {
        std::uint8_t const control = in.byte();
        std::uint8_t const code = in.byte();
        std::size_t const length = in.u16();
        switch ((control >> 5) & 3) {
        case 0: ticks += in.byte() * 1000ll; break;
        case 1: ticks += in.u16() * kTicksPerMs; break;
        case 2: ticks += in.u32() * kTicksPerMs; break;
        default: ticks -= in.u16() * kTicksPerMs; break;
        }
        bool const ids = (control & 4) != 0;
        std::uint8_t const sub = ids ? in.byte() : kNoId;
        std::uint16_t const proc = ids ? in.u16() : kNoId;
        unsigned const times = (control & 16) != 0 ? 1 + kRepeatStep * in.byte() : 1;
        Bytes const payload = in.bytes(length);
        bool const request = (control & 1) != 0;
        Diag::CommandDirection const direction =
            request ? Diag::CommandDirection::Request : Diag::CommandDirection::Response;
        System::Time::DateTime const pcTime = System::Time::DateTime::fromTicks(ticks);
        std::uint64_t const ms = (static_cast<std::uint64_t>(ticks) + kTicksPerMs / 2) / kTicksPerMs;

        // A log record of the chosen code, holding the payload.
        std::uint16_t const logCode = kLogCodes[code % std::size(kLogCodes)];
        std::size_t const recordLength = std::min<std::size_t>(12 + payload.size(), 0xFFFF);
        Bytes record(12, 0);
        record[0] = static_cast<std::uint8_t>(recordLength);
        record[1] = static_cast<std::uint8_t>(recordLength >> 8);
        record[2] = static_cast<std::uint8_t>(logCode);
        record[3] = static_cast<std::uint8_t>(logCode >> 8);
        record.insert(record.end(), payload.begin(), payload.begin() + (recordLength - 12));

        for (unsigned n = 0; n < times && expected.size() < kMaxItems; ++n) {
            unsigned long long const before = isf.getItemCount();
            bool const accepted = Accepted([&] {
                if ((control & 2) != 0)
                    file->appendPacket(reinterpret_cast<Diag::Log::Record const*>(record.data()), pcTime, sub, proc);
                else
                    file->appendItem(direction, static_cast<Diag::CommandId::Enum>(code), payload.data(),
                                     payload.size(), pcTime, sub, proc);
            });
            if (!accepted) {
                FUZZ_CHECK(isf.getItemCount() == before);
                break;
            }
            unsigned long long const added = isf.getItemCount() - before;
            if ((control & 2) == 0) {
                FUZZ_CHECK(added == 1);
                expected.push_back({true, Stored(code, payload, sub, proc), ms, !request});
            } else {
                // A command record without a command adds nothing.
                FUZZ_CHECK(added <= 1);
                if (added == 1) {
                    Bytes wrapped = {0x00, static_cast<std::uint8_t>(recordLength),
                                     static_cast<std::uint8_t>(recordLength >> 8)};
                    wrapped.insert(wrapped.end(), record.begin(), record.end());
                    bool const known = logCode == kWrappedCode;
                    expected.push_back({known, known ? Stored(0x10, wrapped, sub, proc) : Bytes(), ms,
                                        logCode != 0x1FEA});
                }
            }
        }
        if ((control & 8) != 0)
            isf.flush();
    }
    file->close();

    if (expected.empty()) {
        // The magic alone.
        FUZZ_CHECK(fuzz::FileBytes(path) == (Bytes{0x08, 0x31, 0x60, 0xAB}));
        return 0;
    }
    ISFFile const read = ParseISF(fuzz::FileBytes(path));
    if (!read.error.empty())
        std::fprintf(stderr, "ISF read back: %s\n", read.error.c_str());
    FUZZ_CHECK(read.error.empty());
    FUZZ_CHECK(read.count == expected.size());
    FUZZ_CHECK(read.items.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        FUZZ_CHECK(read.items[i].timeMs == expected[i].ms);
        FUZZ_CHECK(!read.items[i].hasAux);
        if (expected[i].known)
            FUZZ_CHECK(read.items[i].bytes == expected[i].stored);
    }

    // The library reads the same count and times; a response stays one.
    Rc::Pointer<Diag::Log::File> const back =
        Diag::Log::File::open(System::Path(path.c_str()), System::Io::FileAccessMode::Read, "", 0, 0, "", {}, {},
                              nullptr, nullptr);
    FUZZ_CHECK(back->getItemCount() == expected.size());
    Rc::Pointer<Diag::Log::FileImpl> const impl = back->getImpl();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Rc::Pointer<Diag::Log::ItemImpl> const item = impl->getItem(i);
        FUZZ_CHECK(static_cast<std::uint64_t>(item->getPcTime().toTimeSpan().toTicks()) ==
                   expected[i].ms * static_cast<std::uint64_t>(kTicksPerMs));
        if (expected[i].response)
            FUZZ_CHECK(item->getDirection() != Diag::CommandDirection::Request);
    }
    return 0;
}
