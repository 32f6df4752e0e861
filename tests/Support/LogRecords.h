// Log records (Diag::Log::Record) for the tests, laid out byte by byte, good
// and bad, with what travels in and around them:
//
//   log record       u16 length L (the 12-byte header included), u16 log
//                    code, u64 DIAG time stamp, L - 12 payload bytes
//   response form    0, u16 L, the record: the payload of a DIAG log
//                    response after its command code 0x10
//   event payload    the payload of an event report (log code 0x1FFB): u16
//                    byte count, then the events
//   event            u16 id word, the stamp (8 bytes, or 2 with bit 15 of
//                    the id word), a length byte when bits 13-14 are 3, data
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Support/Bytes.h"

// Declared only, so that the item store's tests need nothing of the log
// library.
namespace Diag::Log {
struct Record;
} // namespace Diag::Log

constexpr std::size_t kLogRecordHeader = 12;

// A header whose length field says `length`, whatever follows it.
inline Bytes LogRecordHeader(std::uint16_t length, std::uint16_t logCode, std::uint64_t stamp)
{
    Bytes out;
    AppendLE(out, length, 2);
    AppendLE(out, logCode, 2);
    AppendLE(out, stamp, 8);
    return out;
}

inline Bytes LogRecord(std::uint16_t logCode, std::uint64_t stamp, const Bytes& payload)
{
    return LogRecordHeader(static_cast<std::uint16_t>(kLogRecordHeader + payload.size()), logCode, stamp) + payload;
}

// A record whose length field disagrees with the payload behind it: too
// small, 0, or running past the bytes that follow.
inline Bytes BadLogRecord(std::uint16_t length, std::uint16_t logCode, std::uint64_t stamp, const Bytes& payload)
{
    return LogRecordHeader(length, logCode, stamp) + payload;
}

// The record's bytes seen as the record.
inline const Diag::Log::Record* AsRecord(const Bytes& record)
{
    return reinterpret_cast<const Diag::Log::Record*>(record.data());
}

inline Bytes LogResponsePayload(const Bytes& record)
{
    return Bytes{0x00} + LE(record.size(), 2) + record;
}

// The DIAG log response that carries the record.
inline Bytes LogResponse(const Bytes& record)
{
    return Bytes{0x10} + LogResponsePayload(record);
}

inline Bytes EventOf(std::uint16_t idWord, std::uint64_t stamp, const Bytes& data)
{
    Bytes out;
    AppendLE(out, idWord, 2);
    AppendLE(out, stamp, (idWord & 0x8000) != 0 ? 2 : 8);
    if (((idWord >> 13) & 3) == 3)
        out.push_back(static_cast<std::uint8_t>(data.size()));
    return out + data;
}

inline Bytes EventPayloadOf(const std::vector<Bytes>& events)
{
    Bytes body;
    for (const Bytes& event : events)
        body = body + event;
    return LE(body.size(), 2) + body;
}
