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
// Temporary names: createTempFileName() is "ZNT-Tools-<pid>.tmp" in the
// temporary directory, the same path for every call of one process; nothing
// is created or reserved. Temporary files themselves are made by
// System::Io::File::createTemp, under names of their own.
#pragma once

#include "System/Path.h"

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

    // The directory the build names (MISTREL_TEMP_DIRECTORY); neither
    // created nor tested.
    Path getTempDirectory() const;

    // "ZNT-Tools-<pid>.tmp" in the temporary directory, or in the given one.
    Path createTempFileName() const;
    Path createTempFileName(Path const& directory) const;

    // Removes a file or an empty directory (a symbolic link itself, not its
    // target) when exists() holds; anything else is left alone quietly. A
    // failing removal throws Lang::Exception "Could not delete " and the
    // quoted path.
    void deleteFile(Path const& path) const;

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
