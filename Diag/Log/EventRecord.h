// Diag::Log::EventPayload and Diag::Log::EventRecord: views of a DIAG event
// report's payload, laid over bytes that belong to someone else (a response
// buffer or a 0x1FFB log record). All values little-endian, packed:
//
//   event payload   offset 0   u16     length: bytes of event records after it
//                   offset 2   length  event records, back to back
//
//   event record    offset 0       u16    id word
//                   offset 2       T      time stamp: 8 bytes (full) or 2 (short)
//                   offset 2+T     u8     length byte, only with length code 3
//                   then           n      event payload
//
//   id word bits    0-11   event id
//                   12     not interpreted, kept when the id is set
//                   13-14  payload-length code: 0-2 = that many bytes, 3 = length byte
//                   15     0 = full 8-byte stamp, 1 = short 2-byte stamp
//
// Derived lengths: n = the code (0-2) or the length byte; data length =
// T + n (+ 1 with a length byte); event length = data length + 2.
//
// A short stamp replaces bits 8-23 of a reference full stamp given by the
// reader. Every operation that looks past the first two bytes of a view takes
// end, one past the last valid byte of the enclosing buffer, and tests what it
// touches against it: the time stamp through Lang::buffer_cast, the length
// byte before it is read. Views are reached through Lang::buffer_cast.
#pragma once

#include "Diag/Log/TimeStamp.h"
#include "Lang/Enumeration.h"
#include "Shared/ByteOrder.h"

namespace Diag::Log {

// The 12-bit event id of an event record; every value is an id.
struct EventIdEnumerationTraits
{
    enum Enum : unsigned short {
        MaxEventId = 0x0FFF,
    };
};

typedef Lang::Enumeration<EventIdEnumerationTraits> EventId;

struct EventRecord
{
    static constexpr unsigned short ID_MASK = 0x0FFF;
    static constexpr int LENGTH_CODE_SHIFT = 13;
    static constexpr unsigned short LENGTH_CODE_MASK = 0x3 << LENGTH_CODE_SHIFT;
    static constexpr unsigned short LONG_PAYLOAD_CODE = 3;
    static constexpr int SHORT_STAMP_SHIFT = 15;
    static constexpr unsigned short SHORT_STAMP_BIT = 1u << SHORT_STAMP_SHIFT;
    static constexpr unsigned long long ID_WORD_SIZE = 2;
    static constexpr unsigned long long FULL_STAMP_SIZE = 8;
    static constexpr unsigned long long SHORT_STAMP_SIZE = 2;
    static constexpr unsigned long long LENGTH_BYTE_SIZE = 1;
    // The largest payload a length byte holds.
    static constexpr unsigned long long MAX_LONG_PAYLOAD = 0xFF;
    // The short stamp stands for bits 8-23 of a full stamp.
    static constexpr int SHORT_STAMP_BIT_OFFSET = 8;
    static constexpr unsigned long long SHORT_STAMP_FIELD = 0xFFFFull << SHORT_STAMP_BIT_OFFSET;

    unsigned char idWord[ID_WORD_SIZE];

    EventId getEventId() const;
    void setEventId(EventId const& id);
    bool isLongPayload() const;
    bool isFullTimeStamp() const;
    unsigned long long getTimeStampLength() const;
    // Bit 0 of form becomes the short-stamp bit; the writers pass 0.
    void setTimeLength(unsigned short form);

    unsigned char const* getDataPtr() const { return idWord + ID_WORD_SIZE; }
    unsigned char* getDataPtr() { return idWord + ID_WORD_SIZE; }

    TimeStamp getEventTimeStamp(unsigned char const* end, TimeStamp const& reference) const;
    // Full-stamp records only.
    void setEventTimeStamp(unsigned char const* end, TimeStamp const& stamp);

    unsigned long long getPayloadLength(unsigned char const* end) const;
    void setPayloadLength(unsigned char const* end, unsigned long long length);
    unsigned long long getDataLength(unsigned char const* end) const;
    unsigned long long getEventLength(unsigned char const* end) const;

    // The byte after the time stamp (the length byte when there is one).
    unsigned char const* getPayloadPtr(unsigned char const* end) const;
    // The same, or null when it is at or beyond end.
    unsigned char* getPayloadPtr(unsigned char const* end);
    // The first payload byte, or null when it is at or beyond end.
    unsigned char const* getPayload(unsigned char const* end) const;
    unsigned char* getPayload(unsigned char const* end);
    // Copies nBytes payload bytes in; the length must already be set.
    void setPayload(unsigned char const* end, unsigned char const* source, unsigned long long nBytes);

private:
    unsigned short word() const { return GetLE16(idWord); }
    void setWord(unsigned short value) { PutLE16(idWord, value); }
    unsigned short lengthCode() const { return (word() & LENGTH_CODE_MASK) >> LENGTH_CODE_SHIFT; }
    // The time-stamp bytes, tested against end.
    unsigned char const* stampBytes(unsigned char const* end) const;
};

struct EventPayload
{
    static constexpr unsigned long long LENGTH_SIZE = 2;

    unsigned char length[LENGTH_SIZE];

    unsigned short getLength() const { return GetLE16(length); }
    void setLength(unsigned long long value) { PutLE16(length, static_cast<unsigned short>(value)); }

    unsigned char const* getPayload() const { return length + LENGTH_SIZE; }
    unsigned char* getPayload() { return length + LENGTH_SIZE; }
    // The smaller of the payload start + length and end.
    unsigned char const* getEndPayload(unsigned char const* end) const;
    unsigned char* getEndPayload(unsigned char const* end);

    // Null when the length is below 2.
    EventRecord const* getFirstRecord(unsigned char const* end) const;
    EventRecord* getFirstRecord(unsigned char const* end);
    // The record after current inside the payload, or null at the end.
    EventRecord const* getNextRecord(EventRecord const* current, unsigned char const* end) const;
};

static_assert(sizeof(EventRecord) == 2 && alignof(EventRecord) == 1, "the record is packed");
static_assert(sizeof(EventPayload) == 2 && alignof(EventPayload) == 1, "the payload is packed");

} // namespace Diag::Log
