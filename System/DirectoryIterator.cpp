/*
 * Walks one directory stream and hands out the entries that pass a compiled wildcard. Construction
 * settles the directory, compiles the wildcard, opens the stream and advances once, so a new
 * iterator already stands on its first match or at the end. The public class only forwards to the
 * implementation object it owns. Advancing changes the current name and marks the cached status
 * stale; the attribute getters then share one lazily read status record. A listing has ended when
 * the current name is empty, which is what comparison with an end iterator detects.
 */
#include "System/DirectoryIterator.h"

#include <cstring>

#include "Lang/Throw.h"
#include "System/FileSystem.h"
#include "System/Time/Span.h"

namespace System {

namespace {

// The source and lines named in the locations of this file's throws. The
// lines are fixed values, frozen, never to be updated to this source's own
// lines.
constexpr char kSource[] = "System/DirectoryIterator";
constexpr int kNotADirectoryLine = 20;
constexpr int kNotAccessibleLine = 26;

[[noreturn]] void throwNotADirectory(Path const& path)
{
    LANG_THROW_IN(kSource, kNotADirectoryLine, "DirectoryIteratorImpl",
                  Lang::Exception(path.toString() + " is not a directory!"));
}

constexpr unsigned short kDelimiter = u'/';
constexpr unsigned short kBackslash = u'\\';
constexpr unsigned short kStar = u'*';
constexpr unsigned short kQuestion = u'?';
constexpr unsigned short kAnyCharacter = u'.';

// Stat's nanoseconds in the 100 ns ticks of a time.
constexpr long long kNanosecondsPerTick = 100;

Time::DateTime toDateTime(struct timespec const& time)
{
    Time::DateTime result = Time::DateTime::fromTime64(static_cast<unsigned long long>(time.tv_sec));
    // Integer division drops what is below one tick: 1234567 ns gives 12345 ticks, and the last 67
    // ns are lost.
    result += Time::Span::fromTicks(static_cast<long long>(time.tv_nsec) / kNanosecondsPerTick);
    return result;
}

bool isDotOrDotDot(std::string const& name)
{
    return name == "." || name == "..";
}

} // namespace

namespace Private {

Path appendName(Path const& directory, Lang::StringUtf16 const& name)
{
    // Adding a delimiter to an empty directory would turn the relative "a" into "/a", an entry of
    // the root.
    if (directory.str().empty())
        return Path(NormalisedText(), name);
    Lang::StringUtf16::StdString text = directory.str().str();
    // The root already ends in a delimiter: "/" and "a" give "/a", while "/usr" and "a" give
    // "/usr/a".
    if (text.back() != kDelimiter)
        text.push_back(kDelimiter);
    text += name.str();
    return Path(NormalisedText(), Lang::StringUtf16(std::move(text)), directory.getRootLength(),
                directory.getRootKind());
}

Path literalName(char const* name)
{
    return Path(NormalisedText(), Lang::StringUtf16(name));
}

WildcardMatcher::WildcardMatcher(Lang::StringUtf16 const& wildcard)
{
    Lang::StringUtf16::StdString const& units = wildcard.str();
    // The search also returns npos for an empty wildcard, so emptiness is tested first. An empty
    // wildcard becomes "^$", which matches no entry name.
    m_everything = !units.empty() && units.find_first_not_of(kStar) == Lang::StringUtf16::StdString::npos;
    if (m_everything)
        return;
    // Anchored at both ends: the expression must cover the whole name.
    std::string const anchored = "^" + Lang::String(DirectoryIteratorImpl::translate(wildcard)).str() + "$";
    m_compiled = regcomp(&m_regex, anchored.c_str(), REG_EXTENDED | REG_NOSUB) == 0;
}

WildcardMatcher::~WildcardMatcher()
{
    // regfree may only be given an expression that regcomp accepted; a '*' wildcard or a failed
    // compilation leaves nothing to free.
    if (m_compiled)
        regfree(&m_regex);
}

bool WildcardMatcher::matches(char const* name) const
{
    return m_everything || (m_compiled && regexec(&m_regex, name, 0, nullptr, 0) == 0);
}

void throwNotAccessible(Lang::String const& path)
{
    LANG_THROW_IN(kSource, kNotAccessibleLine, "DirectoryIteratorImpl",
                  Lang::Exception(path + " could not be accessed."));
}

} // namespace Private

// '|' and '\' are operators of the extended syntax as well.
Lang::StringUtf16 const DirectoryIteratorImpl::ESCAPED_CHARS(L".+^$()[]{}|\\");

void DirectoryIteratorImpl::DirCloser::operator()(DIR* dir) const
{
    closedir(dir);
}

Lang::StringUtf16 DirectoryIteratorImpl::translate(Lang::StringUtf16 const& wildcard)
{
    Lang::StringUtf16::StdString const& units = ESCAPED_CHARS.str();
    // For "a.b*?" the three passes give "a\.b*?", "a\.b.*?" and "a\.b.*.". Each insertion also
    // steps i onto the shifted character, so the loop's own increment passes it and it is not
    // handled twice.
    Lang::StringUtf16::StdString text = wildcard.str();
    // First a backslash before every character that means itself, so that the
    // dots added below stay operators.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (units.find(text[i]) != Lang::StringUtf16::StdString::npos)
            text.insert(i++, 1, kBackslash);
    // Then '*' becomes ".*".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == kStar)
            text.insert(i++, 1, kAnyCharacter);
    // And '?' becomes '.'.
    for (unsigned short& unit : text)
        if (unit == kQuestion)
            unit = kAnyCharacter;
    return Lang::StringUtf16(std::move(text));
}

DirectoryIteratorImpl::DirectoryIteratorImpl(Path const& path, Lang::StringUtf16 const& wildcard) : m_path(path)
{
    // Without a stream or matcher this is the end iterator. An empty path with a non-empty
    // wildcard goes on to list the current directory.
    if (m_path.str().empty() && wildcard.empty())
        return;
    FileSystem const& fs = FileSystem::getInstance();
    if (fs.isFile(m_path))
        m_path = m_path.getRootedDirectory();
    if (!fs.isDirectory(m_path))
        throwNotADirectory(m_path);
    // Must exist before advance() runs, which uses it on every entry read.
    m_matcher = std::make_unique<Private::WildcardMatcher>(wildcard);
    // opendir fails on an empty text. m_path itself stays empty, so entry paths come out as "a",
    // not "./a".
    Lang::String const text = m_path.str().empty() ? Lang::String(".") : m_path.toString();
    m_dir.reset(opendir(text.c_str()));
    if (!m_dir)
        Private::throwNotAccessible(m_path.toString());
    advance();
}

DirectoryIteratorImpl::~DirectoryIteratorImpl() = default;

void DirectoryIteratorImpl::advance()
{
    m_fileInfoStale = true;
    m_hasEntry = false;
    m_name.clear();
    if (!m_dir)
        return;
    // readdir, not the deprecated readdir_r: its record belongs to this
    // stream alone, and a read error ends the listing like the last entry.
    while (dirent const* entry = readdir(m_dir.get())) {
        if (!m_matcher->matches(entry->d_name))
            continue;
        // Copied because the next readdir on this stream may overwrite the record.
        m_name = entry->d_name;
        if (isDotOrDotDot(m_name))
            continue;
        m_hasEntry = true;
        return;
    }
    // The last name read may have been a skipped "." or "..", still held here.
    m_name.clear();
}

Path DirectoryIteratorImpl::getFileName() const
{
    if (!m_hasEntry)
        return Path();
    return Private::literalName(m_name.c_str());
}

Path DirectoryIteratorImpl::getPath() const
{
    if (!m_hasEntry)
        return m_path;
    return Private::appendName(m_path, getFileName().str());
}

struct stat const& DirectoryIteratorImpl::getFileInfo() const
{
    if (!m_fileInfoStale)
        return m_fileInfo;
    static struct stat const emptyStat{};
    // Cleared first so that a failing stat cannot leave the previous entry's values behind.
    m_fileInfo = emptyStat;
    // Not tested: a failure leaves the record all zero.
    (void)stat(getPath().toString().c_str(), &m_fileInfo);
    // Set after a failure too, so stat is not tried again until the next advance.
    m_fileInfoStale = false;
    return m_fileInfo;
}

// Even the end iterator owns an implementation object, so the forwarding methods need no null
// test.
DirectoryIterator::DirectoryIterator() : m_impl(new DirectoryIteratorImpl(Path(), Lang::StringUtf16()))
{
}

DirectoryIterator::DirectoryIterator(Path const& path, Lang::StringUtf16 const& wildcard)
    : m_impl(new DirectoryIteratorImpl(path, wildcard))
{
}

DirectoryIterator::DirectoryIterator(DirectoryIterator& other) : m_impl(std::move(other.m_impl))
{
}

DirectoryIterator::~DirectoryIterator() = default;

DirectoryIterator& DirectoryIterator::operator++()
{
    m_impl->advance();
    return *this;
}

bool DirectoryIterator::operator==(DirectoryIterator const& other) const
{
    // Directories are not compared: iterators over two directories are equal while both stand on
    // an entry named "a".
    return getFileName().str() == other.getFileName().str();
}

Path DirectoryIterator::getDirectory() const
{
    return m_impl->getDirectory();
}

Path DirectoryIterator::getFileName() const
{
    return m_impl->getFileName();
}

Path DirectoryIterator::getPath() const
{
    return m_impl->getPath();
}

unsigned long long DirectoryIterator::getFileSize() const
{
    return static_cast<unsigned long long>(m_impl->getFileInfo().st_size);
}

bool DirectoryIterator::isDirectory() const
{
    return S_ISDIR(m_impl->getFileInfo().st_mode);
}

bool DirectoryIterator::isFile() const
{
    // Pipes, sockets and devices are neither file nor directory, and so is an entry whose stat
    // failed.
    return S_ISREG(m_impl->getFileInfo().st_mode);
}

bool DirectoryIterator::isReadOnly() const
{
    return (m_impl->getFileInfo().st_mode & S_IWUSR) == 0;
}

Time::DateTime DirectoryIterator::getCreationTime() const
{
    // The stat record has no creation time; its st_ctim is the last status change.
    return Time::DateTime();
}

Time::DateTime DirectoryIterator::getAccessTime() const
{
    return toDateTime(m_impl->getFileInfo().st_atim);
}

Time::DateTime DirectoryIterator::getWriteTime() const
{
    return toDateTime(m_impl->getFileInfo().st_mtim);
}

} // namespace System
