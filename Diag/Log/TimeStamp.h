// Diag::Log::TimeStamp: the 64-bit DIAG time stamp, stored little-endian
// wherever it is written (byte 4 of every log record, inside events and
// extended messages).
//
//   bits 63 .. 16   units of 1.25 ms (12,500 ticks of 100 ns) since
//                   1980-01-06 00:00 UTC
//   bits 15 .. 0    a sub-count within the unit, read by the mode:
//
//   mode  sub-count field             resolution
//   0     bits 0 to 15                1/49,152 of a unit
//   1     bits 10 to 15, 0 to 9 zero  1/40 of a unit (31.25 us)
//   2     bits 10 to 15, 0 to 9 zero  1/32,768 of a second, at most 40 counted
//
// Any mode value other than 0 and 1 acts as 2. Encoding (fromDateTime)
// rounds the sub-count up and decoding (toDateTime) truncates, so the two
// are not exact inverses: mode 2 encodes a remainder above 12,207 ticks as
// 41 and decodes anything above 40 as 40. A date before the epoch is not
// counted from the epoch but from 1601-01-01, so the zero date gives 0.
//
// The same 64 bits also serve as a frame-timing value (slot, action time,
// connection frame number).
#pragma once

#include "Lang/Enumeration.h"
#include "System/Time/DateTime.h"

namespace Diag::Log {

struct ModeEnumerationTraits
{
    enum Enum : unsigned char {
        Mode0 = 0,
        Mode1 = 1,
        Mode2 = 2,
    };
};

typedef Lang::Enumeration<ModeEnumerationTraits> Mode;

class TimeStamp
{
public:
    // 1980-01-06 00:00 UTC as a DateTime tick count (0x1A8EB8DB5E64000).
    static constexpr unsigned long long EPOCH_TICKS = 119604384000000000ull;
    // One unit of the upper 48 bits: 1.25 ms.
    static constexpr unsigned long long TICKS_PER_UNIT = 12500;
    static constexpr unsigned UNIT_SHIFT = 16;
    static constexpr unsigned long long SUB_COUNT_MASK = (1ull << UNIT_SHIFT) - 1;

    // Mode 0: the whole low 16 bits count 1/49,152 of a unit.
    static constexpr unsigned long long MODE0_SUBS_PER_UNIT = 49152;
    // Modes 1 and 2: a 6-bit sub-count in bits 10 to 15.
    static constexpr unsigned SUB_FIELD_SHIFT = 10;
    static constexpr unsigned long long SUB_FIELD_MASK = 63;
    // Mode 1: 1/40 of a unit.
    static constexpr unsigned long long MODE1_SUBS_PER_UNIT = 40;
    // Mode 2: 1/32,768 of a second, at most 40 of them read back.
    static constexpr unsigned long long MODE2_SUBS_PER_SECOND = 32768;
    static constexpr unsigned long long MODE2_MAX_SUBS = 40;

    // Frame timing: the slot in bits 22 to 32, the action time in bits 22
    // to 27, the connection frame number in the low byte.
    static constexpr unsigned SLOT_SHIFT = 22;
    static constexpr unsigned long long SLOT_MASK = 0x7FF;
    static constexpr unsigned long long ACTION_TIME_MASK = 63;
    static constexpr unsigned long long CFN_MASK = 0xFF;

    // The raw value 0.
    TimeStamp() : m_value(0) {}
    // Wraps the raw value unchanged.
    explicit TimeStamp(unsigned long long value) : m_value(value) {}

    static TimeStamp fromDateTime(System::Time::DateTime const& time, Mode const& mode);
    // The tick count never comes out negative: the largest value decodes to
    // about 3.6e18 ticks.
    System::Time::DateTime toDateTime(Mode const& mode) const;

    unsigned long long getValue() const { return m_value; }

    unsigned long long getSlot() const { return (m_value >> SLOT_SHIFT) & SLOT_MASK; }
    unsigned long long getActionTime() const { return (m_value >> SLOT_SHIFT) & ACTION_TIME_MASK; }
    unsigned char getCfn() const { return static_cast<unsigned char>(m_value & CFN_MASK); }
    // Replaces the low byte, keeping the other 56 bits.
    void setCfn(unsigned char cfn) { m_value = (m_value & ~CFN_MASK) | cfn; }

    friend bool operator==(TimeStamp const& a, TimeStamp const& b) = default;

private:
    unsigned long long m_value;
};

// Stored as its eight bytes, in files and in the file-backed cache.
static_assert(sizeof(TimeStamp) == 8, "a time stamp is its 64-bit value");

} // namespace Diag::Log
