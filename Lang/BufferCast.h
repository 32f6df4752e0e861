// buffer_cast<T>: a range of bytes viewed as a record, after a check that
// the range holds the whole record. T is a pointer to the record type
// (const for a const range); the record's size is the minimum length, and
// the error message names the record by its mangled type name ("y" for
// unsigned long long, N4Diag3Log6RecordE for Diag::Log::Record). No
// alignment is checked or needed: the records are packed.
//
//   too short       Lang::InsufficientBufferException
//                   "Insufficient bytes (<length>) for cast to <name> (<size>)"
//   end before start  Lang::Exception "invalid buffer pointers"
#pragma once

#include <type_traits>
#include <typeinfo>

#include "Lang/InsufficientBufferException.h"

namespace Lang {

namespace Private {

// The throws of buffer_cast, out of line.
[[noreturn]] void throwInsufficientBuffer(unsigned long long length, char const* typeName, unsigned long long size);
[[noreturn]] void throwInvalidBufferPointers();

// Returns when length bytes hold the record T points to.
template <class T>
void checkLength(unsigned long long length)
{
    typedef std::remove_cv_t<std::remove_pointer_t<T>> Record;
    if (length < sizeof(Record))
        throwInsufficientBuffer(length, typeid(Record).name(), sizeof(Record));
}

// The bytes from start to end; an end before the start throws.
inline unsigned long long rangeLength(unsigned char const* start, unsigned char const* end)
{
    if (end < start)
        throwInvalidBufferPointers();
    return static_cast<unsigned long long>(end - start);
}

template <class T>
concept RecordPointer = std::is_pointer_v<T>;

template <class T>
concept ConstRecordPointer = std::is_pointer_v<T> && std::is_const_v<std::remove_pointer_t<T>>;

} // namespace Private

// The start, unchanged (not even tested for null), as T.
template <Private::RecordPointer T>
T buffer_cast(unsigned char* start, unsigned long long length)
{
    Private::checkLength<T>(length);
    return reinterpret_cast<T>(start);
}

template <Private::ConstRecordPointer T>
T buffer_cast(unsigned char const* start, unsigned long long length)
{
    Private::checkLength<T>(length);
    return reinterpret_cast<T>(start);
}

// By start and end (one past the last byte); an empty range is too short,
// not reversed.
template <Private::RecordPointer T>
T buffer_cast(unsigned char* start, unsigned char const* end)
{
    return buffer_cast<T>(start, Private::rangeLength(start, end));
}

template <Private::ConstRecordPointer T>
T buffer_cast(unsigned char const* start, unsigned char const* end)
{
    return buffer_cast<T>(start, Private::rangeLength(start, end));
}

} // namespace Lang
