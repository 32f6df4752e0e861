/*
 * Builds numeric text in an inline array and moves it to a heap block once it outgrows that.
 * Appends and digits reserve their room through extend, which calls grow when space is short. A
 * growth invalidates pointers into the text.
 */
#include "Xtl/NumberText.h"

#include <cstring>
#include <new>

namespace Xtl {
namespace Private {

void NumberText::grow(std::size_t needed)
{
    std::size_t capacity = mCapacity;
    while (capacity < needed) {
        if (capacity > static_cast<std::size_t>(-1) / 2)
            throw std::bad_alloc();
        capacity *= 2;
    }
    std::unique_ptr<char[]> heap(new char[capacity]);
    // Must precede the move below, which frees the old heap block that mData may point into.
    std::memcpy(heap.get(), mData, mSize);
    mHeap = std::move(heap);
    mData = mHeap.get();
    mCapacity = capacity;
}

char* NumberText::extend(std::size_t n)
{
    if (mCapacity - mSize < n) {
        if (n > static_cast<std::size_t>(-1) - mSize)
            throw std::bad_alloc();
        grow(mSize + n);
    }
    char* at = mData + mSize;
    mSize += n;
    return at;
}

void NumberText::append(char const* s, std::size_t n)
{
    std::memcpy(extend(n), s, n);
}

void NumberText::append(std::size_t n, char c)
{
    std::memset(extend(n), c, n);
}

void NumberText::appendUnsigned(unsigned long long value, unsigned base, bool upper, unsigned long long minDigits)
{
    // Produced least significant first: 22 digits hold a 64-bit value in octal.
    char digits[22];
    char const* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::size_t n = 0;
    // Runs once even for zero, giving "0"; 0x1f in base 16 with minDigits 4 gets two zeros, then
    // its two digits in reading order.
    do {
        digits[n++] = set[value % base];
        value /= base;
    } while (value != 0);
    if (minDigits > n)
        append(static_cast<std::size_t>(minDigits - n), '0');
    char* out = extend(n);
    while (n > 0)
        *out++ = digits[--n];
}

} // namespace Private
} // namespace Xtl
