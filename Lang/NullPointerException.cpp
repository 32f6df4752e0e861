/*
 * Builds the message from the implementation's name for the type, or takes a finished text;
 * Exception stores it with the location.
 */
#include "Lang/NullPointerException.h"

namespace Lang {

NullPointerException::NullPointerException(std::type_info const& type, String const& location)
    : Exception("NULL " + String(type.name()) + " pointer", location)
{
}

NullPointerException::NullPointerException(String const& message, String const& location) : Exception(message, location)
{
}

NullPointerException::~NullPointerException() = default;

} // namespace Lang
