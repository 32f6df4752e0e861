// Printing of Atoms to text streams of 8, 16 and 32-bit units, and their
// writing through a field format, through one constant table of printers
// and one of formatters per width, indexed by the dispatch index. A printer
// writes, when asked, the label of its kind, then the value read through
// the Atom's reading member of its kind (so a printer accepts any Atom and
// converts it to its own kind); a formatter hands that value to the
// record, which writes it to its stream with its field settings.
//
// The one-letter labels are the Itanium ABI type codes of the value types
// (what typeid(T).name() gives there), written as literal texts:
//
//   bool b   short s   int i   long long x
//   unsigned short t   unsigned int j   unsigned long long y
//   float f   double d
//
// Labels and fixed texts are 8-bit texts; a wider stream widens each byte to
// one unit.
#include <type_traits>

#include "Bit/Buffer.h"
#include "Variant/Atom.h"
#include "Xtl/FieldFormat.h"
#include "Xtl/Ostream.h"

namespace Lang {

namespace {

template <class C>
using Stream = Xtl::BasicOstream<C>;
template <class C>
using Printer = Stream<C>& (*)(Stream<C>&, Atom const&, bool);

char const kEmptyText[] = "(empty)";
char const kBlobOpen[] = "blob<";
char const kBlobClose[] = ">: ";

// The label of each printer's operand type (the kind codes of the
// character and text printers).
template <class T>
char const* const kLabel = nullptr;
template <>
char const* const kLabel<void> = "Empty: ";
template <>
char const* const kLabel<bool> = "b: ";
template <>
char const* const kLabel<signed char> = "Int8: ";
template <>
char const* const kLabel<short> = "s: ";
template <>
char const* const kLabel<int> = "i: ";
template <>
char const* const kLabel<long long> = "x: ";
template <>
char const* const kLabel<unsigned char> = "Uint8: ";
template <>
char const* const kLabel<unsigned short> = "t: ";
template <>
char const* const kLabel<unsigned int> = "j: ";
template <>
char const* const kLabel<unsigned long long> = "y: ";
template <>
char const* const kLabel<float> = "f: ";
template <>
char const* const kLabel<double> = "d: ";

template <TypeCode K>
char const* const kKindLabel = nullptr;
template <>
char const* const kKindLabel<Char8> = "Char8: ";
template <>
char const* const kKindLabel<Char16> = "Char16: ";
template <>
char const* const kKindLabel<Char32> = "Char32: ";
template <>
char const* const kKindLabel<String8> = "String8: ";
template <>
char const* const kKindLabel<String16> = "Lang::StringUtf16: ";
template <>
char const* const kKindLabel<String32> = "Lang::StringUtf32: ";

// Empty, Bool, the integer and the floating kinds: numbers through the
// stream's numeric insertion (the 8-bit integers as numbers, never as
// characters; a float widened to double).
template <class C, class T>
Stream<C>& printValue(Stream<C>& stream, Atom const& atom, bool label)
{
    if (label)
        stream << kLabel<T>;
    if constexpr (std::is_void_v<T>)
        stream << kEmptyText;
    else if constexpr (std::is_same_v<T, bool>)
        stream << atom.asBool();
    else if constexpr (std::is_same_v<T, signed char>)
        stream << static_cast<short>(atom.asInt8());
    else if constexpr (std::is_same_v<T, short>)
        stream << atom.asInt16();
    else if constexpr (std::is_same_v<T, int>)
        stream << atom.asInt32();
    else if constexpr (std::is_same_v<T, long long>)
        stream << atom.asInt64();
    else if constexpr (std::is_same_v<T, unsigned char>)
        stream << static_cast<unsigned int>(atom.asUint8());
    else if constexpr (std::is_same_v<T, unsigned short>)
        stream << atom.asUint16();
    else if constexpr (std::is_same_v<T, unsigned int>)
        stream << atom.asUint32();
    else if constexpr (std::is_same_v<T, unsigned long long>)
        stream << atom.asUint64();
    else if constexpr (std::is_same_v<T, float>)
        stream << static_cast<double>(atom.asFloat32());
    else
        stream << atom.asFloat64();
    return stream;
}

// Char8, Char16, Char32: one byte on an 8-bit stream, the number of the
// unit or code on the wider ones.
template <class C, TypeCode K>
Stream<C>& printCharacter(Stream<C>& stream, Atom const& atom, bool label)
{
    if (label)
        stream << kKindLabel<K>;
    if constexpr (std::is_same_v<C, char>)
        stream << atom.asChar8();
    else if constexpr (std::is_same_v<C, unsigned short>)
        stream << atom.asUint16();
    else
        stream << static_cast<unsigned int>(atom.asChar32());
    return stream;
}

// String8, String16, String32: the text in the stream's own width.
template <class C, TypeCode K>
Stream<C>& printText(Stream<C>& stream, Atom const& atom, bool label)
{
    if (label)
        stream << kKindLabel<K>;
    if constexpr (std::is_same_v<C, char>)
        stream << atom.asString8().str();
    else if constexpr (std::is_same_v<C, unsigned short>)
        stream << atom.asString16().str();
    else
        stream << atom.asString32().str();
    return stream;
}

// BitBuffer: "blob<" length ">: " as the label, then the bits' text,
// hexadecimal pairs under the stream's hexadecimal flag, else binary.
template <class C>
Stream<C>& printBitBuffer(Stream<C>& stream, Atom const& atom, bool label)
{
    Bit::Buffer const bits = atom.asBitBuffer();
    if (label)
        stream << kBlobOpen << bits.getLength() << kBlobClose;
    bool const hex = (stream.flags() & std::ios_base::basefield) == std::ios_base::hex;
    String const text = bits.toString(hex ? Bit::Buffer::Hexadecimal : Bit::Buffer::Binary);
    stream << text.c_str(); // on a wider stream each byte one unit
    return stream;
}

// By dispatch index.
template <class C>
constexpr Printer<C> kPrinters[kDispatchIndexCount] = {
    printValue<C, void>,                 // Empty
    printValue<C, bool>,                 // Bool
    printValue<C, signed char>,          // Int8
    printValue<C, short>,                // Int16
    printValue<C, int>,                  // Int32
    printValue<C, long long>,            // Int64
    printValue<C, unsigned char>,        // Uint8
    printValue<C, unsigned short>,       // Uint16
    printValue<C, unsigned int>,         // Uint32
    printValue<C, unsigned long long>,   // Uint64
    printCharacter<C, Char8>,            // Char8
    printCharacter<C, Char16>,           // Char16
    printValue<C, float>,                // Float32
    printValue<C, double>,               // Float64
    printText<C, String8>,               // String8
    printText<C, String16>,              // String16
    printBitBuffer<C>,                   // BitBuffer
    printCharacter<C, Char32>,           // Char32
    printText<C, String32>,              // String32
};

template <class E>
using Format = Text::BasicFieldFormat<E>;
template <class E>
using Formatter = void (*)(Format<E> const&, Atom const&);

// Empty: the text "(empty)" in the record's width, under its settings.
template <class E>
void formatEmpty(Format<E> const& record, Atom const&)
{
    typedef typename E::Storage Unit;
    Unit text[sizeof kEmptyText];
    for (std::size_t i = 0; i < sizeof kEmptyText; ++i)
        text[i] = static_cast<Unit>(kEmptyText[i]);
    record.print(*record.stream, text);
}

// A text kind's operand: the text of the record's width.
struct AnyText;

// Bool, the integer, character and floating kinds: the value of the kind's
// reading member (Char16 and Uint16 alike as an unsigned short, so a
// number); the texts: the text of the record's own width.
template <class E, class T>
void formatValue(Format<E> const& record, Atom const& atom)
{
    typename Format<E>::Stream& stream = *record.stream;
    if constexpr (std::is_same_v<T, bool>)
        record.print(stream, atom.asBool());
    else if constexpr (std::is_same_v<T, signed char>)
        record.print(stream, atom.asInt8());
    else if constexpr (std::is_same_v<T, short>)
        record.print(stream, atom.asInt16());
    else if constexpr (std::is_same_v<T, int>)
        record.print(stream, atom.asInt32());
    else if constexpr (std::is_same_v<T, long long>)
        record.print(stream, atom.asInt64());
    else if constexpr (std::is_same_v<T, unsigned char>)
        record.print(stream, atom.asUint8());
    else if constexpr (std::is_same_v<T, unsigned short>)
        record.print(stream, atom.asUint16());
    else if constexpr (std::is_same_v<T, unsigned int>)
        record.print(stream, atom.asUint32());
    else if constexpr (std::is_same_v<T, unsigned long long>)
        record.print(stream, atom.asUint64());
    else if constexpr (std::is_same_v<T, char>)
        record.print(stream, atom.asChar8());
    else if constexpr (std::is_same_v<T, wchar_t>)
        record.print(stream, atom.asChar32());
    else if constexpr (std::is_same_v<T, float>)
        record.print(stream, static_cast<double>(atom.asFloat32()));
    else if constexpr (std::is_same_v<T, double>)
        record.print(stream, atom.asFloat64());
    else if constexpr (std::is_same_v<typename E::Storage, char>)
        record.print(stream, atom.asString8().c_str());
    else if constexpr (std::is_same_v<typename E::Storage, unsigned short>)
        record.print(stream, atom.asString16().c_str());
    else
        record.print(stream, atom.asString32().c_str());
}

// BitBuffer: the record's settings put into its stream, the plain printer's
// text inserted under them, then the stream's own settings back (precision,
// width, fill, flags), as manip kept them. An exception while writing
// passes on without that step.
template <class E>
void formatBitBuffer(Format<E> const& record, Atom const& atom)
{
    typedef typename E::Storage Unit;
    typename Format<E>::Stream& stream = *record.stream;
    record.manip(stream);
    printBitBuffer<Unit>(stream, atom, false);
    stream.precision(record.savedPrecision);
    stream.width(record.savedWidth);
    stream.fill(static_cast<Unit>(record.savedFill));
    stream.flags(record.savedFlags);
}

// By dispatch index.
template <class E>
constexpr Formatter<E> kFormatters[kDispatchIndexCount] = {
    formatEmpty<E>,                         // Empty
    formatValue<E, bool>,                   // Bool
    formatValue<E, signed char>,            // Int8
    formatValue<E, short>,                  // Int16
    formatValue<E, int>,                    // Int32
    formatValue<E, long long>,              // Int64
    formatValue<E, unsigned char>,          // Uint8
    formatValue<E, unsigned short>,         // Uint16
    formatValue<E, unsigned int>,           // Uint32
    formatValue<E, unsigned long long>,     // Uint64
    formatValue<E, char>,                   // Char8
    formatValue<E, unsigned short>,         // Char16
    formatValue<E, float>,                  // Float32
    formatValue<E, double>,                 // Float64
    formatValue<E, AnyText>,                // String8
    formatValue<E, AnyText>,                // String16
    formatBitBuffer<E>,                     // BitBuffer
    formatValue<E, wchar_t>,                // Char32
    formatValue<E, AnyText>,                // String32
};

} // namespace

Xtl::BasicOstream<char>& Atom::print(Xtl::BasicOstream<char>& stream) const
{
    return kPrinters<char>[getDispatchIndex()](stream, *this, false);
}

Xtl::BasicOstream<unsigned short>& Atom::print(Xtl::BasicOstream<unsigned short>& stream) const
{
    return kPrinters<unsigned short>[getDispatchIndex()](stream, *this, false);
}

Xtl::BasicOstream<wchar_t>& Atom::print(Xtl::BasicOstream<wchar_t>& stream) const
{
    return kPrinters<wchar_t>[getDispatchIndex()](stream, *this, false);
}

Xtl::BasicOstream<char>& Atom::printDebug(Xtl::BasicOstream<char>& stream) const
{
    return kPrinters<char>[getDispatchIndex()](stream, *this, true);
}

Xtl::BasicOstream<unsigned short>& Atom::printDebug(Xtl::BasicOstream<unsigned short>& stream) const
{
    return kPrinters<unsigned short>[getDispatchIndex()](stream, *this, true);
}

Xtl::BasicOstream<wchar_t>& Atom::printDebug(Xtl::BasicOstream<wchar_t>& stream) const
{
    return kPrinters<wchar_t>[getDispatchIndex()](stream, *this, true);
}

Text::BasicFieldFormat<Platform::Utf8>& Atom::format(Text::BasicFieldFormat<Platform::Utf8>& record) const
{
    kFormatters<Platform::Utf8>[getDispatchIndex()](record, *this);
    return record;
}

Text::BasicFieldFormat<Platform::Utf16>& Atom::format(Text::BasicFieldFormat<Platform::Utf16>& record) const
{
    kFormatters<Platform::Utf16>[getDispatchIndex()](record, *this);
    return record;
}

Text::BasicFieldFormat<Platform::Utf32>& Atom::format(Text::BasicFieldFormat<Platform::Utf32>& record) const
{
    kFormatters<Platform::Utf32>[getDispatchIndex()](record, *this);
    return record;
}

} // namespace Lang
