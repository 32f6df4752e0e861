// Diag::Log::Record: one log record, the entry every log format stores or
// presents. Packed, all fields little-endian:
//
//   offset  0        2         4                   12
//           length   log code  DIAG time stamp     payload
//           (u16)    (u16)     (u64, TimeStamp)    (length - 12 bytes)
//
// length counts the whole record, this 12-byte header included. A record
// has no alignment (its time stamp sits at offset 4), so every field is
// kept as bytes and assembled or written byte by byte. Bytes are viewed as
// a record through Lang::buffer_cast<Diag::Log::Record const*>, which
// requires the 12 bytes of the header.
//
// The payload length is length - 12 when length is 13 or more and 0
// otherwise, so a length field below 12 gives an empty payload, never a
// negative one. The payload lies right behind the header, in the bytes
// that hold the record.
#pragma once

#include <cstddef>

#include "Diag/Log/TimeStamp.h"
#include "Lang/Enumeration.h"
#include "Shared/ByteOrder.h"

namespace Diag::Log {

// The 16-bit log code of a record. Every value is a log code; the named
// ones are those under which log files hold DIAG traffic (a log item taken
// from a log response keeps its own code).
struct LogIdEnumerationTraits
{
    enum Enum : unsigned short {
        RequestLogId = 0x1FEA,          // a request, command code first
        ExtendedMessageLogId = 0x1FEB,  // an extended message (0x79, expanded 0x92)
        MessageLogId = 0x1FEC,          // a message (0x1F)
        GpsLogId = 0x1FEE,              // a GPS fix (pseudo command 0xFE)
        ResponseLogId = 0x1FF0,         // a response, command code first
        ResponseAltLogId = 0x1FFA,      // a response, command code first
        EventLogId = 0x1FFB,            // one DIAG event (0x60)
        AnnotationLogId = 0x1FFC,       // an annotation text (pseudo command 0xFD)
        DiagVersionLogId = 0x1FFD,      // the DIAG version record
    };
};

typedef Lang::Enumeration<LogIdEnumerationTraits> LogId;

struct Record
{
    static constexpr unsigned long long HEADER_SIZE = 12;
    static constexpr unsigned long long LENGTH_OFFSET = 0;
    static constexpr unsigned long long LOG_ID_OFFSET = 2;
    static constexpr unsigned long long TIME_STAMP_OFFSET = 4;

    unsigned char length[2];
    unsigned char logId[2];
    unsigned char timeStamp[8];

    unsigned short getLength() const { return GetLE16(length); }
    void setLength(unsigned short value) { PutLE16(length, value); }

    unsigned short getLogId() const { return GetLE16(logId); }
    void setLogId(unsigned short value) { PutLE16(logId, value); }

    TimeStamp getTimeStamp() const { return TimeStamp(GetLE64(timeStamp)); }
    void setTimeStamp(TimeStamp const& value) { PutLE64(timeStamp, value.getValue()); }

    unsigned long long getPayloadLength() const
    {
        unsigned long long const total = getLength();
        return total > HEADER_SIZE ? total - HEADER_SIZE : 0;
    }

    unsigned char const* getPayload() const { return bytes() + HEADER_SIZE; }
    unsigned char const* getEndPayload() const { return getPayload() + getPayloadLength(); }

private:
    unsigned char const* bytes() const { return reinterpret_cast<unsigned char const*>(this); }
};

static_assert(sizeof(Record) == Record::HEADER_SIZE && alignof(Record) == 1, "the record is packed");
static_assert(offsetof(Record, length) == Record::LENGTH_OFFSET && offsetof(Record, logId) == Record::LOG_ID_OFFSET &&
                  offsetof(Record, timeStamp) == Record::TIME_STAMP_OFFSET,
              "the fields lie at their offsets");

} // namespace Diag::Log
