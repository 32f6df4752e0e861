// The library's log lines are dropped while a target runs: rejected inputs
// log a line each, and millions of them would only slow the run.
#pragma once

#include "Shared/Log.h"

namespace fuzz {

inline void QuietLog()
{
    static const tLogSink previous = SetLogSink([](int, const char*, const char*) {});
    (void)previous;
}

} // namespace fuzz
