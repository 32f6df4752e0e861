// The process-wide debugger hook: the sink of every trace and assertion
// report (it writes nothing), an ignore-assertions flag and a breakpoint
// trap. Nothing in the system asserts or breaks; both are exported.
#pragma once

#include "Lang/String.h"

namespace Lang {

class Debugger
{
public:
    Debugger();

    // Made on first use.
    static Debugger& getInstance();

    void setIgnoreAssertions(bool ignore);

    // The processor's breakpoint instruction: without a debugger attached
    // the process receives SIGTRAP.
    void breakPoint() const;

    // Composes the assertion report; with the flag set passes it to
    // output(), otherwise drops it. Returns normally in every case: an
    // exception while composing is dropped. A null text ends the report
    // where it stands.
    void assertion(char const* expression, char const* file, int line, char const* function) const;
    void assertion(String const& expression, String const& file, int line, String const& function) const;
    // The texts converted to UTF-8 inside the same 8-bit report.
    void assertion(unsigned short const* expression, unsigned short const* file, int line,
                   unsigned short const* function) const;
    void assertion(wchar_t const* expression, wchar_t const* file, int line, wchar_t const* function) const;

    // The sink: each returns at once.
    void output(String const& text) const;
    void output(StringUtf16 const& text) const;
    void output(StringUtf32 const& text) const;
    void output(char const* text) const;
    void output(unsigned short const* text) const;
    void output(wchar_t const* text) const;

private:
    bool m_ignoreAssertions;
};

} // namespace Lang
