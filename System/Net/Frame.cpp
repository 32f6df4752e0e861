/*
 * Grows a frame's byte buffer when it is short and copies new bytes in behind the old ones.
 */
#include "System/Net/Frame.h"

#include <cstring>
#include <limits>

namespace System::Net {

void Frame::appendBytes(Buffer& buffer, unsigned char const* data, unsigned long long n)
{
    // With nothing to add the storage is left alone, and data may be null.
    if (n == 0)
        return;
    unsigned long long const size = buffer.size();
    // A size past every address makes the reservation fail as a failed
    // allocation does.
    unsigned long long const needed =
        n > std::numeric_limits<unsigned long long>::max() - size ? std::numeric_limits<unsigned long long>::max() : size + n;
    if (buffer.capacity() < needed) {
        unsigned long long capacity = buffer.capacity();
        if (capacity == 0) {
            capacity = n;
        } else {
            // Doubling spares repeated small appends a reallocation each: capacity 16 with 50
            // needed goes to 32, then 64.
            while (capacity < needed)
                capacity = capacity > std::numeric_limits<unsigned long long>::max() / 2 ? needed : capacity * 2;
        }
        buffer.reserve(capacity);
    }
    buffer.resize(needed);
    std::memcpy(buffer.data() + size, data, n);
}

} // namespace System::Net
