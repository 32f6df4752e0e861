// The throw convention of the exception family. A throw of the exception
// expression X at line L of source S inside function N:
//   1. builds the location text "S(L) : N" in the source file's location
//      buffer (512 bytes: at most 511 characters and a NUL);
//   2. traces "<location>: Throwing X\r\n" through Lang::Trace (the sink
//      writes nothing);
//   3. constructs X with its default location;
//   4. builds the location text again, sets it as X's location through
//      Lang::Private::throwHelper and throws a copy of X.
// S and L are given to the macro explicitly: never the build machine's path.
// L is the fixed line number that the location text carries, a constant of
// the source (kClosedLine and the like): a frozen value of the output, not
// the line the throw stands on, and never to be updated to it when the
// source moves.
//
//   LANG_THROW("Lang/Example", 42, Lang::Exception("no data"));
//
// A throw site inside a header (an inline function or a template) calls an
// out-of-line function of the header's source file that throws, so that each
// location buffer belongs to exactly one source file.
#pragma once

#include "Lang/Exception.h"

namespace Lang::Private {

// 511 characters of location text and the terminating NUL.
constexpr unsigned long long kLocationSize = 512;

// Zero-fills the buffer and writes "<source>(<line>) : <function>" into it,
// cut to its first 511 characters; returns the buffer.
char const* buildLocation(char (&buffer)[kLocationSize], char const* source, int line, char const* function);

// Steps 1 and 2: the location text, then the trace of the throw, whose text
// is the location followed by `text` (": Throwing X\r\n").
void traceThrow(char (&buffer)[kLocationSize], char const* source, int line, char const* function, char const* text);

// Sets the location of the exception, which is passed as const but is the
// thrower's own temporary, and returns it.
template <class E>
E const& throwHelper(E const& exception, char const* location)
{
    const_cast<E&>(exception).where(String(location));
    return exception;
}

namespace {

// The location buffer of the source file that includes this header. It is
// per thread, so two threads throwing from one source file never mix texts.
[[maybe_unused]] thread_local char locationBuffer[kLocationSize];

} // namespace
} // namespace Lang::Private

// The expression is the exception to throw, built only after the trace.
#define LANG_THROW_IN(source, line, function, ...)                                                             \
    do {                                                                                                       \
        ::Lang::Private::traceThrow(::Lang::Private::locationBuffer, (source), (line), (function),             \
                                    ": Throwing " #__VA_ARGS__ "\r\n");                                        \
        auto const& langThrown = (__VA_ARGS__);                                                                \
        ::Lang::Private::buildLocation(::Lang::Private::locationBuffer, (source), (line), (function));         \
        throw ::Lang::Private::throwHelper(langThrown, ::Lang::Private::locationBuffer);                       \
    } while (false)

// The same inside the enclosing function, named as the compiler names it
// (a constructor by its class name).
#define LANG_THROW(source, line, ...) LANG_THROW_IN(source, line, __func__, __VA_ARGS__)
