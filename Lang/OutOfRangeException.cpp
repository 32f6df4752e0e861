/*
 * Holds only the destructor; the constructors are templates in the header.
 */
#include "Lang/OutOfRangeException.h"

namespace Lang {

OutOfRangeException::~OutOfRangeException() = default;

} // namespace Lang
