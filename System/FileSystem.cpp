#include "System/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "Lang/StringAlgorithms.h"
#include "Lang/Throw.h"
#include "System/DirectoryIterator.h"

// The temporary directory that the build names (the CMake cache variable of
// the same name): the device's directory in a build for Android, empty in
// every other, where the process's own is taken at run time.
#ifndef MISTREL_TEMP_DIRECTORY
#ifdef __ANDROID__
#define MISTREL_TEMP_DIRECTORY "/data/vendor/Dovecrest/VNLogs/temp"
#else
#define MISTREL_TEMP_DIRECTORY ""
#endif
#endif

namespace System {

namespace {

// The source and lines named in the locations of this file's throws. The
// lines are fixed values, frozen, never to be updated to this source's own
// lines.
constexpr char kSource[] = "System/FileSystem";
constexpr int kNotAFileLine = 55;
constexpr int kNoFreeSpaceLine = 61;
constexpr int kCouldNotDeleteLine = 66;
constexpr int kCouldNotDeletePathLine = 72;
constexpr int kCouldNotCreateLine = 78;
constexpr int kDestinationNotDirectoryLine = 84;
constexpr int kCouldNotAccessLine = 90;
constexpr int kCouldNotCopyLine = 96;
constexpr int kCouldNotRenameLine = 101;
constexpr int kFileNotFoundLine = 107;
constexpr int kNoReadOnlyStatusLine = 112;
constexpr int kReadOnlyNotSetLine = 118;
constexpr int kCouldNotAccessFileLine = 124;
constexpr int kModifiedTimeNotSetLine = 130;
constexpr int kCwdNotChangedLine = 136;
constexpr int kNoModulePathLine = 142;
constexpr int kNoModuleNameLine = 147;
constexpr int kNoHomeLine = 152;
constexpr int kNoTempDirectoryLine = 158;

[[noreturn]] void throwNotAFile(Path const& path)
{
    LANG_THROW_IN(kSource, kNotAFileLine, "getFileSize",
                  Path::Exception("Failed to get size: Not a file", path, Lang::String()));
}

[[noreturn]] void throwNoFreeSpace()
{
    LANG_THROW_IN(kSource, kNoFreeSpaceLine, "getDiskFreeSpace", Lang::Exception("Could not get available disk space"));
}

// The walks of directory trees name their entries by texts of the raw bytes
// of the names, which need not be UTF-8.
[[noreturn]] void throwCouldNotDelete(Lang::String const& path)
{
    LANG_THROW_IN(kSource, kCouldNotDeleteLine, "deleteFile",
                  Lang::Exception("Could not delete " + Lang::quote(path, '"')));
}

[[noreturn]] void throwCouldNotDeletePath(Lang::String const& path)
{
    LANG_THROW_IN(kSource, kCouldNotDeletePathLine, "deletePath",
                  Lang::Exception("Could not delete " + Lang::quote(path, '"')));
}

[[noreturn]] void throwCouldNotCreate(Lang::String const& path)
{
    LANG_THROW_IN(kSource, kCouldNotCreateLine, "createDirectory",
                  Lang::Exception("Could not create directory " + Lang::quote(path, '"')));
}

[[noreturn]] void throwDestinationNotDirectory(Path const& path)
{
    LANG_THROW_IN(kSource, kDestinationNotDirectoryLine, "copy",
                  Path::Exception("Destination is not a directory", path, Lang::String()));
}

[[noreturn]] void throwCouldNotAccess(Lang::String const& path)
{
    LANG_THROW_IN(kSource, kCouldNotAccessLine, "copy", Lang::Exception("Could not access " + Lang::quote(path, '"')));
}

[[noreturn]] void throwCouldNotCopy(Lang::String const& source)
{
    LANG_THROW_IN(kSource, kCouldNotCopyLine, "copy", Lang::Exception("Could not copy file: " + source));
}

[[noreturn]] void throwCouldNotRename(Path const& path)
{
    LANG_THROW_IN(kSource, kCouldNotRenameLine, "renameFile",
                  Lang::Exception("Could not rename " + Lang::quote(path.toString(), '"')));
}

[[noreturn]] void throwFileNotFound(char const* operation)
{
    LANG_THROW_IN(kSource, kFileNotFoundLine, operation, Lang::Exception("File not Found"));
}

[[noreturn]] void throwNoReadOnlyStatus(Path const& path)
{
    LANG_THROW_IN(kSource, kNoReadOnlyStatusLine, "isReadOnly",
                  Lang::Exception("Could not get read-only status of " + Lang::quote(path.toString(), '"')));
}

[[noreturn]] void throwReadOnlyNotSet(Path const& path)
{
    LANG_THROW_IN(kSource, kReadOnlyNotSetLine, "setReadOnly",
                  Lang::Exception("Could not set read-only status of " + Lang::quote(path.toString(), '"')));
}

[[noreturn]] void throwCouldNotAccessFile(Path const& path)
{
    LANG_THROW_IN(kSource, kCouldNotAccessFileLine, "getFileModifiedTime",
                  Lang::Exception("Could not access file: " + path.toString()));
}

[[noreturn]] void throwModifiedTimeNotSet(Path const& path)
{
    LANG_THROW_IN(kSource, kModifiedTimeNotSetLine, "setFileModifiedTime",
                  Lang::Exception("Could not set modified time of " + Lang::quote(path.toString(), '"')));
}

[[noreturn]] void throwCwdNotChanged(Path const& path)
{
    LANG_THROW_IN(kSource, kCwdNotChangedLine, "setWorkingDirectory",
                  Lang::Exception("Failed to change CWD to " + Lang::quote(path.toString(), '"')));
}

[[noreturn]] void throwNoModulePath()
{
    LANG_THROW_IN(kSource, kNoModulePathLine, "getModulePath", Lang::Exception("Could not get module path"));
}

[[noreturn]] void throwNoModuleName()
{
    LANG_THROW_IN(kSource, kNoModuleNameLine, "getModuleFileName", Lang::Exception("Could not get module name"));
}

[[noreturn]] void throwNoHome()
{
    LANG_THROW_IN(kSource, kNoHomeLine, "getUserHomeDirectory",
                  Lang::Exception("Could not get application data directory"));
}

// Where the temporary directory comes from, as a failure to use it says.
constexpr char kNamedTempDirectory[] = MISTREL_TEMP_DIRECTORY;
constexpr char kTempDirectoryVariable[] = "TMPDIR";
constexpr char kDefaultTempDirectory[] = "/tmp";
constexpr char kNamedTempOrigin[] = "the directory for temporary files, named by the build";
constexpr char kRunTimeTempOrigin[] = "the directory for temporary files: $TMPDIR, else /tmp";

// The reason is the C library's own text for the errno value (the short
// one, as a shell user knows it).
[[noreturn]] void throwNoTempDirectory(Path const& directory, int error)
{
    char const* const origin = kNamedTempDirectory[0] != '\0' ? kNamedTempOrigin : kRunTimeTempOrigin;
    Lang::String const reason(std::generic_category().message(error).c_str());
    LANG_THROW_IN(kSource, kNoTempDirectoryLine, "prepareTempDirectory",
                  Lang::Exception("Cannot make temporary files in " + Lang::quote(directory.toString(), '"') + " (" +
                                  origin + "): " + reason));
}

// The file-type bits that stat finds for the path; 0 when it finds nothing
// or fails. The empty path is the current directory, without a platform
// call.
mode_t fileType(Path const& path)
{
    if (path.str().empty())
        return S_IFDIR;
    struct stat status;
    if (stat(path.toString().c_str(), &status) != 0)
        return 0;
    return status.st_mode & S_IFMT;
}

// New directories, before the umask.
constexpr mode_t kDirectoryMode = 0755;
// The temporary directory and those above it that it makes: the owner's
// alone, as the files in it.
constexpr mode_t kTempDirectoryMode = 0700;
// The permission bits a copied file takes from its source.
constexpr mode_t kPermissionBits = 0777;
// The three write bits: owner, group, others.
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// The sizes of the buffers the platform fills with a path.
constexpr std::size_t kPathBufferSize = 4096;
constexpr std::size_t kLinkNameSize = 50;

constexpr unsigned short kDelimiter = u'/';
constexpr unsigned short kHiddenMark = u'.';
constexpr unsigned short kStar = u'*';
constexpr unsigned short kQuestion = u'?';

// What lstat finds under the path, not following a link; 0 when it finds
// nothing.
mode_t linkType(Path const& path)
{
    struct stat status;
    if (lstat(path.toString().c_str(), &status) != 0)
        return 0;
    return status.st_mode & S_IFMT;
}

// The process umask. /proc tells it without changing it; where /proc does
// not, it is set and restored at once.
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    mode_t const mask = umask(0);
    umask(mask);
    return mask;
}

// The part of a normalised text before index end, as a path: the root comes
// along when the part holds all of it.
Path prefix(Path const& path, unsigned long long end)
{
    bool const rooted = end >= path.getRootLength();
    return Path(Private::NormalisedText(), Lang::StringUtf16(path.str(), 0, end), rooted ? path.getRootLength() : 0,
                rooted ? path.getRootKind() : 0);
}

// --- Walks of directory trees ------------------------------------------------
//
// deletePath and the copy of a directory reach every entry by its raw name
// relative to its open directory (openat, fstatat, unlinkat, ...): a name is
// the bytes the directory holds, UTF-8 or not, and no path text grows with
// the depth. Each open directory is one level of an explicit stack, so a
// deep tree costs descriptors and a name per level, never the call stack;
// a tree deeper than the descriptors the process may open fails with the
// text of a directory that cannot be opened. A symbolic link is handled as
// itself and never followed into. Path texts are put together only for the
// texts of failures.

// The descriptor closed when the object goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int get() const { return m_fd; }
    // Closes now; false when close reports a failure.
    bool close()
    {
        int const fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

struct DirectoryCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};
typedef std::unique_ptr<DIR, DirectoryCloser> DirectoryStream;

// The directory the name (a path for AT_FDCWD) names, open for reading; a
// symbolic link is not followed when noFollow is set. Null when it cannot be
// opened.
DirectoryStream openDirectory(int directory, char const* name, bool noFollow)
{
    int const flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
    int const fd = openat(directory, name, flags);
    if (fd < 0)
        return DirectoryStream();
    DirectoryStream stream(fdopendir(fd));
    if (!stream) {
        int const error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

// The next name of the stream other than "." and ".."; null at the end. A
// read error ends the listing as the end does.
char const* nextName(DIR* dir)
{
    while (dirent const* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            return entry->d_name;
    return nullptr;
}

// The text of a name below a directory, joined as Private::appendName joins
// them: the name alone below the empty text.
std::string joinName(std::string text, std::string_view name)
{
    if (!text.empty() && text.back() != '/')
        text.push_back('/');
    text.append(name);
    return text;
}

// The text of an entry of the innermost level of a walk: the top's text, the
// names of the levels below the top, the entry's name.
template <class Level>
Lang::String entryText(std::string const& top, std::vector<Level> const& levels, char const* name)
{
    std::string text = top;
    for (std::size_t i = 1; i < levels.size(); ++i)
        text = joinName(std::move(text), levels[i].name);
    text = joinName(std::move(text), name);
    return Lang::String(text.data(), text.size());
}

// The text the platform is given for a path: "." for the empty path.
std::string platformText(Path const& path)
{
    return path.str().empty() ? std::string(".") : path.toString().str();
}

// Removes what the directory holds, depth first, then the directory. An
// entry that has gone meanwhile is passed over.
void deleteTree(Path const& top)
{
    struct Level
    {
        DirectoryStream dir;
        std::string name; // in the directory above; empty for the top
    };
    std::string const topText = top.toString().str();
    std::vector<Level> levels;
    levels.push_back(Level{openDirectory(AT_FDCWD, topText.c_str(), true), std::string()});
    if (!levels.back().dir)
        Private::throwNotAccessible(top.toString());
    while (!levels.empty()) {
        int const here = dirfd(levels.back().dir.get());
        char const* const name = nextName(levels.back().dir.get());
        if (name == nullptr) {
            // Emptied: the directory goes, from the one above it.
            if (levels.size() == 1) {
                if (std::remove(topText.c_str()) != 0)
                    throwCouldNotDeletePath(top.toString());
            } else {
                Level const& parent = levels[levels.size() - 2];
                if (unlinkat(dirfd(parent.dir.get()), levels.back().name.c_str(), AT_REMOVEDIR) != 0) {
                    std::string const emptied = std::move(levels.back().name);
                    levels.pop_back();
                    throwCouldNotDeletePath(entryText(topText, levels, emptied.c_str()));
                }
            }
            levels.pop_back();
            continue;
        }
        struct stat status;
        if (fstatat(here, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            throwCouldNotDeletePath(entryText(topText, levels, name));
        }
        if (S_ISDIR(status.st_mode)) {
            DirectoryStream inner = openDirectory(here, name, true);
            if (!inner) {
                if (errno == ENOENT)
                    continue;
                Private::throwNotAccessible(entryText(topText, levels, name));
            }
            levels.push_back(Level{std::move(inner), std::string(name)});
        } else if (unlinkat(here, name, 0) != 0 && errno != ENOENT) {
            throwCouldNotDelete(entryText(topText, levels, name));
        }
    }
}

// The two status records are of one object.
bool sameObject(struct stat const& a, struct stat const& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Moves count bytes from the start of in to out. False when a call fails or
// the source ends first (it shrank since it was examined).
bool transfer(int out, int in, unsigned long long count)
{
    off_t offset = 0;
    while (count > 0) {
        ssize_t const sent = sendfile(out, in, &offset, static_cast<std::size_t>(count));
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        count -= static_cast<unsigned long long>(sent);
    }
    return true;
}

// One file's bytes into the destination (each a name in a directory, or a
// path for AT_FDCWD), which is made with the source's permission bits when
// missing and truncated only once it is known to be another file. Failures
// name the source by the text that source() gives.
template <class SourceText>
void copyFile(int fromDirectory, char const* from, int toDirectory, char const* to, SourceText const& source)
{
    struct stat sourceStatus;
    if (fstatat(fromDirectory, from, &sourceStatus, 0) != 0)
        throwCouldNotAccess(source());
    // Without O_NONBLOCK a pipe in a copied tree would wait for a writer.
    Descriptor in(openat(fromDirectory, from, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0)
        throwCouldNotCopy(source());
    Descriptor out(openat(toDirectory, to, O_WRONLY | O_CREAT | O_CLOEXEC, sourceStatus.st_mode & kPermissionBits));
    if (out.get() < 0)
        throwCouldNotCopy(source());
    struct stat inStatus, outStatus;
    bool const sameFile =
        fstat(in.get(), &inStatus) != 0 || fstat(out.get(), &outStatus) != 0 || sameObject(inStatus, outStatus);
    if (sameFile)
        throwCouldNotCopy(source());
    bool const copied = ftruncate(out.get(), 0) == 0 &&
                        transfer(out.get(), in.get(), static_cast<unsigned long long>(sourceStatus.st_size));
    bool const closed = out.close();
    in.close();
    if (!copied || !closed)
        throwCouldNotCopy(source());
}

// A symbolic link made again under the same name in the destination
// directory, with the same target.
template <class SourceText>
void copyLink(int fromDirectory, int toDirectory, char const* name, SourceText const& source)
{
    char target[kPathBufferSize];
    ssize_t const length = readlinkat(fromDirectory, name, target, sizeof target);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof target)
        throwCouldNotCopy(source());
    target[length] = '\0';
    if (symlinkat(target, toDirectory, name) != 0)
        throwCouldNotCopy(source());
}

// The directory open at the descriptor is the one with the status given, or
// lies below it: found by following ".." from it up to the root, which is
// its own parent. A parent that cannot be examined counts as inside, so that
// nothing is written on a guess.
bool liesWithin(int directory, struct stat const& outer)
{
    struct stat here;
    if (fstat(directory, &here) != 0)
        return true;
    Descriptor reached(-1); // the last parent opened; the directory itself before
    while (!sameObject(here, outer)) {
        int const at = reached.get() < 0 ? directory : reached.get();
        Descriptor parent(openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above;
        if (parent.get() < 0 || fstat(parent.get(), &above) != 0)
            return true;
        if (sameObject(above, here))
            return false;
        reached = std::move(parent);
        here = above;
    }
    return true;
}

// The entries of the source directory that the wildcard selects, each
// joined by name to the destination directory; a subdirectory is made there
// (or taken as it stands) and copied whole. A destination that lies inside
// the source is refused before anything is written: the copy would copy
// itself without end.
void copyTree(Path const& source, Path const& destination, Lang::StringUtf16 const& wildcard)
{
    struct Level
    {
        DirectoryStream from;
        Descriptor to;
        std::string name; // in the directories above; empty for the top
    };
    std::string const fromText = source.toString().str();
    std::string const toText = destination.toString().str();
    std::vector<Level> levels;
    levels.push_back(Level{openDirectory(AT_FDCWD, platformText(source).c_str(), false), Descriptor(-1),
                           std::string()});
    if (!levels.back().from)
        Private::throwNotAccessible(source.toString());
    levels.back().to = Descriptor(open(platformText(destination).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat sourceStatus;
    if (levels.back().to.get() < 0 || fstat(dirfd(levels.back().from.get()), &sourceStatus) != 0 ||
        liesWithin(levels.back().to.get(), sourceStatus))
        throwCouldNotCopy(source.toString());
    Private::WildcardMatcher const selected(wildcard);
    while (!levels.empty()) {
        int const from = dirfd(levels.back().from.get());
        int const to = levels.back().to.get();
        char const* const name = nextName(levels.back().from.get());
        if (name == nullptr) {
            levels.pop_back();
            continue;
        }
        // The wildcard selects at the top only.
        if (levels.size() == 1 && !selected.matches(name))
            continue;
        auto const sourceText = [&] { return entryText(fromText, levels, name); };
        struct stat status;
        if (fstatat(from, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            throwCouldNotAccess(sourceText());
        if (S_ISLNK(status.st_mode)) {
            copyLink(from, to, name, sourceText);
        } else if (S_ISDIR(status.st_mode)) {
            struct stat existing;
            bool const made = fstatat(to, name, &existing, 0) == 0 && S_ISDIR(existing.st_mode);
            if (!made && mkdirat(to, name, kDirectoryMode) != 0)
                throwCouldNotCreate(entryText(toText, levels, name));
            DirectoryStream inner = openDirectory(from, name, true);
            if (!inner)
                Private::throwNotAccessible(sourceText());
            Descriptor innerTo(openat(to, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (innerTo.get() < 0)
                throwCouldNotCreate(entryText(toText, levels, name));
            levels.push_back(Level{std::move(inner), std::move(innerTo), std::string(name)});
        } else {
            copyFile(from, name, to, name, sourceText);
        }
    }
}

// The path the environment variable HOME names, normalised.
Path homeDirectory()
{
    char const* const home = std::getenv("HOME");
    if (home == nullptr)
        throwNoHome();
    return Path(Lang::StringUtf16(home));
}

// The executable's path as /proc/<pid>/exe names it; false when readlink
// fails.
bool modulePath(Path& path)
{
    char link[kLinkNameSize];
    std::snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(getpid()));
    char target[kPathBufferSize];
    ssize_t const length = readlink(link, target, sizeof target);
    if (length == -1)
        return false;
    target[std::min<std::size_t>(static_cast<std::size_t>(length), sizeof target - 1)] = '\0';
    path = Path(static_cast<char const*>(target));
    return true;
}

} // namespace

FileSystem& FileSystem::getInstance()
{
    static FileSystem instance;
    return instance;
}

bool FileSystem::exists(Path const& path) const
{
    mode_t const type = fileType(path);
    return type == S_IFREG || type == S_IFDIR;
}

bool FileSystem::isFile(Path const& path) const
{
    return fileType(path) == S_IFREG;
}

bool FileSystem::isDirectory(Path const& path) const
{
    return fileType(path) == S_IFDIR;
}

bool FileSystem::isVolume(Path const&) const
{
    return false;
}

unsigned long long FileSystem::getFileSize(Path const& path) const
{
    // One stat tells both whether the path is a regular file and its size,
    // so the two answers cannot disagree.
    struct stat status;
    bool const regular =
        !path.str().empty() && stat(path.toString().c_str(), &status) == 0 && S_ISREG(status.st_mode);
    if (!regular)
        throwNotAFile(path);
    return static_cast<unsigned long long>(status.st_size);
}

unsigned long long FileSystem::getDiskFreeSpace(Path const& path) const
{
    if (!exists(path.getRoot()))
        return 0;
    // statfs of "" fails; the empty path names the current directory.
    Lang::String const text = path.str().empty() ? Lang::String(".") : path.toString();
    struct statfs status;
    if (statfs(text.c_str(), &status) != 0)
        throwNoFreeSpace();
    return static_cast<unsigned long long>(status.f_bavail) * static_cast<unsigned long long>(status.f_bsize);
}

Path FileSystem::convertToLongPath(Path const& path) const
{
    return path;
}

Path FileSystem::getTempDirectory() const
{
    if (kNamedTempDirectory[0] != '\0')
        return Path(kNamedTempDirectory);
    char const* const variable = std::getenv(kTempDirectoryVariable);
    return Path(variable != nullptr && variable[0] != '\0' ? variable : kDefaultTempDirectory);
}

Path FileSystem::prepareTempDirectory() const
{
    Path const directory = getTempDirectory();
    if (!isDirectory(directory)) {
        // Every directory of the path below its root, outermost first; one
        // that is there already, or that another process makes meanwhile,
        // is as good as made.
        Lang::StringUtf16::StdString const& text = directory.str().str();
        std::vector<Path> steps;
        for (std::size_t slash = text.find(kDelimiter, directory.getRootLength());
             slash != Lang::StringUtf16::StdString::npos; slash = text.find(kDelimiter, slash + 1))
            steps.push_back(prefix(directory, slash));
        steps.push_back(directory);
        for (Path const& step : steps) {
            if (mkdir(step.toString().c_str(), kTempDirectoryMode) != 0) {
                int const error = errno;
                if (error != EEXIST)
                    throwNoTempDirectory(directory, error);
            }
        }
        // What was there already may be a file.
        if (!isDirectory(directory))
            throwNoTempDirectory(directory, ENOTDIR);
    }
    // The platform's answer for the process's own user, so that the message
    // comes before any file is tried.
    Lang::String const text = directory.str().empty() ? Lang::String(".") : directory.toString();
    if (access(text.c_str(), W_OK | X_OK) != 0) {
        int const error = errno;
        throwNoTempDirectory(directory, error);
    }
    return directory;
}

Path FileSystem::createTempFileName() const
{
    return createTempFileName(getTempDirectory());
}

Path FileSystem::createTempFileName(Path const& directory) const
{
    std::ostringstream name;
    name << TEMP_FILE_PREFIX << getpid() << TEMP_FILE_SUFFIX;
    return directory + Path(name.str().c_str());
}

void FileSystem::deleteFile(Path const& path) const
{
    if (!exists(path))
        return;
    if (std::remove(path.toString().c_str()) != 0)
        throwCouldNotDelete(path.toString());
}

void FileSystem::createDirectory(Path const& path) const
{
    if (isDirectory(path))
        return;
    if (mkdir(path.toString().c_str(), kDirectoryMode) != 0)
        throwCouldNotCreate(path.toString());
}

void FileSystem::createPath(Path const& path) const
{
    if (isDirectory(path))
        return;
    Lang::StringUtf16::StdString const& text = path.str().str();
    for (std::size_t slash = text.find(kDelimiter); slash != Lang::StringUtf16::StdString::npos;
         slash = text.find(kDelimiter, slash + 1))
        createDirectory(prefix(path, slash));
    createDirectory(path);
}

void FileSystem::deletePath(Path const& path) const
{
    // The empty path would be the current directory and all it holds.
    if (path.str().empty())
        throwCouldNotDeletePath(path.toString());
    if (!exists(path))
        return;
    if (linkType(path) == S_IFDIR)
        deleteTree(path);
    else
        deleteFile(path);
}

void FileSystem::copy(Path const& srcPath, Path const& dstPath, bool, Lang::StringUtf16 const& wildcard,
                      Mem::CheckedPointer<App::ProgressReporter>) const
{
    if (!isDirectory(srcPath)) {
        copyFile(AT_FDCWD, srcPath.toString().c_str(), AT_FDCWD, dstPath.toString().c_str(),
                 [&] { return srcPath.toString(); });
        return;
    }
    if (!isDirectory(dstPath))
        throwDestinationNotDirectory(dstPath);
    copyTree(srcPath, dstPath, wildcard);
}

void FileSystem::renameFile(Path const& oldFileName, Path const& newFileName) const
{
    if (std::rename(oldFileName.toString().c_str(), newFileName.toString().c_str()) != 0)
        throwCouldNotRename(oldFileName);
}

void FileSystem::moveFile(Path const& oldFileName, Path const& newFileName) const
{
    renameFile(oldFileName, newFileName);
}

bool FileSystem::isReadOnly(Path const& path) const
{
    if (!isFile(path) && !isDirectory(path))
        throwFileNotFound("isReadOnly");
    struct stat status;
    if (stat(path.toString().c_str(), &status) != 0)
        throwNoReadOnlyStatus(path);
    return (status.st_mode & S_IWUSR) == 0;
}

void FileSystem::setReadOnly(Path const& path, bool readOnly) const
{
    if (!isFile(path) && !isDirectory(path))
        throwFileNotFound("setReadOnly");
    struct stat status;
    if (stat(path.toString().c_str(), &status) != 0)
        throwReadOnlyNotSet(path);
    mode_t const mode = status.st_mode & ALLPERMS;
    mode_t const changed = readOnly ? mode & ~kWriteBits : mode | (kWriteBits & ~currentUmask());
    if (chmod(path.toString().c_str(), changed) != 0)
        throwReadOnlyNotSet(path);
}

bool FileSystem::isHidden(Path const& path) const
{
    if (!isFile(path) && !isDirectory(path))
        throwFileNotFound("isHidden");
    Lang::StringUtf16 const name = path.getName().str();
    return !name.empty() && name[0] == kHiddenMark;
}

void FileSystem::setHidden(Path const& path, bool) const
{
    if (!isFile(path) && !isDirectory(path))
        throwFileNotFound("setHidden");
}

Time::DateTime FileSystem::getFileModifiedTime(Path const& path)
{
    struct stat status;
    if (stat(path.toString().c_str(), &status) != 0)
        throwCouldNotAccessFile(path);
    return Time::DateTime::fromTime64(static_cast<unsigned long long>(status.st_mtime));
}

void FileSystem::setFileModifiedTime(Path const& path, Time::DateTime const& time)
{
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(time.toTime64());
    times[0].tv_nsec = 0;
    times[1] = times[0];
    if (utimensat(AT_FDCWD, path.toString().c_str(), times, 0) != 0)
        throwModifiedTimeNotSet(path);
}

std::vector<Path> FileSystem::getWildcardPaths(Lang::StringUtf16 const& text) const
{
    std::vector<Path> paths;
    Lang::StringUtf16::StdString const& units = text.str();
    if (units.find(kStar) == Lang::StringUtf16::StdString::npos &&
        units.find(kQuestion) == Lang::StringUtf16::StdString::npos) {
        Path const path(text);
        if (isFile(path))
            paths.push_back(path);
        return paths;
    }
    Lang::StringUtf16 directoryText = text;
    Lang::StringUtf16 wildcard = text;
    std::size_t const slash = units.rfind(kDelimiter);
    if (slash != Lang::StringUtf16::StdString::npos) {
        // A '/' that starts the text is the root, not the empty path of the
        // current directory.
        directoryText = Lang::StringUtf16(text, 0, slash == 0 ? 1 : slash);
        wildcard = Lang::StringUtf16(text, slash + 1);
    }
    Path const directory(directoryText);
    if (!isDirectory(directory))
        return paths;
    DirectoryIterator end;
    for (DirectoryIterator entry(directory, wildcard); !(entry == end); ++entry)
        paths.push_back(entry.getPath());
    return paths;
}

Path FileSystem::getWorkingDirectory() const
{
    // Not tested: when getcwd fails the buffer stays empty, the empty path.
    char buffer[kPathBufferSize] = {};
    (void)getcwd(buffer, sizeof buffer);
    return Path(Lang::StringUtf16(static_cast<char const*>(buffer)));
}

void FileSystem::setWorkingDirectory(Path const& path) const
{
    if (chdir(path.toString().c_str()) != 0)
        throwCwdNotChanged(path);
}

Path FileSystem::getModulePath() const
{
    Path path;
    if (!modulePath(path))
        throwNoModulePath();
    return path.getRootedDirectory();
}

Path FileSystem::getModuleFileName() const
{
    Path path;
    if (!modulePath(path))
        throwNoModuleName();
    return path.getName();
}

Path FileSystem::getUserHomeDirectory() const
{
    return homeDirectory();
}

Path FileSystem::getUserDocsDirectory() const
{
    return homeDirectory() + Path(Lang::StringUtf16(L"Documents").c_str());
}

Path FileSystem::getUserAppDataDirectory() const
{
    return homeDirectory() + Path(Lang::StringUtf16(L".config").c_str());
}

Path FileSystem::getAllUsersAppDataDirectory() const
{
    Path const path(Lang::StringUtf16(L"/.config").c_str());
    if (!exists(path))
        createDirectory(path);
    return path;
}

} // namespace System
