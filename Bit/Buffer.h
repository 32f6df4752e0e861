// Bit::Buffer is a value: a view (a bit offset and a bit length) on a shared
// Bit::SharedBuffer. Copies share the storage, so a change through one view
// is seen by all. Bit fields of any width are packed and unpacked at any
// position of the view, in the bit orders of Bit/BitFields.h, with the
// value 4 of the flags asking for sign extension of integer fields.
//
// The view's effective length L, with S the storage's length: S - offset
// for the open length (0xFFFFFFF), else min(length, S - offset); 0 when the
// offset lies at or past S. Positions count from the view's first bit; the
// position 0xFFFFFFFF stands for L (append) and the old width 0xFFFFFFF for
// the new width. Refusals are reported by false or a zero bit count; only
// fillBits throws.
//
// Growth and clearing of a field happen in the numbering of its order (bit
// 0 of the flags: 0 LSB stream, 1 MSB stream), so that an append keeps the
// bits before it in every order; a field in the MSB unit order is padded to
// whole units, which that order reads and writes whole.
#pragma once

#include <ostream>

#include "Bit/SharedBuffer.h"
#include "Lang/String.h"
#include "Lang/VoidPtr.h"

namespace Bit {

class Buffer
{
public:
    // The two forms of the text: binary digits, or hexadecimal byte pairs.
    enum Base : int {
        Hexadecimal = 0,
        Binary = 1,
    };

    static constexpr unsigned int kOpenLength = 0xFFFFFFF;
    static constexpr unsigned int kSameWidth = 0xFFFFFFF;
    static constexpr unsigned int kAppend = 0xFFFFFFFF;

    // A new, empty, owned storage; offset 0; open length.
    Buffer();
    // A new storage over the caller's memory from the bit position on,
    // holding bits bits; it can shrink and grow back to bits, never beyond.
    Buffer(Lang::VoidPtr const& memory, unsigned int bits, unsigned int bitPosition);

    // A buffer owning a copy of bits bits of memory from the bit position
    // on (the covering bytes copied whole); empty for 0 bits or a failed
    // allocation.
    static Buffer copy(Lang::const_VoidPtr const& memory, unsigned int bits, unsigned int bitPosition);

    void swap(Buffer& other);

    unsigned char* getBits() const;
    unsigned char const* getReadBits() const;
    // The bit within getBits()'s byte where the view begins.
    unsigned int getOffset() const;
    // The effective length L.
    unsigned int getLength() const;
    bool empty() const;
    bool isReadOnly() const;
    bool isResizeable() const;
    unsigned int getMaxLength() const;
    bool setOffset(unsigned int offset);
    bool setLength(unsigned int bits);
    bool resizeField(unsigned int position, unsigned int newWidth, unsigned int oldWidth);
    bool fillBits(unsigned int position, unsigned int count, bool value) const;
    // The storage the view is on.
    Rc::Pointer<SharedBuffer> const& getStorage() const { return mStorage; }

    // The bits from the position on, cut at the view's end: a view on the
    // same storage (shared) or an owned copy.
    Buffer getSegment(unsigned int position, unsigned int bits, bool shared) const;

    unsigned int pack(unsigned char value, unsigned int position, unsigned int bits, unsigned int flags,
                      unsigned int oldWidth);
    unsigned int pack(unsigned short value, unsigned int position, unsigned int bits, unsigned int flags,
                      unsigned int oldWidth);
    unsigned int pack(unsigned int value, unsigned int position, unsigned int bits, unsigned int flags,
                      unsigned int oldWidth);
    unsigned int pack(unsigned long long value, unsigned int position, unsigned int bits, unsigned int flags,
                      unsigned int oldWidth);
    unsigned int pack(float value, unsigned int position, unsigned int bits, unsigned int flags,
                      unsigned int oldWidth);
    unsigned int pack(double value, unsigned int position, unsigned int bits, unsigned int flags,
                      unsigned int oldWidth);
    unsigned int pack(char const* value, unsigned int position, unsigned int bits, unsigned int flags,
                      unsigned int oldWidth);
    unsigned int pack(unsigned short const* value, unsigned int position, unsigned int bits, unsigned int flags,
                      unsigned int oldWidth);
    unsigned int pack(wchar_t const* value, unsigned int position, unsigned int bits, unsigned int flags,
                      unsigned int oldWidth);
    unsigned int pack(Buffer const& value, unsigned int position, unsigned int bits, unsigned int flags,
                      unsigned int oldWidth);

    unsigned int unpack(unsigned char& out, unsigned int position, unsigned int bits, unsigned int flags) const;
    unsigned int unpack(unsigned short& out, unsigned int position, unsigned int bits, unsigned int flags) const;
    unsigned int unpack(unsigned int& out, unsigned int position, unsigned int bits, unsigned int flags) const;
    unsigned int unpack(unsigned long long& out, unsigned int position, unsigned int bits,
                        unsigned int flags) const;
    unsigned int unpack(float& out, unsigned int position, unsigned int bits, unsigned int flags) const;
    unsigned int unpack(double& out, unsigned int position, unsigned int bits, unsigned int flags) const;
    unsigned int unpack(char* out, unsigned int position, unsigned int bits, unsigned int flags) const;
    unsigned int unpack(unsigned short* out, unsigned int position, unsigned int bits, unsigned int flags) const;
    unsigned int unpack(wchar_t* out, unsigned int position, unsigned int bits, unsigned int flags) const;
    unsigned int unpack(Buffer& out, unsigned int position, unsigned int bits, unsigned int flags) const;

    // The text form: tokens of one byte each, separated by single spaces;
    // binary when the first token is 8 characters long, else hexadecimal.
    static Buffer fromString(char const* text);
    static Buffer fromString(unsigned short const* text);
    static Buffer fromString(wchar_t const* text);
    Lang::String toString(Base base) const;
    // Hexadecimal when the stream is set to hexadecimal output, else binary.
    std::ostream& print(std::ostream& stream) const;

private:
    // The primitives' position of a view position, from getBits().
    unsigned int bitPosition(unsigned int position) const { return getOffset() + position; }
    // Resizes the storage at the view position by delta in a numbering.
    bool resizeStorage(unsigned int position, long long delta, unsigned int numbering);
    bool prepareField(unsigned int position, unsigned int newWidth, unsigned int oldWidth, unsigned int numbering);
    template <unsigned int N, class T>
    unsigned int packInteger(T value, unsigned int position, unsigned int bits, unsigned int flags,
                             unsigned int oldWidth);
    template <unsigned int N, class T>
    unsigned int unpackInteger(T& out, unsigned int position, unsigned int bits, unsigned int flags) const;
    template <class C>
    unsigned int packText(C const* value, unsigned int position, unsigned int bits, unsigned int flags,
                          unsigned int oldWidth);
    template <class C>
    unsigned int unpackText(C* out, unsigned int position, unsigned int bits, unsigned int flags) const;
    template <class C>
    static Buffer readText(C const* text);

    Rc::Pointer<SharedBuffer> mStorage;
    unsigned int mOffset;
    unsigned int mLength;
};

} // namespace Bit
