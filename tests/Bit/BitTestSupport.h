// Helpers of the bit tests: the bytes of a view as text.
#pragma once

#include <string>

#include "Bit/Buffer.h"

// The bytes covering the view, from the byte that holds its first bit, as
// upper-case hexadecimal pairs separated by spaces.
inline std::string viewBytes(Bit::Buffer const& buffer)
{
    static char const digits[] = "0123456789ABCDEF";
    std::string text;
    unsigned int const bytes = (buffer.getOffset() + buffer.getLength() + 7) / 8;
    for (unsigned int i = 0; i < bytes; ++i) {
        if (i != 0)
            text += ' ';
        text += digits[buffer.getReadBits()[i] >> 4];
        text += digits[buffer.getReadBits()[i] & 0xF];
    }
    return text;
}
