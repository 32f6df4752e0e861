#include "Lang/Trace.h"

#include <cstdarg>

#include "Lang/Debugger.h"
#include "Xtl/Format.h"

namespace Lang {

namespace {

// Formats by the format of its width and hands the text to the debugger;
// the list is ended by the caller.
template <class C>
void traceFormatted(C const* format, std::va_list args)
{
    Debugger::getInstance().output(Xtl::formatv(format, args));
}

} // namespace

Trace::Trace(char const* prefix) : m_prefix(prefix) {}

Trace::Trace(unsigned short const* prefix) : m_prefix(prefix) {}

Trace::Trace(wchar_t const* prefix) : m_prefix(prefix) {}

// The argument list is ended on every path, a failing format included.
#define LANG_TRACE_FORMATTED(format)   \
    std::va_list args;                 \
    va_start(args, format);            \
    try {                              \
        traceFormatted(format, args);  \
    } catch (...) {                    \
        va_end(args);                  \
        throw;                         \
    }                                  \
    va_end(args)

void Trace::operator()(char const* format, ...) const
{
    LANG_TRACE_FORMATTED(format);
}

void Trace::operator()(unsigned short const* format, ...) const
{
    LANG_TRACE_FORMATTED(format);
}

void Trace::operator()(wchar_t const* format, ...) const
{
    LANG_TRACE_FORMATTED(format);
}

#undef LANG_TRACE_FORMATTED

void Trace::operator()(String const& text) const
{
    Debugger::getInstance().output(text);
}

void Trace::operator()(StringUtf16 const& text) const
{
    Debugger::getInstance().output(text);
}

void Trace::operator()(StringUtf32 const& text) const
{
    Debugger::getInstance().output(text);
}

} // namespace Lang
