// The annotation text and loopback records.
//
// Diag::StringCommand: the payload of an annotation command (code 0xFD),
// laid over the bytes after the command code; packed, little-endian:
//
//   offset  0                              4
//           header (u32)                   text, to the end of the payload
//           bits 30-31: encoding, 2 = UTF-8 bytes, else UTF-16 code units
//
// The annotation log record (log code 0x1FFC) holds the same text in UTF-8:
//
//   offset  0          2          4                  12
//           length     0x1FFC     DIAG time stamp    text (length - 12 bytes)
//           12 + n
//
// Diag::DiagSvcLoopbackSubsystemCommandRecord: the 8-byte time of a
// loopback command, a response record (0x1FF0) of subsystem 18; record
// payload view by view:
//
//   payload offset  0        1           2                 4          12
//                   0x4B     18          40/41/42/101      time u64   text, to a NUL
//                   CommandRecord  SubsystemCommandRecord  loopback record
#pragma once

#include <vector>

#include "Diag/Command.h"
#include "Diag/Log/Record.h"
#include "Lang/String.h"

namespace Diag {

struct StringCommand
{
    static constexpr unsigned long long HEADER_SIZE = 4;
    static constexpr unsigned ENCODING_SHIFT = 30;
    static constexpr unsigned ENCODING_UTF8 = 2;
    // The longest text a record can hold: its 16-bit length counts the header too.
    static constexpr unsigned long long MAX_TEXT_LENGTH = 0xFFFF - Log::Record::HEADER_SIZE;

    unsigned char header[4];

    unsigned getHeader() const { return GetLE32(header); }
    unsigned getEncoding() const { return getHeader() >> ENCODING_SHIFT; }

    // The text, right after the header.
    unsigned char const* getPayload() const { return header + HEADER_SIZE; }

    // The annotation record of the text up to end (one past the command
    // payload), followed by a NUL: out holds length + 1 bytes. Texts longer
    // than MAX_TEXT_LENGTH in UTF-8 throw Lang::Exception; a bad UTF-16 text
    // throws the decoder's error; out is untouched on either failure.
    void toLogPacket(std::vector<unsigned char>& out, unsigned char const* end) const;

    // The string command payload (header 0, UTF-16 units, a zero unit) of
    // the record's text: its payload up to the first NUL.
    static void fromLogPacket(Log::Record const* record, std::vector<unsigned char>& out);
    // As above, with the text read from payload, the record's payload kept
    // elsewhere; the record gives its length (length - 12 bytes, none when
    // the length is below 12).
    static void fromLogPacket(Log::Record const* record, unsigned char const* payload,
                              std::vector<unsigned char>& out);
};

static_assert(sizeof(StringCommand) == StringCommand::HEADER_SIZE && alignof(StringCommand) == 1,
              "the record is packed");

// The subsystem id and subsystem command after a dispatch command's code.
struct SubsystemCommandRecord
{
    unsigned char subsystemId;
    unsigned char subsystemCommand[2];

    unsigned short getSubsystemCommand() const { return GetLE16(subsystemCommand); }
};

static_assert(sizeof(SubsystemCommandRecord) == 3, "the record is packed");

struct DiagSvcLoopbackSubsystemCommandRecord
{
    static constexpr unsigned char DISPATCH_COMMAND = 0x4B;
    static constexpr unsigned char LOOPBACK_SUBSYSTEM = 18;
    static constexpr unsigned long long TIME_OFFSET = sizeof(CommandRecord) + sizeof(SubsystemCommandRecord);

    unsigned char time[8];

    // Gives a loopback response record the time it carries as its time
    // stamp; true when it did, false (record unchanged) for any other record.
    static bool reTimeStampLogItem(Log::Record* record);

    // The text after the time, up to a NUL or end (one past the record
    // payload); empty when nothing follows the time.
    Lang::String getString(unsigned char const* end) const;
};

static_assert(sizeof(DiagSvcLoopbackSubsystemCommandRecord) == 8, "the record is packed");

} // namespace Diag
