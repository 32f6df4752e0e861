// A readable text of an Atom for the conversion and comparison tables: the
// kind, then the value read at the kind's own width. Integers in decimal,
// floats as printf's %.9g / %.17g give them, texts between quotes with
// bytes and units outside printable ASCII as \xHH or \u{HEX}; an absent
// text is "absent".
#pragma once

#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "Bit/Buffer.h"
#include "Variant/Atom.h"

inline std::string atomKindName(Lang::TypeCode code)
{
    static char const* const names[] = {"Bool",   "Int8",    "Int16",   "Int32",   "Int64",    "Uint8",
                                        "Uint16", "Uint32",  "Uint64",  "Char8",   "Char16",   "Float32",
                                        "Float64", "String8", "String16", "BitBuffer", "Char32", "String32"};
    unsigned int const index = static_cast<unsigned int>(code);
    return index < Lang::kKindCount ? names[index] : code == Lang::Empty ? "Empty" : "Code" + std::to_string(code);
}

template <class C>
std::string quotedUnits(C const* text)
{
    if (text == nullptr)
        return "absent";
    std::string out = "\"";
    for (; *text != 0; ++text) {
        unsigned long const unit = static_cast<unsigned long>(static_cast<std::make_unsigned_t<C>>(*text));
        char buffer[24];
        if (unit >= 0x20 && unit < 0x7F && unit != '\\' && unit != '"')
            std::snprintf(buffer, sizeof buffer, "%c", static_cast<char>(unit));
        else if (sizeof(C) == 1)
            std::snprintf(buffer, sizeof buffer, "\\x%02lX", unit);
        else
            std::snprintf(buffer, sizeof buffer, "\\u{%lX}", unit);
        out += buffer;
    }
    return out + "\"";
}

inline std::string atomText(Lang::Atom const& atom)
{
    using namespace Lang;
    std::string const kind = atomKindName(atom.getTypeCode());
    char buffer[64] = "";
    switch (atom.getTypeCode()) {
    case Empty:
        return kind;
    case Bool:
        return kind + (atom.get<bool>() ? " true" : " false");
    case Int8:
        return kind + " " + std::to_string(atom.get<signed char>());
    case Int16:
        return kind + " " + std::to_string(atom.get<short>());
    case Int32:
        return kind + " " + std::to_string(atom.get<int>());
    case Int64:
        return kind + " " + std::to_string(atom.get<long long>());
    case Uint8:
    case Char8:
        return kind + " " + std::to_string(atom.get<unsigned char>());
    case Uint16:
    case Char16:
        return kind + " " + std::to_string(atom.get<unsigned short>());
    case Uint32:
    case Char32:
        return kind + " " + std::to_string(atom.get<unsigned int>());
    case Uint64:
        return kind + " " + std::to_string(atom.get<unsigned long long>());
    case Float32:
        std::snprintf(buffer, sizeof buffer, " %.9g", static_cast<double>(atom.get<float>()));
        return kind + buffer;
    case Float64:
        std::snprintf(buffer, sizeof buffer, " %.17g", atom.get<double>());
        return kind + buffer;
    case String8:
        return kind + " " + quotedUnits(atom.get<char*>());
    case String16:
        return kind + " " + quotedUnits(atom.get<unsigned short*>());
    case String32:
        return kind + " " + quotedUnits(atom.get<wchar_t*>());
    case BitBuffer:
        return kind + " " + atom.getBitBuffer()->toString(Bit::Buffer::Hexadecimal).str();
    default:
        return kind;
    }
}

// An Atom of a kind that no set overload gives (Char16), or any code.
template <class V>
Lang::Atom atomWithCode(Lang::TypeCode code, V value)
{
    Lang::Atom atom;
    atom.setValue(code, value);
    return atom;
}

// Texts of 16- and 32-bit units.
inline Lang::Atom text16(std::u16string const& text)
{
    std::vector<unsigned short> units(text.begin(), text.end());
    units.push_back(0);
    return Lang::Atom(units.data());
}

inline Lang::Atom text32(std::u32string const& text)
{
    std::vector<wchar_t> units(text.begin(), text.end());
    units.push_back(0);
    return Lang::Atom(units.data());
}

inline Lang::Atom char16(unsigned short code)
{
    return atomWithCode(Lang::Char16, code);
}

// A BitBuffer of count bits of the bytes.
inline Lang::Atom bits(std::vector<unsigned char> const& bytes, unsigned int count)
{
    return Lang::Atom(Bit::Buffer::copy(Lang::const_VoidPtr(bytes.data()), count, 0));
}

inline double const kNaN = std::numeric_limits<double>::quiet_NaN();
inline char const* const kAbsent = nullptr;
