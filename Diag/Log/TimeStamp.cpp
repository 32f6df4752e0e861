#include "Diag/Log/TimeStamp.h"

#include "System/Time/Span.h"

namespace Diag::Log {

namespace {

constexpr unsigned long long kTicksPerSecond = static_cast<unsigned long long>(System::Time::Span::TICKS_PER_SECOND);

} // namespace

TimeStamp TimeStamp::fromDateTime(System::Time::DateTime const& time, Mode const& mode)
{
    // Count from the epoch, or from 1601 for a date before it. The
    // arithmetic is unsigned throughout, so no tick count overflows.
    unsigned long long t = static_cast<unsigned long long>(time.toTimeSpan().toTicks());
    if (t >= EPOCH_TICKS)
        t -= EPOCH_TICKS;
    // Whole units and the ticks left over (0 to 12,499).
    unsigned long long const units = t / TICKS_PER_UNIT;
    unsigned long long const rem = t - units * TICKS_PER_UNIT;
    // The sub-count by mode, rounded up.
    switch (static_cast<Mode::Enum>(mode)) {
    case Mode::Mode0: {
        unsigned long long const sub = (rem * MODE0_SUBS_PER_UNIT + TICKS_PER_UNIT - 1) / TICKS_PER_UNIT;
        return TimeStamp((units << UNIT_SHIFT) + sub);
    }
    case Mode::Mode1: {
        unsigned long long const sub = (rem * MODE1_SUBS_PER_UNIT + TICKS_PER_UNIT - 1) / TICKS_PER_UNIT;
        return TimeStamp((units << UNIT_SHIFT) | ((sub << SUB_FIELD_SHIFT) & SUB_COUNT_MASK));
    }
    default: {
        unsigned long long const sub =
            ((rem * MODE2_SUBS_PER_SECOND + kTicksPerSecond - 1) / kTicksPerSecond) & SUB_FIELD_MASK;
        return TimeStamp((units << UNIT_SHIFT) | (sub << SUB_FIELD_SHIFT));
    }
    }
}

System::Time::DateTime TimeStamp::toDateTime(Mode const& mode) const
{
    // The ticks within the unit, truncated.
    unsigned long long within = 0;
    switch (static_cast<Mode::Enum>(mode)) {
    case Mode::Mode0:
        within = (m_value & SUB_COUNT_MASK) * TICKS_PER_UNIT / MODE0_SUBS_PER_UNIT;
        break;
    case Mode::Mode1:
        within = ((m_value >> SUB_FIELD_SHIFT) & SUB_FIELD_MASK) * TICKS_PER_UNIT / MODE1_SUBS_PER_UNIT;
        break;
    default: {
        unsigned long long sub = (m_value >> SUB_FIELD_SHIFT) & SUB_FIELD_MASK;
        if (sub > MODE2_MAX_SUBS)
            sub = MODE2_MAX_SUBS;
        within = sub * kTicksPerSecond / MODE2_SUBS_PER_SECOND;
        break;
    }
    }
    // The whole units and the epoch on top.
    unsigned long long const ticks = within + (m_value >> UNIT_SHIFT) * TICKS_PER_UNIT + EPOCH_TICKS;
    // As a DateTime.
    return System::Time::DateTime::fromTicks(static_cast<long long>(ticks));
}

} // namespace Diag::Log
