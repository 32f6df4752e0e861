/*
 * Hands the message to Exception and leaves the location at its default.
 */
#include "Lang/InsufficientBufferException.h"

namespace Lang {

InsufficientBufferException::InsufficientBufferException(String const& message) : Exception(message) {}

InsufficientBufferException::~InsufficientBufferException() = default;

} // namespace Lang
