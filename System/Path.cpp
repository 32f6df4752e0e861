#include "System/Path.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Lang/StringAlgorithms.h"
#include "Lang/Throw.h"
#include "System/PathStringParser.h"
#include "Xtl/StringCast.h"

namespace System {

namespace {

// The source and lines named in the locations of this file's throws. The
// lines are fixed values, frozen, never to be updated to this source's own
// lines.
constexpr char kSource[] = "System/Path";
constexpr int kInvalidCharacterLine = 220;
constexpr int kRootedNameLine = 407;
constexpr int kRootedExtensionLine = 420;

typedef Lang::StringUtf16::StdString Units;
typedef Lang::StringUtf16::Storage Unit;
typedef Lang::StringUtf16::size_type Index;

constexpr Unit kDelimiter = u'/';
constexpr Unit kBackslash = u'\\';
constexpr Unit kDot = u'.';
constexpr Unit kTilde = u'~';
constexpr Unit kQuotationMark = u'"';
constexpr Unit kApostrophe = u'\'';

// Both read as delimiters on input; only '/' is ever written. Neither is
// ever a unit of a surrogate pair, so units can be tested one by one.
bool isDelimiter(wchar_t c)
{
    return c == kDelimiter || c == kBackslash;
}

bool isQuote(Unit u)
{
    return u == kQuotationMark || u == kApostrophe;
}

// The index of the first delimiter at or after from, or npos.
Index findDelimiter(Units const& units, Index from)
{
    for (Index i = from; i < units.size(); ++i)
        if (isDelimiter(units[i]))
            return i;
    return Units::npos;
}

} // namespace

namespace Private {

Lang::String getHomePath()
{
    char const* const home = std::getenv("HOME");
    return home != nullptr ? Lang::String(home) : Lang::String();
}

template <class TraitsT>
void PathStringParser<TraitsT>::trimAndUnquote(Lang::StringUtf16& text)
{
    Lang::trimIf(text, Lang::Platform::isWhiteSpace);
    if (text.empty())
        return;
    Index const size = text.size();
    Index const first = isQuote(text[0]) ? 1 : 0;
    Index const last = size >= 2 && isQuote(text[size - 1]) ? size - 1 : size;
    if (first != 0 || last != size)
        text = first < last ? Lang::StringUtf16(text, first, last - first) : Lang::StringUtf16();
}

template <class TraitsT>
unsigned int PathStringParser<TraitsT>::processPathString(unsigned long long& rootLength, Lang::StringUtf16& text)
{
    expandHome(text);
    return normaliseComponents(rootLength, text);
}

template <class TraitsT>
void PathStringParser<TraitsT>::expandHome(Lang::StringUtf16& text)
{
    if (text.empty() || text[0] != kTilde)
        return;
    // The home path is normalised as a handed-in text would be, except that
    // a HOME that itself starts with '~' keeps it.
    Lang::StringUtf16 home{getHomePath()};
    trimAndUnquote(home);
    if (!home.empty()) {
        unsigned long long homeRootLength = 0;
        normaliseComponents(homeRootLength, home);
    }
    Units joined(home.str());
    Index rest = 1;
    // A home that ends in '/' (the root "/", or a text that ended in several
    // delimiters) is not doubled by the '/' after the '~': "~/x" under the
    // home "/" is "/x", not the network path "//x".
    if (!joined.empty() && joined.back() == kDelimiter && rest < text.size() && isDelimiter(text[rest]))
        ++rest;
    joined.append(text.str(), rest, Units::npos);
    text = Lang::StringUtf16(std::move(joined));
}

template <class TraitsT>
unsigned int PathStringParser<TraitsT>::findRoot(unsigned long long& rootLength, Lang::StringUtf16& text)
{
    rootLength = 0;
    // No root without a leading delimiter.
    if (text.empty() || !isDelimiter(text[0]))
        return ROOT_NONE;

    Units units(text.str());
    unsigned int kind = ROOT_NETWORK;
    // One leading delimiter: the root is that delimiter.
    units[0] = kDelimiter;
    if (units.size() == 1 || !isDelimiter(units[1])) {
        rootLength = 1;
        kind = ROOT_DELIMITER;
    } else {
        // Two delimiters: a network root, the server name after them.
        units[1] = kDelimiter;
        Index const serverEnd = findDelimiter(units, 2);
        if (serverEnd == Units::npos) {
            // The text ends inside the server name.
            rootLength = units.size();
        } else {
            // The delimiter after the server name.
            units[serverEnd] = kDelimiter;
            if (serverEnd + 1 == units.size()) {
                rootLength = units.size();
            } else {
                // The share name and the delimiter after it, written when
                // the text ends first.
                Index const shareEnd = findDelimiter(units, serverEnd + 1);
                if (shareEnd != Units::npos) {
                    units[shareEnd] = kDelimiter;
                    rootLength = shareEnd + 1;
                } else {
                    units.push_back(kDelimiter);
                    rootLength = units.size();
                }
            }
        }
    }
    text = Lang::StringUtf16(std::move(units));
    return kind;
}

template <class TraitsT>
void PathStringParser<TraitsT>::removeTrailingDelimiter(Lang::StringUtf16& text, unsigned long long rootLength)
{
    Index const size = text.size();
    if (size != 0 && size - 1 >= rootLength && text[size - 1] == kDelimiter)
        text = Lang::StringUtf16(text, 0, size - 1);
}

template <class TraitsT>
unsigned int PathStringParser<TraitsT>::normaliseComponents(unsigned long long& rootLength, Lang::StringUtf16& text)
{
    // The root; a text that is all root is final.
    unsigned int const rootKind = findRoot(rootLength, text);
    if (rootLength == text.size())
        return rootKind;

    // The component pass.
    enum class Previous { None, Delimiter, Dot, Other };
    Units out(text.str(), 0, rootLength);
    std::vector<Index> delimiters; // output positions of the '/' written
    Index base = rootLength;       // the end of the fixed prefix
    Previous previous = Previous::None;
    unsigned dots = 0;

    // The step after a "." or ".." component: back to just after the last
    // '/' kept, or to the fixed prefix.
    auto dropComponent = [&] {
        if (delimiters.empty()) {
            out.resize(base);
            previous = Previous::None;
        } else {
            out.resize(delimiters.back() + 1);
            previous = Previous::Delimiter;
        }
        dots = 0;
    };

    Unit const* p = text.data() + rootLength;
    Unit const* const end = text.data() + text.size();
    while (p != end) {
        Unit const* const start = p;
        wchar_t const c = Lang::Platform::Utf16::toChar(p, end);
        if (isDelimiter(c)) {
            if (dots == 1) {
                dropComponent();
            } else if (dots == 2) {
                if (delimiters.empty()) {
                    out.push_back(kDelimiter);
                    base = out.size();
                } else {
                    delimiters.pop_back();
                }
                dropComponent();
            } else {
                delimiters.push_back(out.size());
                out.push_back(kDelimiter);
                previous = Previous::Delimiter;
                dots = 0;
            }
            continue;
        }
        if (c == kDot && (previous == Previous::None || previous == Previous::Delimiter ||
                          (previous == Previous::Dot && dots > 0)))
            ++dots;
        else
            dots = 0;
        if (!TraitsT::isValid(c))
            LANG_THROW_IN(kSource, kInvalidCharacterLine, "processPathString",
                          typename BasicPath<TraitsT>::Exception(TraitsT::invalidCharsMsg(), text, Lang::String()));
        out.append(start, static_cast<Index>(p - start));
        previous = c == kDot ? Previous::Dot : Previous::Other;
    }

    // A "." or ".." at the end, without the delimiter before it.
    if (dots == 2) {
        if (delimiters.empty())
            base = out.size();
        else
            delimiters.pop_back();
    }
    if (dots == 1 || dots == 2)
        out.resize(delimiters.empty() ? base : delimiters.back());

    // One trailing delimiter goes, unless it belongs to the root.
    text = Lang::StringUtf16(std::move(out));
    removeTrailingDelimiter(text, rootLength);
    return rootKind;
}

template <class TraitsT>
Lang::StringUtf16 PathStringParser<TraitsT>::combine(Lang::StringUtf16 a, Lang::StringUtf16 b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    bool const aEnds = a[a.size() - 1] == kDelimiter;
    bool const bBegins = b[0] == kDelimiter;
    Units joined(a.str());
    if (!aEnds && !bBegins)
        joined.push_back(kDelimiter);
    joined.append(b.str(), aEnds && bBegins ? 1 : 0, Units::npos);
    Lang::StringUtf16 text(std::move(joined));
    unsigned long long rootLength = 0;
    normaliseComponents(rootLength, text);
    return text;
}

} // namespace Private

template <class TraitsT>
BasicPath<TraitsT>::Exception::Exception(Lang::String const& message, Lang::StringUtf16 const& path,
                                         Lang::String const& location)
    : Lang::Exception(message + ": in path string " + Lang::quote(Lang::String(path), '"'), location)
{
}

template <class TraitsT>
BasicPath<TraitsT>::Exception::Exception(Lang::String const& message, BasicPath const& path,
                                         Lang::String const& location)
    : Exception(message, path.str(), location)
{
}

template <class TraitsT>
BasicPath<TraitsT>::Exception::~Exception() = default;

template <class TraitsT>
BasicPath<TraitsT>::BasicPath(Lang::String const& text)
{
    set(Lang::StringUtf16(text));
}

template <class TraitsT>
BasicPath<TraitsT>::BasicPath(char const* text)
{
    set(Xtl::string_cast<Lang::StringUtf16>(text));
}

template <class TraitsT>
BasicPath<TraitsT>::BasicPath(Lang::StringUtf16 const& text)
{
    set(text);
}

template <class TraitsT>
BasicPath<TraitsT>::BasicPath(unsigned short const* text)
{
    if (text != nullptr)
        set(Lang::StringUtf16(text));
}

template <class TraitsT>
BasicPath<TraitsT>::BasicPath(Private::NormalisedText, Lang::StringUtf16 text, unsigned long long rootLength,
                              unsigned int rootKind)
    : m_text(std::move(text)), m_rootLength(rootLength), m_rootKind(rootKind)
{
}

template <class TraitsT>
BasicPath<TraitsT>::~BasicPath() = default;

template <class TraitsT>
BasicPath<TraitsT>& BasicPath<TraitsT>::set(Lang::StringUtf16 text)
{
    typedef Private::PathStringParser<TraitsT> Parser;
    Parser::trimAndUnquote(text);
    unsigned long long rootLength = 0;
    unsigned int rootKind = Private::ROOT_NONE;
    if (!text.empty())
        rootKind = Parser::processPathString(rootLength, text);
    m_text = std::move(text);
    m_rootLength = rootLength;
    m_rootKind = rootKind;
    return *this;
}

template <class TraitsT>
Lang::String BasicPath<TraitsT>::toString() const
{
    return Lang::String(m_text);
}

template <class TraitsT>
unsigned long long BasicPath<TraitsT>::nameStart() const
{
    Index const slash = m_text.str().rfind(kDelimiter);
    return slash == Units::npos ? 0 : slash + 1;
}

template <class TraitsT>
BasicPath<TraitsT> BasicPath<TraitsT>::component(unsigned long long pos, unsigned long long n) const
{
    return BasicPath(Private::NormalisedText(), Lang::StringUtf16(m_text, pos, n));
}

template <class TraitsT>
BasicPath<TraitsT> BasicPath<TraitsT>::getRoot() const
{
    if (m_rootLength == 0)
        return BasicPath();
    if (m_rootLength == m_text.size())
        return *this;
    return BasicPath(Private::NormalisedText(), Lang::StringUtf16(m_text, 0, m_rootLength), m_rootLength,
                     m_rootKind);
}

template <class TraitsT>
BasicPath<TraitsT> BasicPath<TraitsT>::getRootedDirectory() const
{
    // The directory keeps the whole root: the last slash is never before it.
    Index const slash = m_text.str().rfind(kDelimiter);
    Index const end = slash == Units::npos || slash < m_rootLength ? m_rootLength : slash;
    if (end == 0)
        return BasicPath();
    return BasicPath(Private::NormalisedText(), Lang::StringUtf16(m_text, 0, end), m_rootLength, m_rootKind);
}

template <class TraitsT>
BasicPath<TraitsT> BasicPath<TraitsT>::getName() const
{
    return component(std::max(nameStart(), m_rootLength));
}

template <class TraitsT>
BasicPath<TraitsT> BasicPath<TraitsT>::getTitle() const
{
    Index const start = nameStart();
    Index const dot = m_text.str().rfind(kDot);
    // No '.' in the name: the whole name.
    if (dot == Units::npos || dot < start)
        return component(start);
    // A '.' that is not the name's first character, after the root: the name
    // up to it.
    if (dot > start && dot > m_rootLength)
        return component(start, dot - start);
    // The name starts with its last '.': no title.
    return BasicPath();
}

template <class TraitsT>
BasicPath<TraitsT> BasicPath<TraitsT>::getExtension() const
{
    Index const dot = m_text.str().rfind(kDot);
    if (dot == Units::npos || dot < nameStart())
        return BasicPath();
    return component(dot + 1);
}

template <class TraitsT>
BasicPath<TraitsT>& BasicPath<TraitsT>::setName(BasicPath const& name)
{
    if (m_text.empty())
        return *this = name;
    if (name.m_rootLength != 0)
        LANG_THROW_IN(kSource, kRootedNameLine, "setName", Lang::Exception("Cannot set name to rooted path"));
    Units text(m_text.str(), 0, std::max(nameStart(), m_rootLength));
    text += name.m_text.str();
    m_text = Lang::StringUtf16(std::move(text));
    return *this;
}

template <class TraitsT>
BasicPath<TraitsT>& BasicPath<TraitsT>::setExtension(BasicPath const& extension)
{
    if (m_text.empty())
        return *this = extension;
    if (extension.m_rootLength != 0)
        LANG_THROW_IN(kSource, kRootedExtensionLine, "setExtension",
                      Lang::Exception("Cannot set extension to rooted path"));
    Units const& ext = extension.m_text.str();
    bool const extDotted = !ext.empty() && ext[0] == kDot;
    Index const dot = m_text.str().rfind(kDot);
    Units text(m_text.str());
    // The name starts after the root, as for getName: a dot inside a
    // server root ("//s.x") is not cut, which would leave the root longer
    // than the text.
    if (dot != Units::npos && dot >= std::max(nameStart(), m_rootLength)) {
        // The name has a dot: replace from it, or after it.
        text.erase(extDotted ? dot : dot + 1);
    } else if (!extDotted) {
        // No dot: append one first unless the extension brings it.
        text.push_back(static_cast<Unit>(EXTENSION_SEPARATOR));
    }
    text += ext;
    m_text = Lang::StringUtf16(std::move(text));
    return *this;
}

template <class TraitsT>
BasicPath<TraitsT>& BasicPath<TraitsT>::operator+=(BasicPath const& other)
{
    typedef Private::PathStringParser<TraitsT> Parser;
    if (other.m_text.empty())
        return *this;
    if (m_text.empty())
        return *this = other;
    Lang::StringUtf16 joined = Parser::combine(m_text, other.m_text);
    // The joined text is normalised: finding its root again changes nothing.
    unsigned long long rootLength = 0;
    unsigned int const rootKind = Parser::findRoot(rootLength, joined);
    m_text = std::move(joined);
    m_rootLength = rootLength;
    m_rootKind = rootKind;
    return *this;
}

template class Private::PathStringParser<Posix::PathTraits>;
template class BasicPath<Posix::PathTraits>;

} // namespace System
