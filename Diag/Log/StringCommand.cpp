/*
 * Converts annotation text between its command payload and its log record, and moves the time
 * inside a loopback response into that record's time stamp. Both directions of the conversion
 * build the whole text in a local buffer first and size the output from it, so a failed decode
 * leaves the caller's vector alone. The loopback part edits the record in place, and only after
 * every check has passed. All multi-byte fields are read or written bytewise, since the views have
 * no alignment.
 */
#include "Diag/Log/StringCommand.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "Lang/Platform/Transcode.h"
#include "Lang/Throw.h"

namespace Diag {

namespace {

constexpr char kSource[] = "Diag/StringCommand";
// The fixed line number that the location text of this file's throw
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kTooLongLine = 47;

// The loopback subsystem commands that carry their own time.
constexpr unsigned short kLoopbackCommands[] = {40, 41, 42, 101};

constexpr unsigned long long kUtf16UnitSize = 2;

// A UTF-16 text of little-endian units, read unit by unit (the bytes have
// no alignment), as UTF-8.
std::string utf8FromUtf16(unsigned char const* text, unsigned long long units)
{
    std::vector<unsigned short> native(units);
    for (unsigned long long i = 0; i < units; ++i)
        native[i] = GetLE16(text + i * kUtf16UnitSize);
    std::string utf8;
    Lang::Platform::transcode<Lang::Platform::Utf8, Lang::Platform::Utf16>(native.data(), native.data() + units,
                                                                          utf8);
    return utf8;
}

} // namespace

void StringCommand::toLogPacket(std::vector<unsigned char>& out, unsigned char const* end) const
{
    unsigned char const* const text = getPayload();
    // An end at or before the text counts as empty instead of wrapping to a huge size. For UTF-16
    // the division by 2 drops an odd last byte: 7 bytes give 3 units.
    unsigned long long const bytes = end > text ? static_cast<unsigned long long>(end - text) : 0;
    std::string const utf8 = getEncoding() == ENCODING_UTF8
                                 ? std::string(reinterpret_cast<char const*>(text), bytes)
                                 : utf8FromUtf16(text, bytes / kUtf16UnitSize);
    // The 16-bit record length must count the text and the header.
    if (utf8.size() > MAX_TEXT_LENGTH)
        LANG_THROW_IN(kSource, kTooLongLine, "toLogPacket",
                      Lang::Exception("Annotation text too long for a log record"));
    unsigned long long const length = Log::Record::HEADER_SIZE + utf8.size();
    // The extra byte is for the NUL, which the record length leaves out: the text "abc" gives
    // length 15 and 16 bytes in out.
    out.resize(length + 1);
    Log::Record* const record = reinterpret_cast<Log::Record*>(out.data());
    record->setLength(static_cast<unsigned short>(length));
    record->setLogId(Log::LogId::AnnotationLogId);
    std::memcpy(out.data() + Log::Record::HEADER_SIZE, utf8.data(), utf8.size());
    out[length] = 0;
}

void StringCommand::fromLogPacket(Log::Record const* record, std::vector<unsigned char>& out)
{
    fromLogPacket(record, record->getPayload(), out);
}

void StringCommand::fromLogPacket(Log::Record const* record, unsigned char const* payload,
                                  std::vector<unsigned char>& out)
{
    char const* p = reinterpret_cast<char const*>(payload);
    char const* const limit = p + record->getPayloadLength();
    // Without a NUL, find returns limit and the whole payload is the text.
    char const* const end = std::find(p, limit, '\0');
    // Converted in full before out is touched.
    std::vector<unsigned short> units;
    while (p != end) {
        unsigned short pair[Lang::Platform::Utf16::MAX_STORAGE];
        // toChar moves p past the bytes it decodes, which is what ends the loop. One character may
        // become two units, so the size of out is known only afterwards.
        wchar_t const c = Lang::Platform::Utf8::toChar(p, end);
        unsigned short* const stop = Lang::Platform::Utf16::toStorage(c, pair, pair + Lang::Platform::Utf16::MAX_STORAGE);
        units.insert(units.end(), pair, stop);
    }
    // The text "Hi" takes 4 + (2 + 1) * 2 = 10 bytes, the closing zero unit included.
    out.resize(HEADER_SIZE + (units.size() + 1) * kUtf16UnitSize);
    // A zero header has encoding 0, so toLogPacket reads the text as UTF-16.
    PutLE32(out.data(), 0);
    for (unsigned long long i = 0; i < units.size(); ++i)
        PutLE16(out.data() + HEADER_SIZE + i * kUtf16UnitSize, units[i]);
    PutLE16(out.data() + HEADER_SIZE + units.size() * kUtf16UnitSize, 0);
}

bool DiagSvcLoopbackSubsystemCommandRecord::reTimeStampLogItem(Log::Record* record)
{
    constexpr unsigned long long kMinimumLength = Log::Record::HEADER_SIZE + 1;
    constexpr unsigned long long kMinimumPayload = TIME_OFFSET + sizeof(time);
    constexpr unsigned long long kSubsystemIdOffset = sizeof(CommandRecord);
    constexpr unsigned long long kSubsystemCommandOffset = kSubsystemIdOffset + 1;
    // Must come before the subtraction below: a length of 5 would wrap to a payload of 65,529
    // bytes and pass the next check.
    if (record->getLength() < kMinimumLength)
        return false;
    unsigned short const payloadLength = static_cast<unsigned short>(record->getLength() - Log::Record::HEADER_SIZE);
    // From here on the command, the ids and the time are known to lie within the payload, so the
    // reads below need no checks of their own.
    if (payloadLength < kMinimumPayload)
        return false;
    if (record->getLogId() != Log::LogId::ResponseLogId)
        return false;
    unsigned char* const payload = reinterpret_cast<unsigned char*>(record) + Log::Record::HEADER_SIZE;
    if (payload[0] != DISPATCH_COMMAND)
        return false;
    if (payload[kSubsystemIdOffset] != LOOPBACK_SUBSYSTEM)
        return false;
    unsigned short const command = GetLE16(payload + kSubsystemCommandOffset);
    if (std::find(std::begin(kLoopbackCommands), std::end(kLoopbackCommands), command) == std::end(kLoopbackCommands))
        return false;
    // Both sides hold the time as the same eight little-endian bytes, so it is copied without
    // conversion.
    std::memcpy(record->timeStamp, payload + TIME_OFFSET, sizeof(record->timeStamp));
    return true;
}

Lang::String DiagSvcLoopbackSubsystemCommandRecord::getString(unsigned char const* end) const
{
    unsigned char const* const text = time + sizeof(time);
    // Also keeps find from being given a range whose end lies before its start.
    if (text >= end)
        return Lang::String();
    unsigned char const* const stop = std::find(text, end, 0);
    return Lang::String(reinterpret_cast<char const*>(text), static_cast<unsigned long long>(stop - text));
}

} // namespace Diag
