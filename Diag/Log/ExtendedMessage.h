// Diag::ExtendedMessageResponseRecord: a DIAG extended message (command
// 0x79) after its command code; packed, little-endian:
//
//   offset  0      1      2      3            11     13          15            19          19 + 4A
//           type   A      -      time stamp   line   subsystem   subsystem     arguments   format text, NUL,
//                                (u64)        (u16)  id (u16)    mask (u32)    (A x u32)   file name, NUL
//
// Time-stamp type 1: the time stamp is a DateTime tick count; any other
// value: a DIAG time stamp. Bits 0-5 of the subsystem mask give the level.
//
// The view owns nothing. Every operation that reads past the 19-byte fixed
// part takes end, one past the message's last byte, and reads nothing at or
// beyond it; positions past the fixed part are compared as offsets, so no
// pointer beyond end is ever formed.
#pragma once

#include "Diag/Log/TimeStamp.h"
#include "Lang/String.h"
#include "Shared/ByteOrder.h"
#include "System/Time/DateTime.h"

namespace Diag {

struct ExtendedMessageResponseRecord
{
    static constexpr unsigned long long FIXED_SIZE = 19;
    static constexpr unsigned long long ARGUMENT_SIZE = 4;
    static constexpr unsigned char TICKS_TYPE = 1;
    static constexpr unsigned char DIAG_TYPE = 0;
    static constexpr unsigned LEVEL_COUNT = 6;
    static constexpr unsigned long long HASH_SEED = 177573; // 33 x 5381, the djb2 seed

    unsigned char timeStampType;
    unsigned char argumentCount;
    unsigned char reserved;
    unsigned char timeStamp[8];
    unsigned char lineNumber[2];
    unsigned char subsystemId[2];
    unsigned char subsystemMask[4];

    unsigned short getLineNumber() const { return GetLE16(lineNumber); }
    unsigned getSubsystemMask() const { return GetLE32(subsystemMask); }

    // The index of the lowest set bit among bits 0-5 of the mask, 0 when none is set.
    unsigned getLevel() const;

    // Type 1: the tick count as a mode-2 DIAG time stamp (a count with bit
    // 63 set throws Lang::OutOfRangeException); otherwise the raw value.
    Log::TimeStamp getTimeStamp() const;
    void setTimeStamp(System::Time::DateTime const& time);
    void setTimeStamp(Log::TimeStamp const& stamp);

    // The format text, up to its NUL or end. A format start past end (the
    // arguments do not fit) throws Lang::Exception "Invalid pointer range",
    // as do the operations below.
    Lang::String getFormatString(unsigned char const* end) const;
    // The first byte of the file name, one past the format's NUL; null when
    // the format has no NUL before end (the name would start past end).
    unsigned char const* getFileNamePtr(unsigned char const* end) const;
    // The file name, up to its NUL or end; empty when it starts at end. A
    // format without its NUL throws "Invalid pointer range".
    Lang::String getFileName(unsigned char const* end) const;
    // The message text: the format with the arguments, each as a signed
    // 32-bit Int32 Atom, through printf over Atoms. A format holding "%s",
    // "%S" or "%n" is returned unchanged (the arguments are numbers), as is
    // the format when the text comes out empty.
    Lang::String getOutputString(unsigned char const* end) const;
    // 177573, then h = (h + c) x 33 for each byte of the file name (none when
    // there is no file name), plus the line number; modulo 2^64.
    unsigned long long getHashValue(unsigned char const* end) const;

private:
    unsigned char const* bytes() const { return &timeStampType; }
    // The format's start; throws when it lies past end.
    unsigned char const* formatStart(unsigned char const* end, char const* function) const;
    // The file name's start, null when the format has no NUL before end.
    unsigned char const* fileNameStart(unsigned char const* end, char const* function) const;
};

static_assert(sizeof(ExtendedMessageResponseRecord) == ExtendedMessageResponseRecord::FIXED_SIZE &&
                  alignof(ExtendedMessageResponseRecord) == 1,
              "the record is packed");

} // namespace Diag
