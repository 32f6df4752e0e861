#include "Lang/Debugger.h"

#include <sstream>
#include <string>

namespace Lang {

namespace {

// One text of a wide report as UTF-8; a null text stays null, so that the
// report ends at it as it does for an 8-bit one.
template <class Unit>
struct NarrowText
{
    explicit NarrowText(Unit const* text) : isNull(text == nullptr)
    {
        if (!isNull)
            utf8 = String(text);
    }
    char const* get() const { return isNull ? nullptr : utf8.c_str(); }

    bool isNull;
    String utf8;
};

template <class Unit>
void wideAssertion(Debugger const& debugger, Unit const* expression, Unit const* file, int line, Unit const* function)
{
    try {
        NarrowText<Unit> const e(expression);
        NarrowText<Unit> const f(file);
        NarrowText<Unit> const n(function);
        debugger.assertion(e.get(), f.get(), line, n.get());
    } catch (...) {
        // A text that does not convert drops the report, like any failure
        // while composing it.
    }
}

// One text of a report. Written, a null one puts the stream into its
// failed state, so that nothing after it is written (libstdc++ does so for
// a null char pointer itself; libc++ would read through it).
struct ReportText
{
    char const* text;
};

std::ostream& operator<<(std::ostream& stream, ReportText text)
{
    if (text.text == nullptr)
        stream.setstate(std::ios_base::badbit);
    else
        stream << text.text;
    return stream;
}

} // namespace

Debugger::Debugger() : m_ignoreAssertions(false) {}

Debugger& Debugger::getInstance()
{
    static Debugger instance;
    return instance;
}

void Debugger::setIgnoreAssertions(bool ignore)
{
    m_ignoreAssertions = ignore;
}

void Debugger::breakPoint() const
{
#if defined(__aarch64__)
    __asm__ volatile("brk #1");
#elif defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("int3");
#else
    __builtin_trap();
#endif
}

void Debugger::assertion(char const* expression, char const* file, int line, char const* function) const
{
    try {
        // A null text puts the stream into its failed state: nothing after
        // it is written.
        std::ostringstream report;
        report << "Expression:  " << '\n';
        report << "   " << ReportText{expression} << '\n';
        report << '\n';
        report << "Location:\t\t" << '\n';
        report << "   File:\t\t" << ReportText{file} << '\n';
        report << "   Line:\t\t" << line << '\n';
        report << "   Function:\t" << ReportText{function} << '\n';
        report << '\n';
        if (m_ignoreAssertions)
            output(String(report.str()));
    } catch (...) {
        // An assertion report never stops the caller.
    }
}

void Debugger::assertion(String const& expression, String const& file, int line, String const& function) const
{
    assertion(expression.c_str(), file.c_str(), line, function.c_str());
}

void Debugger::assertion(unsigned short const* expression, unsigned short const* file, int line,
                         unsigned short const* function) const
{
    wideAssertion(*this, expression, file, line, function);
}

void Debugger::assertion(wchar_t const* expression, wchar_t const* file, int line, wchar_t const* function) const
{
    wideAssertion(*this, expression, file, line, function);
}

void Debugger::output(String const&) const {}

void Debugger::output(StringUtf16 const&) const {}

void Debugger::output(StringUtf32 const&) const {}

void Debugger::output(char const*) const {}

void Debugger::output(unsigned short const*) const {}

void Debugger::output(wchar_t const*) const {}

} // namespace Lang
