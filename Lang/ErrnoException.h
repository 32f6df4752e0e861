// A failed C library call: "<text>: <description of the errno value>".
// Only the text holds the number; the exception stores no errno.
#pragma once

#include <cerrno>

#include "Lang/Exception.h"

namespace Lang {

class ErrnoException : public Exception
{
public:
    // Throw sites capture errno right after the failing call and pass it:
    // read later, work done in between may have changed it.
    ErrnoException(String const& text, int error = errno);

    ~ErrnoException() override;
};

} // namespace Lang
