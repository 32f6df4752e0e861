// The normaliser of path texts. It keeps no state; the texts are rewritten
// in place.
//
//   handed-in text -> trimAndUnquote -> processPathString
//                                        = expandHome + normaliseComponents
//   joined texts   -> combine        -> normaliseComponents
//
// normaliseComponents finds the root (writing its delimiters as '/'), then
// walks the characters after it once, with a stack of the output positions
// of the '/' it has written: "." components are dropped, ".." removes the
// component before it or, with none left, stays as part of a fixed prefix.
// Repeated delimiters are not merged (each ends an empty component), and of
// the delimiters at the end only the last is removed.
#pragma once

#include "Lang/String.h"
#include "System/Posix/PathTraits.h"

namespace System::Private {

// The kinds of root a normalised text starts with.
enum RootKind : unsigned int {
    ROOT_NONE = 0,      // a relative path
    ROOT_DELIMITER = 1, // one leading '/'
    ROOT_NETWORK = 3,   // "//", a server name, '/', a share name, '/'
};

// HOME as UTF-8 text; empty when it is not set.
Lang::String getHomePath();

template <class TraitsT>
class PathStringParser
{
public:
    // Drops white space at both ends, then one quote character (" or ') at
    // the start and, of a text of two or more characters, one at the end.
    static void trimAndUnquote(Lang::StringUtf16& text);

    // Normalises a text handed in: a leading '~' is replaced by the home
    // path, then the components are normalised. Returns the root kind.
    static unsigned int processPathString(unsigned long long& rootLength, Lang::StringUtf16& text);

    // The root at the start of the text: its delimiters are written as '/'
    // and a share name that ends the text gets a '/' appended.
    static unsigned int findRoot(unsigned long long& rootLength, Lang::StringUtf16& text);

    // Removes the last character when it is a '/' at or after rootLength.
    static void removeTrailingDelimiter(Lang::StringUtf16& text, unsigned long long rootLength);

    // a and b joined with exactly one '/' and normalised; an empty side
    // gives the other unchanged.
    static Lang::StringUtf16 combine(Lang::StringUtf16 a, Lang::StringUtf16 b);

private:
    // Replaces a leading '~' by the normalised HOME (no '~' in it is
    // expanded again); nothing when HOME is not set.
    static void expandHome(Lang::StringUtf16& text);

    // The root, the component pass and the trailing delimiter.
    static unsigned int normaliseComponents(unsigned long long& rootLength, Lang::StringUtf16& text);
};

extern template class PathStringParser<Posix::PathTraits>;

} // namespace System::Private
