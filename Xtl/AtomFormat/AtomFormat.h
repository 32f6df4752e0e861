// printf over Lang::Atom arguments: the formats of DIAG extended messages,
// whose arguments arrive as Atoms. The formats come from log files and
// message tables, so every byte of them is outside input.
//
// The format is walked here and each conversion is rebuilt as a C format of
// its own for Xtl::format, together with the value read out of its Atom:
//
//   letters    value given to Xtl::format           change to the conversion
//   d i        asInt64, as int or long long         "ld" (not "lld") -> "d"
//   n          none: prints nothing, stores nothing as d
//   u x X      asUint64, as int, unsigned or ull    "lu" (not "llu") -> "u", so x, X
//   o          asUint64, as int, unsigned or ull    -
//   c C        asChar8, as an int from 0 to 255     length letters dropped
//   s S        asString8's text                     length letters dropped
//   e E a A    asFloat64                            length letters dropped
//   f F g G    asFloat64 after the tie adjustment   length letters dropped
//   p          asUint64's low 32 bits               the whole text "%08X"
//
// Arguments are taken in order: one for a '*' width, one for a '*'
// precision, then the value. Each '*' is resolved here (its argument's
// asUint32 read as an int, as printf reads a '*': a negative width is a
// left-adjusted one, a negative precision none) and the rebuilt text holds
// its decimal digits; widths and precisions are clamped to 4096, and the
// value passed is exactly the type the rebuilt conversion fetches. So no
// format can make the engine read an argument that was not passed.
//
// A missing or Empty argument prints "(empty)" and takes one index. An
// integer conversion with a '*' width whose width and value are both 0
// prints nothing. Any other character ends the conversion, which is copied
// as it stands and takes one argument unread; so is a format that ends
// inside a conversion. Malformed UTF-8 inside a conversion throws as the
// UTF-8 decoder does.
#pragma once

#include <vector>

#include "Lang/String.h"
#include "Variant/Atom.h"

namespace Xtl {
namespace Private {

template <class E>
Lang::Platform::BasicString<E> formatv(Lang::Platform::BasicString<E> const& format,
                                       std::vector<Lang::Atom> const& arguments);

template <>
Lang::String formatv<Lang::Platform::Utf8>(Lang::String const& format, std::vector<Lang::Atom> const& arguments);

} // namespace Private
} // namespace Xtl
