// The text of one numeric conversion while it is being built: a sign part
// (sign character, "0x" prefix) followed by the body (digits, point,
// exponent). Numeric texts are ASCII, so they are kept as bytes and widened
// when they are copied into a text of 16- or 32-bit units.
#pragma once

#include <cstddef>
#include <memory>

namespace Xtl {
namespace Private {

class NumberText
{
public:
    NumberText() = default;
    NumberText(NumberText const&) = delete;
    NumberText& operator=(NumberText const&) = delete;

    char const* data() const { return mData; }
    std::size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    char back() const { return mData[mSize - 1]; }

    void clear() { mSize = 0; }
    // Drops the units from position n on.
    void truncate(std::size_t n) { mSize = n; }

    void push(char c)
    {
        if (mSize == mCapacity)
            grow(mSize + 1);
        mData[mSize++] = c;
    }

    void append(char const* s, std::size_t n);
    void append(std::size_t n, char c);
    // Makes room for n more units at the end and returns where they start.
    char* extend(std::size_t n);

    // The value in the given base (8, 10 or 16), with leading zeros up to
    // minDigits digits.
    void appendUnsigned(unsigned long long value, unsigned base, bool upper, unsigned long long minDigits);

private:
    void grow(std::size_t needed);

    // Every integer text and most floating-point texts fit without a heap block.
    static constexpr std::size_t kInitialCapacity = 50;

    char mInline[kInitialCapacity];
    std::unique_ptr<char[]> mHeap;
    char* mData = mInline;
    std::size_t mSize = 0;
    std::size_t mCapacity = kInitialCapacity;
};

// The sign character of a signed conversion, or 0 for none. A zero value
// never gets '+'; the space flag still gives it ' '.
inline char signCharacter(bool negative, bool zero, bool plus, bool space)
{
    if (negative)
        return '-';
    if (plus && !zero)
        return '+';
    return space ? ' ' : 0;
}

} // namespace Private
} // namespace Xtl
