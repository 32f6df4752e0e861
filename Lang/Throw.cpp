/*
 * Builds the location text of a throw by appending its pieces to a fixed buffer, cutting what does
 * not fit, and traces that text followed by the caller's message.
 */
#include "Lang/Throw.h"

#include <charconv>
#include <cstring>

#include "Lang/Trace.h"

namespace Lang::Private {

namespace {

// Appends what fits of text to the buffer, always leaving its last byte NUL.
void appendBounded(char (&buffer)[kLocationSize], unsigned long long& used, char const* text, unsigned long long length)
{
    // The subtraction cannot wrap, because used never passes kLocationSize - 1: at 510 one byte of
    // room is left, at 511 none, and later pieces copy nothing.
    unsigned long long const room = kLocationSize - 1 - used;
    unsigned long long const n = length < room ? length : room;
    std::memcpy(buffer + used, text, n);
    used += n;
}

void appendBounded(char (&buffer)[kLocationSize], unsigned long long& used, char const* text)
{
    appendBounded(buffer, used, text, std::strlen(text));
}

} // namespace

char const* buildLocation(char (&buffer)[kLocationSize], char const* source, int line, char const* function)
{
    // The appends write no terminator of their own; the text ends at the first byte left zero
    // here.
    std::memset(buffer, 0, kLocationSize);
    char digits[16];
    char const* const digitsEnd = std::to_chars(digits, digits + sizeof digits, line).ptr;
    unsigned long long used = 0;
    appendBounded(buffer, used, source);
    appendBounded(buffer, used, "(");
    appendBounded(buffer, used, digits, static_cast<unsigned long long>(digitsEnd - digits));
    appendBounded(buffer, used, ") : ");
    appendBounded(buffer, used, function);
    return buffer;
}

void traceThrow(char (&buffer)[kLocationSize], char const* source, int line, char const* function, char const* text)
{
    buildLocation(buffer, source, line, function);
    Trace const trace(buffer);
    buildLocation(buffer, source, line, function);
    trace("%s%s", buffer, text);
}

} // namespace Lang::Private
