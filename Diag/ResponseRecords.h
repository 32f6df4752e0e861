// Views of the bytes after the command code of two DIAG responses, laid
// over them through Lang::buffer_cast (packed, little-endian, read byte by
// byte):
//
// Diag::LogResponseRecord, 3 bytes after the code 0x10; the log record
// (Diag::Log::Record) follows it:
//
//   +0  u8   0
//   +1  u16  length of the log record that follows
//
// Diag::SubsystemV2Record, 11 bytes after the code 0x80 (version-2
// subsystem dispatch):
//
//   +0  u8   subsystem id
//   +1  u16  subsystem command
//   +3  u32  status
//   +7  u16  delayed-response id; 0 in an immediate response
//   +9  u16  response count in bits 0-14; 0 in an immediate response
#pragma once

#include "Shared/ByteOrder.h"

namespace Diag {

struct LogResponseRecord
{
    unsigned char zero;
    unsigned char length[2];

    unsigned short getLength() const { return GetLE16(length); }
};

static_assert(sizeof(LogResponseRecord) == 3, "the record is packed");

struct SubsystemV2Record
{
    static constexpr unsigned short RESPONSE_COUNT_MASK = 0x7FFF;

    unsigned char subsystemId;
    unsigned char subsystemCommand[2];
    unsigned char status[4];
    unsigned char delayedResponseId[2];
    unsigned char responseCount[2];

    unsigned short getDelayedResponseId() const { return GetLE16(delayedResponseId); }
    // Bits 0-14.
    unsigned short getResponseCount() const { return GetLE16(responseCount) & RESPONSE_COUNT_MASK; }
    // An immediate response answers at once; the others are delayed ones.
    bool isImmediate() const { return getDelayedResponseId() == 0 || getResponseCount() == 0; }
};

static_assert(sizeof(SubsystemV2Record) == 11, "the record is packed");

} // namespace Diag
