// A trace: a prefix and call operators that format a text and hand it to
// the debugger's output, which discards it. Throw sites trace every throw
// through one; nothing in the system produces trace output.
#pragma once

#include "Lang/String.h"

namespace Lang {

class Trace
{
public:
    explicit Trace(char const* prefix);
    // UTF-16 and UTF-32 prefixes are converted to UTF-8; malformed UTF-16
    // or a value beyond U+10FFFF throws the string layer's exception.
    explicit Trace(unsigned short const* prefix);
    explicit Trace(wchar_t const* prefix);

    // printf-style, by Xtl::formatv of the format's width.
    void operator()(char const* format, ...) const;
    void operator()(unsigned short const* format, ...) const;
    void operator()(wchar_t const* format, ...) const;

    // A ready text, passed on unchanged.
    void operator()(String const& text) const;
    void operator()(StringUtf16 const& text) const;
    void operator()(StringUtf32 const& text) const;

private:
    String m_prefix;
};

} // namespace Lang
