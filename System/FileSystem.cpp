#include "System/FileSystem.h"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "Lang/StringAlgorithms.h"
#include "Lang/Throw.h"

// The build names the temporary directory (the CMake cache variable of the
// same name); the device's directory when it says nothing.
#ifndef MISTREL_TEMP_DIRECTORY
#define MISTREL_TEMP_DIRECTORY "/data/vendor/Dovecrest/VNLogs/temp"
#endif

namespace System {

namespace {

// The source and lines named in the locations of this file's throws.
constexpr char kSource[] = "System/FileSystem";
constexpr int kNotAFileLine = 31;
constexpr int kNoFreeSpaceLine = 37;
constexpr int kCouldNotDeleteLine = 42;

[[noreturn]] void throwNotAFile(Path const& path)
{
    LANG_THROW_IN(kSource, kNotAFileLine, "getFileSize",
                  Path::Exception("Failed to get size: Not a file", path, Lang::String()));
}

[[noreturn]] void throwNoFreeSpace()
{
    LANG_THROW_IN(kSource, kNoFreeSpaceLine, "getDiskFreeSpace", Lang::Exception("Could not get available disk space"));
}

[[noreturn]] void throwCouldNotDelete(Path const& path)
{
    LANG_THROW_IN(kSource, kCouldNotDeleteLine, "deleteFile",
                  Lang::Exception("Could not delete " + Lang::quote(path.toString(), '"')));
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
    return Path(MISTREL_TEMP_DIRECTORY);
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
        throwCouldNotDelete(path);
}

} // namespace System
