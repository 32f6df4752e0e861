// App::ProgressReporter: how long scans report their progress. The library
// calls it and never implements it; the application that loads the library
// does. Users receive it as Mem::CheckedPointer<App::ProgressReporter> and a
// null pointer means no progress is reported.
//
//   setRange     the work spans lower to upper (callers pass lower 0)
//   setText      the text to show (callers pass "Reading...%p%")
//   start        reporting begins, after setRange and setText
//   setPosition  the work done so far, in units of the range
//   advance      the work done grows by step
//   finish       reporting ends
#pragma once

#include "Lang/String.h"

namespace App {

class ProgressReporter
{
public:
    virtual void setRange(unsigned long long lower, unsigned long long upper) = 0;
    virtual void setText(Lang::String const& text) = 0;
    virtual void start() = 0;
    virtual void setPosition(unsigned long long position) = 0;
    virtual void advance(unsigned long long step) = 0;
    virtual void finish() = 0;

    virtual ~ProgressReporter() = default;
};

} // namespace App
