// The response writer's extended and hashed messages over a message-hash
// table parsed from an arbitrary hash file. Each command gives exactly one
// packet or one of the documented exceptions:
//
//   0x79  the whole command under 0x1FEB; shorter than 20 bytes:
//         Lang::InsufficientBufferException, nothing written
//   0x92  the rewritten message under 0x1FEB (command bytes 0-19, the
//         arguments, the table's format and file name, each with a NUL)
//         when the command holds its arguments; otherwise one report and
//         the whole command under code 0
//   0x99  the whole command under 0x1FF0; shorter than 18 bytes: one report
//         and the whole command under code 0
//
// A tick count with bit 63 in a message without a PC time may throw
// Lang::OutOfRangeException (0x79 and a convertible 0x92 only).
//
// Input: the hash-file text up to the first NUL, then commands, each a
// control byte (bits 0-1: 0x79, 0x92 or 0x99, 3 also 0x92; bit 2: a PC time
// of the next u32 in seconds follows), a u16 length and that many bytes
// (fewer at the end of the input).
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Diag/Log/FakeFileImpl.h"
#include "Diag/Log/MessageImages.h"
#include "Diag/Log/FileCreator.h"
#include "FuzzSupport.h"
#include "Lang/InsufficientBufferException.h"
#include "Lang/OutOfRangeException.h"
#include "Shared/ByteOrder.h"

namespace {

typedef std::vector<std::uint8_t> Bytes;

constexpr std::uint8_t kPcTimeBit = 4;
constexpr long long kTicksPerSecond = 10000000;
// Code and header, the hash behind them.
constexpr std::size_t kHeadSize = 20;
constexpr std::size_t kArgumentsOffset = 24;
constexpr std::size_t kArgumentCountOffset = 2;

// Counts the reports and drops them.
class CountingPublisher : public App::IMessagePublisher
{
public:
    unsigned long long reports = 0;

    void send(Rc::Pointer<App::Message> const&) override {}
    void send(App::MessageLevel const&, Lang::String const&, Lang::String const&, Lang::String const&) override {}
    void report(Lang::Exception const&, Lang::String const&) override { ++reports; }
};

Bytes payloadOf(Bytes const& record)
{
    return Bytes(record.begin() + 12, record.end());
}

bool isTicksPastRange(Bytes const& command)
{
    return command.size() >= kHeadSize && command[1] == 1 && (command[11] & 0x80) != 0;
}

void append(Bytes& out, Lang::String const& text)
{
    out.insert(out.end(), text.data(), text.data() + text.size());
    out.push_back(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::uint8_t const* const textEnd = std::find(data, data + size, 0);
    Rc::Pointer<Diag::VShrink3Hash> table;
    table.create();
    std::istringstream text(std::string(data, textEnd));
    table->parse(text);
    fuzz::Input input(textEnd == data + size ? textEnd : textEnd + 1,
                      static_cast<std::size_t>(data + size - (textEnd == data + size ? textEnd : textEnd + 1)));

    CountingPublisher publisher;
    Diag::Log::FileCreator const creator("fuzz", 1, 0, "1.0", table, Rc::Pointer<Diag::VShrink4Hash>(), &publisher);
    FakeLog log;
    Rc::Pointer<Diag::Log::FileImpl> const file = MakeFake(log);

    while (!input.empty()) {
        std::uint8_t const control = input.byte();
        System::Time::DateTime pcTime;
        if ((control & kPcTimeBit) != 0)
            pcTime = System::Time::DateTime::fromTicks(static_cast<long long>(input.u32()) * kTicksPerSecond);
        Bytes const command = input.bytes(input.u16());
        std::size_t const records = log.records.size();
        unsigned long long const reports = publisher.reports;
        bool const ownTime = pcTime.isZero() && isTicksPastRange(command);

        switch (control & 3) {
        case 0: {
            try {
                creator.writeExtendedMessage(file, CommandOf(command), pcTime, 1, 2);
            } catch (Lang::InsufficientBufferException const&) {
                FUZZ_CHECK(command.size() < kHeadSize);
                FUZZ_CHECK(log.records.size() == records);
                continue;
            } catch (Lang::OutOfRangeException const&) {
                FUZZ_CHECK(ownTime);
                FUZZ_CHECK(log.records.size() == records);
                continue;
            }
            FUZZ_CHECK(log.records.size() == records + 1);
            Bytes const& record = log.records.back();
            FUZZ_CHECK(GetLE16(record.data() + 2) == 0x1FEB);
            FUZZ_CHECK(payloadOf(record) == command);
            break;
        }
        case 3:
        case 1: {
            try {
                creator.writeVShrink3ExtendedMessage(file, CommandOf(command), pcTime, 1, 2);
            } catch (Lang::OutOfRangeException const&) {
                FUZZ_CHECK(ownTime);
                FUZZ_CHECK(log.records.size() == records);
                continue;
            }
            FUZZ_CHECK(log.records.size() == records + 1);
            Bytes const& record = log.records.back();
            FUZZ_CHECK(GetLE16(record.data()) == record.size());
            bool const holdsArguments = command.size() >= kArgumentsOffset &&
                                        command.size() - kArgumentsOffset >= 4u * command[kArgumentCountOffset];
            if (!holdsArguments) {
                FUZZ_CHECK(GetLE16(record.data() + 2) == 0);
                FUZZ_CHECK(publisher.reports == reports + 1);
                FUZZ_CHECK(payloadOf(record) == command);
                break;
            }
            // Formats from the fuzzed table stay short, so every message fits.
            FUZZ_CHECK(GetLE16(record.data() + 2) == 0x1FEB);
            FUZZ_CHECK(publisher.reports == reports);
            std::size_t const argumentsEnd = kArgumentsOffset + 4u * command[kArgumentCountOffset];
            Bytes expected(command.begin(), command.begin() + kHeadSize);
            expected.insert(expected.end(), command.begin() + kArgumentsOffset, command.begin() + argumentsEnd);
            Rc::Pointer<Diag::VShrink3Hash::Entry> const entry = table->getEntry(GetLE32(command.data() + kHeadSize));
            append(expected, entry->getFormat());
            append(expected, entry->getFileName());
            FUZZ_CHECK(payloadOf(record) == expected);
            break;
        }
        case 2: {
            creator.writeVShrink4ExtendedMessage(file, CommandOf(command), pcTime, 1, 2);
            FUZZ_CHECK(log.records.size() == records + 1);
            Bytes const& record = log.records.back();
            bool const wellFormed = command.size() >= 18;
            FUZZ_CHECK(GetLE16(record.data() + 2) == (wellFormed ? 0x1FF0 : 0));
            FUZZ_CHECK(publisher.reports == reports + (wellFormed ? 0 : 1));
            FUZZ_CHECK(payloadOf(record) == command);
            break;
        }
        }
    }
    return 0;
}
