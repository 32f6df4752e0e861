/*
 * Decodes an extended message in place: its level, time, format text, file name and printed text,
 * plus a hash of where it came from. The variable part has no stored offsets, so each reader finds
 * the format behind the arguments and the file name behind the format's NUL. formatStart is the
 * shared bounds test for all of them, and takes the public operation's name so that the exception
 * reports that operation.
 */
#include "Diag/Log/ExtendedMessage.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "Lang/Throw.h"
#include "Variant/Atom.h"
#include "Xtl/AtomFormat/AtomFormat.h"

namespace Diag {

namespace {

constexpr char kSource[] = "Diag/ExtendedMessage";
// The fixed line number that the location text of this file's throw
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kInvalidRangeLine = 16;

// Shared by all range failures, so they carry one text and one line number and differ only in the
// function name.
[[noreturn]] void throwInvalidRange(char const* function)
{
    LANG_THROW_IN(kSource, kInvalidRangeLine, function, Lang::Exception("Invalid pointer range"));
}

} // namespace

unsigned ExtendedMessageResponseRecord::getLevel() const
{
    unsigned const mask = getSubsystemMask();
    // The lowest bit wins: mask 0x14 has bits 2 and 4 set and gives level 2. Bits from 6 up are
    // ignored, and a result of 0 can mean either bit 0 or no bit at all.
    for (unsigned level = 0; level < LEVEL_COUNT; ++level)
        if ((mask >> level) & 1)
            return level;
    return 0;
}

Log::TimeStamp ExtendedMessageResponseRecord::getTimeStamp() const
{
    unsigned long long const value = GetLE64(timeStamp);
    if (timeStampType != TICKS_TYPE)
        return Log::TimeStamp(value);
    System::Time::DateTime const time = System::Time::DateTime::fromTicks(static_cast<long long>(value));
    return Log::TimeStamp::fromDateTime(time, Log::Mode::Mode2);
}

void ExtendedMessageResponseRecord::setTimeStamp(System::Time::DateTime const& time)
{
    // The type must change together with the value, because getTimeStamp uses it to choose how the
    // same eight bytes are read.
    timeStampType = TICKS_TYPE;
    PutLE64(timeStamp, static_cast<unsigned long long>(time.toTimeSpan().toTicks()));
}

void ExtendedMessageResponseRecord::setTimeStamp(Log::TimeStamp const& stamp)
{
    timeStampType = DIAG_TYPE;
    PutLE64(timeStamp, stamp.getValue());
}

unsigned char const* ExtendedMessageResponseRecord::formatStart(unsigned char const* end, char const* function) const
{
    // Two arguments put the format at 19 + 2 x 4 = 27. A message of exactly 27 bytes passes and
    // has an empty format.
    unsigned long long const offset = FIXED_SIZE + ARGUMENT_SIZE * argumentCount;
    // Compared as a count: the start itself may lie past end.
    if (end < bytes() || static_cast<unsigned long long>(end - bytes()) < offset)
        throwInvalidRange(function);
    return bytes() + offset;
}

Lang::String ExtendedMessageResponseRecord::getFormatString(unsigned char const* end) const
{
    unsigned char const* const format = formatStart(end, "getFormatString");
    unsigned char const* const stop = std::find(format, end, 0);
    return Lang::String(reinterpret_cast<char const*>(format), static_cast<unsigned long long>(stop - format));
}

unsigned char const* ExtendedMessageResponseRecord::fileNameStart(unsigned char const* end, char const* function) const
{
    unsigned char const* const format = formatStart(end, function);
    unsigned char const* const stop = std::find(format, end, 0);
    // If the format's NUL is the last byte, this returns end: a valid, empty name that callers
    // must not dereference. Null is kept for a format without a NUL.
    return stop == end ? nullptr : stop + 1;
}

unsigned char const* ExtendedMessageResponseRecord::getFileNamePtr(unsigned char const* end) const
{
    return fileNameStart(end, "getFileNamePtr");
}

Lang::String ExtendedMessageResponseRecord::getFileName(unsigned char const* end) const
{
    unsigned char const* const name = fileNameStart(end, "getFileName");
    if (name == nullptr)
        throwInvalidRange("getFileName");
    unsigned char const* const stop = std::find(name, end, 0);
    return Lang::String(reinterpret_cast<char const*>(name), static_cast<unsigned long long>(stop - name));
}

Lang::String ExtendedMessageResponseRecord::getOutputString(unsigned char const* end) const
{
    Lang::String const format = getFormatString(end);
    // Text conversions would take a number for a pointer: none is substituted.
    std::string_view const text(format.data(), format.size());
    for (std::string_view const textConversion : {"%s", "%S", "%n"})
        if (text.find(textConversion) != std::string_view::npos)
            return format;
    // The arguments lie before the format, which getFormatString found within the message.
    std::vector<Lang::Atom> arguments(argumentCount);
    for (unsigned i = 0; i < argumentCount; ++i) {
        // Read as unsigned, then made signed, so 0xFFFFFFFF reaches the formatter as -1.
        int const value = static_cast<int>(GetLE32(bytes() + FIXED_SIZE + ARGUMENT_SIZE * i));
        arguments[i].set(value);
    }
    Lang::String const output = Xtl::Private::formatv<Lang::Platform::Utf8>(format, arguments);
    return output.size() == 0 ? format : output;
}

unsigned long long ExtendedMessageResponseRecord::getHashValue(unsigned char const* end) const
{
    constexpr unsigned long long kMultiplier = 33;
    unsigned long long h = HASH_SEED;
    unsigned char const* const name = getFileNamePtr(end);
    if (name != nullptr)
        for (unsigned char const* p = name; p != end && *p != 0; ++p)
            h = (h + *p) * kMultiplier;
    return h + getLineNumber();
}

} // namespace Diag
