// A GPS position fix in its two forms.
//
// Diag::GpsCommand: the 56-byte payload of a GPS command (code 0xFE);
// values little-endian, doubles as their IEEE-754 bits:
//
//   offset  0      8      16     24     32     40              48     52
//           lat    long   alt    head   speed  time hhmmss.sss aux 2  aux 1
//           f64    f64    f64    f64    f64    f64             u32    u32
//
// Diag::Log::GpsRecord: the 43-byte payload of a GPS log record (log code
// 0x1FEE, record length 55), fixed-width Windows-1252 text fields:
//
//   offset  0        10       19       27       35     38     41     42
//           time     long     lat      alt      head   speed  aux 1  aux 2
//           10       9        8        8        3      3      1      1
//
//   time   seconds since midnight, "%6d", the point and three decimals
//   long   "%+010.5f" without its point      lat  "%+09.5f" without its point
//   alt    "%+08f" cut to 8                  head "%03.0f"
//   speed  "%03.0f" of speed x 1.15078 (knots to statute miles per hour)
//
// The texts are made by Xtl::format: a zero value gets no '+' (0 is
// "0000.00000" as a longitude) and a value halfway between two last digits
// rounds up ("%03.0f" of 0.5 is "001").
//
// The conversion keeps five decimals of latitude and longitude, whole units
// of heading and speed, eight characters of altitude and the low bytes of
// the auxiliary values. Times outside 0 to 999999.999 have no defined text:
// the steps still run, with every integer step clamped or computed
// unsigned, so no value of a command makes toLogPacket fail.
#pragma once

#include <vector>

#include "Diag/Log/Record.h"
#include "Lang/Platform/Windows1252.h"
#include "Lang/Varchar.h"

namespace Diag {

namespace Log {

struct GpsRecord
{
    static constexpr unsigned long long SIZE = 43;
    static constexpr unsigned long long RECORD_LENGTH = Record::HEADER_SIZE + SIZE;

    Lang::Varchar<10, Lang::Platform::Windows1252> time;
    Lang::Varchar<9, Lang::Platform::Windows1252> longitude;
    Lang::Varchar<8, Lang::Platform::Windows1252> latitude;
    Lang::Varchar<8, Lang::Platform::Windows1252> altitude;
    Lang::Varchar<3, Lang::Platform::Windows1252> heading;
    Lang::Varchar<3, Lang::Platform::Windows1252> speed;
    unsigned char firstAuxiliary;
    unsigned char secondAuxiliary;
};

static_assert(sizeof(GpsRecord) == GpsRecord::SIZE && alignof(GpsRecord) == 1, "the record is packed");

} // namespace Log

struct GpsCommand
{
    static constexpr unsigned long long SIZE = 56;
    // Knots to statute miles per hour.
    static constexpr double SPEED_FACTOR = 1.15078;

    unsigned char latitude[8];
    unsigned char longitude[8];
    unsigned char altitude[8];
    unsigned char heading[8];
    unsigned char speed[8];
    unsigned char time[8];
    unsigned char secondAuxiliary[4];
    unsigned char firstAuxiliary[4];

    // out becomes the 55-byte GPS log record; its time stamp is left to
    // the caller. Never fails.
    void toLogPacket(std::vector<unsigned char>& out) const;

    // out becomes the 56-byte command payload of the record, whose payload
    // is at record + 12 or given separately. A payload shorter than 43 bytes
    // throws Lang::InsufficientBufferException; a latitude text of fewer than
    // three characters or a longitude text of fewer than four throws
    // std::out_of_range.
    static void fromLogPacket(Log::Record const* record, std::vector<unsigned char>& out);
    static void fromLogPacket(Log::Record const* record, unsigned char const* payload,
                              std::vector<unsigned char>& out);
};

static_assert(sizeof(GpsCommand) == GpsCommand::SIZE && alignof(GpsCommand) == 1, "the record is packed");

} // namespace Diag
