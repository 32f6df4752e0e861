// System::FileSystem: the stateless facade through which the framework asks
// the platform's file system about paths. There is one process-wide
// instance, System::FileSystem::getInstance().
//
// Every platform call receives the path's normalised text in UTF-8. The
// empty path stands for the current directory: it is an existing directory
// without asking the platform. The queries follow symbolic links (stat) and
// answer false rather than throw:
//
//   what stat finds        exists  isFile  isDirectory
//   regular file           true    true    false
//   directory              true    false   true
//   anything else          false   false   false
//   nothing (or a failure) false   false   false
//
// The changes walk directory trees by descriptors, each entry by its raw
// name relative to its open directory: a name is the bytes the directory
// holds (UTF-8 or not, never normalised), and the depth costs no call stack.
// A symbolic link inside a tree is removed or copied as a link, never
// followed into.
//
// Temporary names: createTempFileName() is "ZNT-Tools-<pid>.tmp" in the
// temporary directory, the same path for every call of one process; nothing
// is created or reserved. Temporary files themselves are made by
// System::Io::File::createTemp, under names of their own, in the directory
// that prepareTempDirectory() makes ready.
//
// The temporary directory:
//
//   build                     directory
//   names one                 that one (a build for Android names the
//   (MISTREL_TEMP_DIRECTORY)  device's /data/vendor/Dovecrest/VNLogs/temp)
//   names none (the default)  $TMPDIR when it is set and not empty, else
//                             /tmp, read at each call
#pragma once

#include <vector>

#include "Lang/String.h"
#include "Mem/CheckedPointer.h"
#include "System/Path.h"
#include "System/Time/DateTime.h"

namespace App {
class ProgressReporter;
}

namespace System {

class FileSystem
{
public:
    static FileSystem& getInstance();

    bool exists(Path const& path) const;
    bool isFile(Path const& path) const;
    bool isDirectory(Path const& path) const;

    // False for every path.
    bool isVolume(Path const& path) const;

    // The size stat reports for a regular file (a symbolic link is
    // followed). Anything else throws Path::Exception "Failed to get size:
    // Not a file" with the path.
    unsigned long long getFileSize(Path const& path) const;

    // The bytes available to an unprivileged user on the file system that
    // holds the path (f_bavail times f_bsize). A root that does not exist
    // gives 0; a failing statfs throws Lang::Exception "Could not get
    // available disk space". The empty path asks about the current
    // directory.
    unsigned long long getDiskFreeSpace(Path const& path) const;

    // A copy of the path.
    Path convertToLongPath(Path const& path) const;

    // The temporary directory (see the table above); neither created nor
    // tested. Ill-formed UTF-8 in TMPDIR throws the string layer's
    // exception.
    Path getTempDirectory() const;

    // The temporary directory, made (mode 0700, with those above it that
    // are missing) when it is not there, and one this process may create
    // files in. Otherwise Lang::Exception "Cannot make temporary files in
    // \"<directory>\" (the directory for temporary files: $TMPDIR, else
    // /tmp): <reason>", the reason as strerror words it ("the directory for
    // temporary files, named by the build" when the build names it).
    Path prepareTempDirectory() const;

    // "ZNT-Tools-<pid>.tmp" in the temporary directory, or in the given one.
    Path createTempFileName() const;
    Path createTempFileName(Path const& directory) const;

    // Removes a file or an empty directory (a symbolic link itself, not its
    // target) when exists() holds; anything else is left alone quietly. A
    // failing removal throws Lang::Exception "Could not delete " and the
    // quoted path.
    void deleteFile(Path const& path) const;

    // Creates the directory (mode 0755, less the umask) unless it is one
    // already; a missing parent is not made. Failure: Lang::Exception
    // "Could not create directory " and the quoted path.
    void createDirectory(Path const& path) const;
    // Creates the directory and every missing one above it, outermost
    // first; what was made before a failure stays.
    void createPath(Path const& path) const;
    // Removes the path and, for a directory, everything in it (entries of
    // every kind), depth first. A symbolic link is removed itself. A missing
    // path is left alone; the empty path is refused ("Could not delete
    // \"\"") before anything goes.
    void deletePath(Path const& path) const;

    // A file copy, or for a source directory the copy of the entries that
    // the wildcard selects (everything below them) into the existing
    // destination directory, joined by name; a symbolic link in the tree is
    // copied as a link. The flag is handed on only; the reporter is never
    // called. A file is never copied onto itself, nor a directory into
    // itself: a destination that is the source or lies inside it throws
    // "Could not copy file: " and the source before anything is written.
    void copy(Path const& srcPath, Path const& dstPath, bool flag, Lang::StringUtf16 const& wildcard,
              Mem::CheckedPointer<App::ProgressReporter> progress) const;

    // rename(); failure: Lang::Exception "Could not rename " and the quoted
    // old path. moveFile is the same operation.
    void renameFile(Path const& oldFileName, Path const& newFileName) const;
    void moveFile(Path const& oldFileName, Path const& newFileName) const;

    // The owner's write bit is clear. Read-only removes the three write
    // bits; writable adds those that the umask allows, as chmod +w does.
    bool isReadOnly(Path const& path) const;
    void setReadOnly(Path const& path, bool readOnly) const;
    // The last component starts with '.'; setHidden changes nothing.
    bool isHidden(Path const& path) const;
    void setHidden(Path const& path, bool hidden) const;

    // The last modification time in whole seconds; failure: Lang::Exception
    // "Could not access file: " and the path.
    Time::DateTime getFileModifiedTime(Path const& path);
    // Sets the access and modification times to the whole seconds of the
    // time (64-bit); failure: Lang::Exception "Could not set modified time
    // of " and the quoted path.
    void setFileModifiedTime(Path const& path, Time::DateTime const& time);

    // The paths that a text with '*' or '?' in its last component names, in
    // directory order; a text without them names itself when it is a file.
    std::vector<Path> getWildcardPaths(Lang::StringUtf16 const& text) const;

    // The well-known directories. HOME unset throws Lang::Exception "Could
    // not get application data directory"; getAllUsersAppDataDirectory
    // creates "/.config" when it is missing.
    Path getWorkingDirectory() const;
    void setWorkingDirectory(Path const& path) const;
    Path getModulePath() const;
    Path getModuleFileName() const;
    Path getUserHomeDirectory() const;
    Path getUserDocsDirectory() const;
    Path getUserAppDataDirectory() const;
    Path getAllUsersAppDataDirectory() const;

    // The prefix and suffix of every temporary name of the process.
    static constexpr char TEMP_FILE_PREFIX[] = "ZNT-Tools-";
    static constexpr char TEMP_FILE_SUFFIX[] = ".tmp";

private:
    FileSystem() = default;
    ~FileSystem() = default;
    FileSystem(FileSystem const&) = delete;
    FileSystem& operator=(FileSystem const&) = delete;
};

} // namespace System
