// A null pointer or a missing object.
#pragma once

#include <typeinfo>

#include "Lang/Exception.h"

namespace Lang {

class NullPointerException : public Exception
{
public:
    // "NULL <mangled name of type> pointer": the pointee type for an owning
    // pointer, the pointer type for a checked one.
    NullPointerException(std::type_info const& type, String const& location = defaultLocation());

    NullPointerException(String const& message, String const& location = defaultLocation());

    ~NullPointerException() override;
};

} // namespace Lang
