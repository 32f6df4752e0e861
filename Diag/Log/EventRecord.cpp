/*
 * Reads and writes event records in place, deriving every position from the two-byte id word. Its
 * top bit gives the stamp size, which places the optional length byte, which in turn places the
 * payload. A writer must therefore settle the stamp form first, then the payload length, and only
 * then copy the payload. EventPayload walks the records by adding each one's derived length to its
 * start, and bounds the walk by its own length field as well as by the caller's end.
 */
#include "Diag/Log/EventRecord.h"

#include <algorithm>
#include <cstring>

#include "Lang/BufferCast.h"
#include "Lang/NullPointerException.h"
#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"

namespace Diag::Log {

namespace {

// The two layouts of an event's time stamp; their names appear in the
// messages of failed casts.
struct FullTimeStampPayload
{
    unsigned char value[EventRecord::FULL_STAMP_SIZE];
};

struct ShortTimeStampPayload
{
    unsigned char value[EventRecord::SHORT_STAMP_SIZE];
};

// The length byte of a long payload.
struct LengthBytePayload
{
    unsigned char value;
};

constexpr char kSource[] = "Diag/Log/EventRecord";
// The fixed line numbers that the location texts of this file's throws
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kShortStampSetLine = 99;
constexpr int kInvalidEndLine = 122;
constexpr int kLengthRangeLine = 130;
constexpr int kPayloadRangeLine = 178;
constexpr int kPayloadBytesLine = 181;
constexpr int kNullIteratorLine = 216;

// Gives 0 when from is at or past end, where a plain subtraction cast to unsigned would turn into
// a huge count and pass every size test.
unsigned long long room(unsigned char const* from, unsigned char const* end)
{
    return end > from ? static_cast<unsigned long long>(end - from) : 0;
}

} // namespace

EventId EventRecord::getEventId() const
{
    return static_cast<EventId::Enum>(word() & ID_MASK);
}

void EventRecord::setEventId(EventId const& id)
{
    unsigned short const value = static_cast<unsigned short>(static_cast<EventId::Enum>(id));
    // Both sides are masked so that the stamp and length bits survive: word 0x4123 with id 0x456
    // becomes 0x4456.
    setWord(static_cast<unsigned short>((word() & ~ID_MASK) | (value & ID_MASK)));
}

bool EventRecord::isLongPayload() const
{
    return lengthCode() == LONG_PAYLOAD_CODE;
}

bool EventRecord::isFullTimeStamp() const
{
    return (word() & SHORT_STAMP_BIT) == 0;
}

unsigned long long EventRecord::getTimeStampLength() const
{
    return isFullTimeStamp() ? FULL_STAMP_SIZE : SHORT_STAMP_SIZE;
}

void EventRecord::setTimeLength(unsigned short form)
{
    // Only bit 0 counts: form 1 gives 0x8000 and form 2 gives 0. Changing the form moves the
    // length byte and the payload but shifts no bytes, so it has to come before they are written.
    unsigned short const bit = static_cast<unsigned short>((form & 1u) << SHORT_STAMP_SHIFT);
    setWord(static_cast<unsigned short>((word() & ~SHORT_STAMP_BIT) | bit));
}

unsigned char const* EventRecord::stampBytes(unsigned char const* end) const
{
    if (isFullTimeStamp())
        return Lang::buffer_cast<FullTimeStampPayload const*>(getDataPtr(), end)->value;
    return Lang::buffer_cast<ShortTimeStampPayload const*>(getDataPtr(), end)->value;
}

TimeStamp EventRecord::getEventTimeStamp(unsigned char const* end, TimeStamp const& reference) const
{
    unsigned char const* const stamp = stampBytes(end);
    if (isFullTimeStamp())
        return TimeStamp(GetLE64(stamp));
    unsigned long long const shortStamp = GetLE16(stamp);
    // Bits outside the field come from the reference: 0x1122334455667788 with short stamp 0xABCD
    // gives 0x1122334455ABCD88. No carry is applied when the short stamp is lower than the bits it
    // replaces.
    return TimeStamp((reference.getValue() & ~SHORT_STAMP_FIELD) | (shortStamp << SHORT_STAMP_BIT_OFFSET));
}

void EventRecord::setEventTimeStamp(unsigned char const* end, TimeStamp const& stamp)
{
    if (!isFullTimeStamp())
        LANG_THROW_IN(kSource, kShortStampSetLine, "setEventTimeStamp",
                      Lang::Exception("Attempting to set a short event time stamp"));
    unsigned char* const bytes = getDataPtr();
    // Called only for its bounds test; the result is dropped, and the write below relies on all
    // eight bytes lying before end.
    Lang::buffer_cast<FullTimeStampPayload*>(bytes, end);
    PutLE64(bytes, stamp.getValue());
}

unsigned long long EventRecord::getPayloadLength(unsigned char const* end) const
{
    // Codes 0 to 2 are the length themselves, so end is not looked at and nothing past the id word
    // is read.
    if (!isLongPayload())
        return lengthCode();
    // The length byte itself is tested against end too.
    return Lang::buffer_cast<LengthBytePayload const*>(getPayloadPtr(end), end)->value;
}

void EventRecord::setPayloadLength(unsigned char const* end, unsigned long long length)
{
    // Lengths 0 to 2 fit in the id word, so length 2 is stored as 0x4000. From 3 on, the code is 3
    // and the true length goes into the byte after the stamp; length 3 itself needs that byte.
    if (length < LONG_PAYLOAD_CODE) {
        setWord(static_cast<unsigned short>((word() & ~LENGTH_CODE_MASK) | (length << LENGTH_CODE_SHIFT)));
        return;
    }
    setWord(static_cast<unsigned short>(word() | LENGTH_CODE_MASK));
    if (getDataPtr() > end)
        LANG_THROW_IN(kSource, kInvalidEndLine, "setPayloadLength", Lang::Exception("Invalid End Pointer"));
    // The position depends on the stamp form already in the id word.
    unsigned char* const lengthByte = getPayloadPtr(end);
    if (lengthByte == nullptr)
        return;
    // The length byte holds at most 255, and the payload must fit before end.
    unsigned long long const maxLength =
        std::min(MAX_LONG_PAYLOAD, room(lengthByte + LENGTH_BYTE_SIZE, end));
    // With the length byte 11 bytes before end, 10 bytes remain after it, so 10 is accepted and 11
    // throws.
    if (length > maxLength)
        LANG_THROW_IN(kSource, kLengthRangeLine, "setPayloadLength",
                      Lang::OutOfRangeException(Lang::String("length"), length, 0ull, maxLength));
    *lengthByte = static_cast<unsigned char>(length);
}

unsigned long long EventRecord::getDataLength(unsigned char const* end) const
{
    unsigned long long const extra = isLongPayload() ? LENGTH_BYTE_SIZE : 0;
    // Word 0x6123 has a full stamp and code 3; with a length byte of 20 this gives 8 + 20 + 1 =
    // 29, and an event length of 31.
    return getTimeStampLength() + getPayloadLength(end) + extra;
}

unsigned long long EventRecord::getEventLength(unsigned char const* end) const
{
    return getDataLength(end) + ID_WORD_SIZE;
}

unsigned char const* EventRecord::getPayloadPtr(unsigned char const* end) const
{
    return stampBytes(end) + getTimeStampLength();
}

unsigned char* EventRecord::getPayloadPtr(unsigned char const* end)
{
    // Run for its bounds test alone, since it returns a const pointer; the writable one is formed
    // again from getDataPtr.
    stampBytes(end);
    unsigned char* const pointer = getDataPtr() + getTimeStampLength();
    return pointer < end ? pointer : nullptr;
}

unsigned char const* EventRecord::getPayload(unsigned char const* end) const
{
    unsigned char const* const pointer = getPayloadPtr(end) + (isLongPayload() ? LENGTH_BYTE_SIZE : 0);
    return pointer < end ? pointer : nullptr;
}

unsigned char* EventRecord::getPayload(unsigned char const* end)
{
    unsigned char* const pointer = getPayloadPtr(end);
    if (pointer == nullptr)
        return nullptr;
    return pointer + (isLongPayload() ? LENGTH_BYTE_SIZE : 0);
}

void EventRecord::setPayload(unsigned char const* end, unsigned char const* source, unsigned long long nBytes)
{
    // The id word and any length byte must be written already, because they decide where the
    // payload starts.
    unsigned char* const destination = getPayload(end);
    if (source == nullptr || end == nullptr || destination == nullptr)
        return;
    if (destination > end)
        LANG_THROW_IN(kSource, kPayloadRangeLine, "setPayload", Lang::Exception("Invalid pointer range"));
    // The destination may equal end when the length byte is the last byte of the buffer; then
    // available is 0 and only an empty copy passes.
    unsigned long long const available = static_cast<unsigned long long>(end - destination);
    if (nBytes > available)
        LANG_THROW_IN(kSource, kPayloadBytesLine, "setPayload",
                      Lang::OutOfRangeException(Lang::String("nBytes"), nBytes, 0ull, available));
    if (nBytes != 0)
        std::memcpy(destination, source, nBytes);
}

unsigned char const* EventPayload::getEndPayload(unsigned char const* end) const
{
    unsigned char const* const start = getPayload();
    // Room is compared with the length before the length is added, so no pointer past the buffer
    // is formed. With a length of 100 and 40 bytes left, the result is end.
    return room(start, end) < getLength() ? end : start + getLength();
}

unsigned char* EventPayload::getEndPayload(unsigned char const* end)
{
    unsigned char* const start = getPayload();
    // The cut is start plus room because end is const and cannot be returned as a writable
    // pointer. If end lies before start, this gives start.
    return room(start, end) < getLength() ? start + room(start, end) : start + getLength();
}

EventRecord const* EventPayload::getFirstRecord(unsigned char const* end) const
{
    if (getLength() < EventRecord::ID_WORD_SIZE)
        return nullptr;
    // Only the id word is tested against the payload end here; the stamp and payload are tested
    // when they are read.
    return Lang::buffer_cast<EventRecord const*>(getPayload(), getEndPayload(end));
}

EventRecord* EventPayload::getFirstRecord(unsigned char const* end)
{
    if (getLength() < EventRecord::ID_WORD_SIZE)
        return nullptr;
    return Lang::buffer_cast<EventRecord*>(getPayload(), getEndPayload(end));
}

EventRecord const* EventPayload::getNextRecord(EventRecord const* current, unsigned char const* end) const
{
    if (current == nullptr)
        LANG_THROW_IN(kSource, kNullIteratorLine, "getNextRecord",
                      Lang::NullPointerException(Lang::String("Event iterator is NULL")));
    // The walk stops at the payload end, while lengths are read against the outer end.
    unsigned char const* const payloadEnd = getEndPayload(end);
    unsigned char const* const at = current->idWord;
    unsigned long long const length = current->getEventLength(end);
    // Offsets, not pointers past the buffer: the candidate may lie far beyond.
    if (length >= room(at, payloadEnd))
        return nullptr;
    unsigned char const* const candidate = at + length;
    EventRecord const* const next = Lang::buffer_cast<EventRecord const*>(candidate, payloadEnd);
    // A following record that is cut short by the payload end is not returned, so the walk ends
    // before it.
    if (next->getEventLength(end) > room(candidate, payloadEnd))
        return nullptr;
    return next;
}

} // namespace Diag::Log
