// Lang::Traits::Copy<Source, Destination, Checked>: copies a range of
// elements between two pointer ranges. The checked form refuses, with
// Lang::Exception "Insufficient destination range", a source range whose
// begin lies after its end and one longer than the destination range
// (lengths compared as signed numbers); it returns the source length.
#pragma once

#include <cstring>
#include <type_traits>

namespace Lang::Traits {

namespace Private {

// The throw of a refused copy ("Lang/Traits/Copy").
[[noreturn]] void throwInsufficientDestination();

} // namespace Private

template <class Source, class Destination, bool Checked>
struct Copy;

template <class S, class D>
struct Copy<S const*, D*, true>
{
    static_assert(std::is_same_v<S, D> && std::is_trivially_copyable_v<D>, "a checked copy moves bytes of one element type");

    static long long copy(S const* sourceBegin, S const* sourceEnd, D* destinationBegin, D* destinationEnd)
    {
        long long const sourceLength = sourceEnd - sourceBegin;
        long long const destinationLength = destinationEnd - destinationBegin;
        if (sourceLength < 0 || sourceLength > destinationLength)
            Private::throwInsufficientDestination();
        if (sourceLength != 0)
            std::memmove(destinationBegin, sourceBegin, static_cast<unsigned long long>(sourceLength) * sizeof(D));
        return sourceLength;
    }
};

} // namespace Lang::Traits
