// Diag::Log::DiagVersionRecord: the 149-byte payload of the DIAG version
// record (log code 0x1FFD, record length 161), which names the tool that
// wrote a log. Packed, numbers little-endian, texts fixed-width fields in
// Windows-1252 (cut to the field, a zero byte after a shorter text):
//
//   offset  0      2      4        11       27     51          69     73     77     79
//           major  minor  version  tool     zero   build date  time   zero   msec   zero
//           u16    u16    7        16       24     18          u32    4      u16    70
//
// time is the version time in seconds since 1970-01-01 00:00 UTC (low 32
// bits) and msec its millisecond; both are zero for the zero time. The
// build date is always "Oct 26 2017". Every byte not named is zero.
#pragma once

#include <cstddef>

#include "Diag/Log/Record.h"
#include "Lang/Platform/Windows1252.h"
#include "Lang/String.h"
#include "Lang/Varchar.h"
#include "System/Time/DateTime.h"

namespace Diag::Log {

struct DiagVersionRecord
{
    static constexpr unsigned long long SIZE = 149;
    static constexpr unsigned long long RECORD_LENGTH = Record::HEADER_SIZE + SIZE;
    static constexpr unsigned long long VERSION_SIZE = 7;
    static constexpr unsigned long long TOOL_NAME_SIZE = 16;
    static constexpr unsigned long long BUILD_DATE_SIZE = 18;
    // initialize leaves the version numbers to be written over and zeroes
    // the rest.
    static constexpr unsigned long long CLEARED_OFFSET = 4;

    unsigned char majorVersion[2];
    unsigned char minorVersion[2];
    Lang::Varchar<VERSION_SIZE, Lang::Platform::Windows1252> version;
    Lang::Varchar<TOOL_NAME_SIZE, Lang::Platform::Windows1252> toolName;
    unsigned char reserved1[24];
    Lang::Varchar<BUILD_DATE_SIZE, Lang::Platform::Windows1252> buildDate;
    unsigned char time[4];
    unsigned char reserved2[4];
    unsigned char millisecond[2];
    unsigned char reserved3[70];

    // Fills the record in place. A text that is empty leaves its field
    // zero; a text that is not UTF-8 (std::invalid_argument) or whose last
    // character reference does not fit its field (std::range_error) throws
    // from the field's assign.
    void initialize(unsigned short major, unsigned short minor, Lang::String const& versionText,
                    Lang::String const& tool, System::Time::DateTime const& versionTime);
};

static_assert(sizeof(DiagVersionRecord) == DiagVersionRecord::SIZE && alignof(DiagVersionRecord) == 1,
              "the record is packed");
static_assert(offsetof(DiagVersionRecord, version) == 4 && offsetof(DiagVersionRecord, toolName) == 11 &&
                  offsetof(DiagVersionRecord, reserved1) == 27 && offsetof(DiagVersionRecord, buildDate) == 51 &&
                  offsetof(DiagVersionRecord, time) == 69 && offsetof(DiagVersionRecord, reserved2) == 73 &&
                  offsetof(DiagVersionRecord, millisecond) == 77 && offsetof(DiagVersionRecord, reserved3) == 79,
              "the fields lie at their offsets");

} // namespace Diag::Log
