// System::DirectoryIterator: the entries of one directory whose names match a
// wildcard, one at a time, in the order the directory stream returns them
// ("." and ".." never), with each entry's path, size, kind, write permission
// and times.
//
// The wildcard becomes an extended regular expression matched against the
// whole name:
//
//   wildcard character        expression
//   '*'                       ".*"
//   '?'                       "."
//   one of ESCAPED_CHARS      '\' and the character (it matches itself)
//   anything else             itself
//
// A wildcard whose expression does not compile matches no name.
//
// Entry names are taken literally: the bytes the directory holds, decoded
// from UTF-8, never trimmed, unquoted or expanded, so an entry named "~",
// " a" or "'" is that entry and no other. getPath() appends the name to the
// directory as one component.
//
// The status of an entry (stat, symbolic links followed) is read at most once
// per entry, on the first attribute getter after an advance; a failing stat
// leaves it all zero.
#pragma once

#include <dirent.h>
#include <regex.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "Lang/String.h"
#include "System/Path.h"
#include "System/Time/DateTime.h"

namespace System {

namespace Private {

// The directory's path followed by one literal component: no normalisation,
// so the name keeps every character it has ('\' included). An empty
// directory gives the name alone.
Path appendName(Path const& directory, Lang::StringUtf16 const& name);

// A UTF-8 name, as the platform gives it, as one literal path component.
Path literalName(char const* name);

// The wildcard of an iterator, translated (DirectoryIteratorImpl::translate)
// and compiled, matched against whole entry names as the platform gives
// them. A wildcard of '*' alone matches every name without the expression,
// also one that is not valid in the locale's encoding.
class WildcardMatcher
{
public:
    explicit WildcardMatcher(Lang::StringUtf16 const& wildcard);
    ~WildcardMatcher();
    WildcardMatcher(WildcardMatcher const&) = delete;
    WildcardMatcher& operator=(WildcardMatcher const&) = delete;

    // False for every name when the expression did not compile.
    bool matches(char const* name) const;

private:
    regex_t m_regex{};
    bool m_compiled = false;
    bool m_everything = false;
};

// Throws the iterator's Lang::Exception "<path> could not be accessed." for
// a directory that cannot be opened; the walks of the file-system facade
// that open directories themselves report it alike.
[[noreturn]] void throwNotAccessible(Lang::String const& path);

} // namespace Private

class DirectoryIteratorImpl
{
public:
    // The wildcard characters that mean themselves in the expression.
    static Lang::StringUtf16 const ESCAPED_CHARS;

    DirectoryIteratorImpl(Path const& path, Lang::StringUtf16 const& wildcard);
    ~DirectoryIteratorImpl();

    DirectoryIteratorImpl(DirectoryIteratorImpl const&) = delete;
    DirectoryIteratorImpl& operator=(DirectoryIteratorImpl const&) = delete;

    void advance();

    Path const& getDirectory() const { return m_path; }
    Path getFileName() const;
    Path getPath() const;
    struct stat const& getFileInfo() const;

    // The wildcard as the expression text handed to regcomp.
    static Lang::StringUtf16 translate(Lang::StringUtf16 const& wildcard);

private:
    // The open directory stream, closed by its destructor.
    struct DirCloser
    {
        void operator()(DIR* dir) const;
    };

    Path m_path;
    // The compiled wildcard, freed by its destructor (also when the
    // construction throws later on); none in the end iterator.
    std::unique_ptr<Private::WildcardMatcher> m_matcher;
    std::unique_ptr<DIR, DirCloser> m_dir;
    bool m_hasEntry = false;
    std::string m_name;
    mutable struct stat m_fileInfo{};
    mutable bool m_fileInfoStale = true;
};

class DirectoryIterator
{
public:
    // The end iterator: no directory, no entry, an empty name.
    DirectoryIterator();
    // Stands on the first entry of the directory that the wildcard matches,
    // or at the end. A path naming a regular file lists its directory. A
    // path that is no directory throws Lang::Exception "<path> is not a
    // directory!", one that cannot be opened "<path> could not be
    // accessed.". The empty path is the current directory.
    DirectoryIterator(Path const& path, Lang::StringUtf16 const& wildcard);
    // Takes over the other's listing; the other holds nothing afterwards and
    // may only be destroyed.
    DirectoryIterator(DirectoryIterator& other);
    DirectoryIterator& operator=(DirectoryIterator const&) = delete;
    ~DirectoryIterator();

    DirectoryIterator& operator++();

    // The two current entry names are the same text (both empty at the end).
    bool operator==(DirectoryIterator const& other) const;

    Path getDirectory() const;
    // The current entry's name; the empty path at the end.
    Path getFileName() const;
    // The directory and the name; the directory itself at the end.
    Path getPath() const;

    unsigned long long getFileSize() const;
    bool isDirectory() const;
    bool isFile() const;
    // The owner's write bit is clear.
    bool isReadOnly() const;
    // Always the zero time.
    Time::DateTime getCreationTime() const;
    Time::DateTime getAccessTime() const;
    Time::DateTime getWriteTime() const;

private:
    std::unique_ptr<DirectoryIteratorImpl> m_impl;
};

} // namespace System
