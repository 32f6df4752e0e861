// The kinds of value a Lang::Atom holds, by their codes. Codes 0 to 17 are
// the value kinds; Empty (-1) holds nothing.
#pragma once

namespace Lang {

enum TypeCode : int {
    Empty = -1,
    Bool = 0,
    Int8 = 1,
    Int16 = 2,
    Int32 = 3,
    Int64 = 4,
    Uint8 = 5,
    Uint16 = 6,
    Uint32 = 7,
    Uint64 = 8,
    Char8 = 9,
    Char16 = 10,
    Float32 = 11,
    Float64 = 12,
    String8 = 13,
    String16 = 14,
    BitBuffer = 15,
    Char32 = 16,
    String32 = 17,
};

} // namespace Lang
