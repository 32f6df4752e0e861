// System::Path, the path value of the framework: a UTF-16 text in
// normalised form with the length and kind of its root.
//
//   text          root               root length  root kind
//   a/b           (none)             0            0
//   /a/b          /                  1            1
//   //srv         //srv              5            3
//   //srv/share/x //srv/share/       12           3
//
// The rule: a text that a caller hands in (the constructors from text and
// set) is normalised exactly once. Its white space and one quote character
// at each end are dropped, a leading '~' becomes HOME, '\' becomes '/',
// "." and ".." components are resolved and one trailing '/' is removed.
// Everything built from a path that is already normalised (its parts, and
// the names the library makes from them) goes through the NormalisedText
// constructor and keeps its text as it stands: a name such as "~trace.isf",
// "x .isf" or "'a'.isf" stays that name. Joining two paths resolves the "."
// and ".." of the right side against the left side but expands no '~'.
//
// Every other operation takes the text apart by searching for '/' and '.'.
#pragma once

#include <concepts>
#include <ostream>

#include "Lang/Exception.h"
#include "Lang/String.h"
#include "System/Posix/PathTraits.h"

namespace System {

namespace Private {

// Marks the constructor that takes a text already in normalised form.
struct NormalisedText
{
};

} // namespace Private

template <class TraitsT>
class BasicPath
{
public:
    // A path refused or of the wrong kind: the message is the given text,
    // ": in path string " and the path's UTF-8 text in double quotes.
    class Exception : public Lang::Exception
    {
    public:
        Exception(Lang::String const& message, Lang::StringUtf16 const& path, Lang::String const& location);
        Exception(Lang::String const& message, BasicPath const& path, Lang::String const& location);
        ~Exception() override;
    };

    // Written before an extension that setExtension appends.
    static constexpr wchar_t EXTENSION_SEPARATOR = L'.';

    // The empty path.
    BasicPath() = default;

    // Texts handed in: normalised (see the rule above). Ill-formed UTF-8 or
    // UTF-16 throws the string layer's std::invalid_argument; a character
    // that paths may not contain throws Exception. A null pointer gives the
    // empty path.
    BasicPath(Lang::String const& text);
    BasicPath(char const* text);
    BasicPath(Lang::StringUtf16 const& text);
    BasicPath(unsigned short const* text);

    // A text already in normalised form, taken as it stands, with the
    // length and kind of its root (none for a single component).
    BasicPath(Private::NormalisedText, Lang::StringUtf16 text, unsigned long long rootLength = 0,
              unsigned int rootKind = 0);

    BasicPath(BasicPath const&) = default;
    BasicPath& operator=(BasicPath const&) = default;
    ~BasicPath();

    // Normalises the text handed in and takes it; when normalisation throws
    // the path keeps its value.
    BasicPath& set(Lang::StringUtf16 text);

    Lang::StringUtf16 const& str() const { return m_text; }
    Lang::String toString() const;
    unsigned long long getRootLength() const { return m_rootLength; }
    unsigned int getRootKind() const { return m_rootKind; }

    // The parts, each a new path built from its piece of the text as it
    // stands. The name is the last component, the title the name before its
    // last '.', the extension what follows that '.' (an extension is found
    // wherever the last '.' of the text lies in the name, also first).
    BasicPath getRoot() const;
    BasicPath getRootedDirectory() const;
    BasicPath getName() const;
    BasicPath getTitle() const;
    BasicPath getExtension() const;

    // Replace the last component or the extension of a non-empty path; an
    // empty path becomes a copy of the argument. A rooted argument throws
    // Lang::Exception. The result is not normalised again.
    BasicPath& setName(BasicPath const& name);
    BasicPath& setExtension(BasicPath const& extension);

    // Appends other's components after exactly one '/' and normalises the
    // joined text, so other's "." and ".." act on this path's components.
    BasicPath& operator+=(BasicPath const& other);

private:
    // The index just after the last '/', 0 when there is none.
    unsigned long long nameStart() const;
    // The units from pos (to at most n) as a path without root.
    BasicPath component(unsigned long long pos, unsigned long long n = Lang::StringUtf16::npos) const;

    Lang::StringUtf16 m_text;
    unsigned long long m_rootLength = 0;
    unsigned int m_rootKind = 0;
};

typedef BasicPath<Posix::PathTraits> Path;

extern template class BasicPath<Posix::PathTraits>;

template <class TraitsT>
BasicPath<TraitsT> operator+(BasicPath<TraitsT> const& left, BasicPath<TraitsT> const& right)
{
    BasicPath<TraitsT> result(left);
    result += right;
    return result;
}

// The text normalised as a path differs from the path's text. Roots are not
// compared.
template <class TraitsT>
bool operator!=(unsigned short const* text, BasicPath<TraitsT> const& path)
{
    return BasicPath<TraitsT>(text).str() != path.str();
}

// By text, code unit by code unit as unsigned 16-bit numbers; a prefix
// comes first.
template <class TraitsT>
bool operator<(BasicPath<TraitsT> const& left, BasicPath<TraitsT> const& right)
{
    return left.str().str() < right.str().str();
}

// Writes the UTF-8 text up to its first NUL into any narrow text stream and
// returns that stream as its own type.
template <class Stream, class TraitsT>
    requires std::derived_from<Stream, std::basic_ostream<char>>
Stream& operator<<(Stream& stream, BasicPath<TraitsT> const& path)
{
    static_cast<std::basic_ostream<char>&>(stream) << path.toString().c_str();
    return stream;
}

} // namespace System
