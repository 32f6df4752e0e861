// A byte range too short for the record cast onto it (Lang/BufferCast.h
// composes the message).
#pragma once

#include "Lang/Exception.h"

namespace Lang {

class InsufficientBufferException : public Exception
{
public:
    explicit InsufficientBufferException(String const& message);

    ~InsufficientBufferException() override;
};

} // namespace Lang
