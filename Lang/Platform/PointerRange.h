// The range check made before any code unit is read from or written to a
// [begin, end) range of the platform strings' encodings.
#pragma once

#include <typeinfo>

namespace Lang::Platform {

// Throws std::range_error "Invalid pointer range passed to <function>:
// type=<T>, required=<n>, available=<end - begin>".
[[noreturn]] void throwPointerRangeError(char const* function, char const* typeName,
                                         unsigned long long required, long long available);

// Returns when [begin, end) holds at least `required` elements of T;
// otherwise (also for a reversed range) throws std::range_error.
template <class T>
inline void checkPointerRange(T const* begin, T const* end, unsigned long long required, char const* function)
{
    if (begin <= end && static_cast<unsigned long long>(end - begin) >= required)
        return;
    throwPointerRangeError(function, typeid(T).name(), required, static_cast<long long>(end - begin));
}

} // namespace Lang::Platform
