// Diag::Log::TimeStampCache: the log-file facade's time stamps, one entry
// per packet, 0 meaning not cached yet. It has the operations of the
// framework's file-backed vector (size, resize, get, set, with the same
// range error "n (<n>) out of range" for an entry past the size), so the
// facade takes either; this one keeps its entries in memory, 8 bytes a
// packet. The facade serialises every call.
#pragma once

#include <vector>

#include "Diag/Log/TimeStamp.h"

namespace Diag::Log {

class TimeStampCache
{
public:
    unsigned long long size() const { return m_entries.size(); }

    // New entries are 0.
    void resize(unsigned long long n) { m_entries.resize(n); }

    TimeStamp get(unsigned long long n) const
    {
        if (n >= m_entries.size())
            throwOutOfRange(n, "get");
        return m_entries[n];
    }

    TimeStampCache& set(unsigned long long n, TimeStamp const& value)
    {
        if (n >= m_entries.size())
            throwOutOfRange(n, "set");
        m_entries[n] = value;
        return *this;
    }

private:
    [[noreturn]] static void throwOutOfRange(unsigned long long n, char const* function);

    std::vector<TimeStamp> m_entries;
};

} // namespace Diag::Log
