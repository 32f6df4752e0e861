#include "System/Io/File.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Lang/ErrnoException.h"
#include "Lang/StringAlgorithms.h"
#include "Lang/Throw.h"
#include "System/FileSystem.h"

namespace System::Io {

namespace {

// The source and lines named in the locations of this file's throws. The
// lines are fixed values, frozen, never to be updated to this source's own
// lines.
constexpr char kSource[] = "System/Io/File";
constexpr int kAlreadyOpenLine = 36;
constexpr int kExistsLine = 41;
constexpr int kMissingLine = 47;
constexpr int kIllegalModeLine = 53;
constexpr int kOpenFailedLine = 58;
constexpr int kNotOpenLine = 64;
constexpr int kNullBufferLine = 69;
constexpr int kTransferFailedLine = 74;
constexpr int kSeekFailedLine = 79;
constexpr int kPositionFailedLine = 84;
constexpr int kFlushFailedLine = 89;
constexpr int kCloseFailedLine = 94;

[[noreturn]] void throwAlreadyOpen(char const* function)
{
    LANG_THROW_IN(kSource, kAlreadyOpenLine, function, Lang::Exception("File already open"));
}

[[noreturn]] void throwExists(Path const& path)
{
    LANG_THROW_IN(kSource, kExistsLine, "verifyOpenRequirements",
                  Lang::Exception("File: " + path.toString() + " already exists."));
}

[[noreturn]] void throwMissing(Path const& path)
{
    LANG_THROW_IN(kSource, kMissingLine, "verifyOpenRequirements",
                  Lang::Exception("File: " + path.toString() + " does not exist."));
}

[[noreturn]] void throwIllegalMode(char const* function)
{
    LANG_THROW_IN(kSource, kIllegalModeLine, function, Lang::Exception("Illegal Open Mode"));
}

[[noreturn]] void throwOpenFailed(char const* function, Path const& path, int error)
{
    LANG_THROW_IN(kSource, kOpenFailedLine, function,
                  Lang::ErrnoException("Failed to Open File " + Lang::quote(path.toString(), '"'), error));
}

[[noreturn]] void throwNotOpen(char const* function)
{
    LANG_THROW_IN(kSource, kNotOpenLine, function, Lang::Exception("file is not open"));
}

[[noreturn]] void throwNullBuffer(char const* function, char const* message)
{
    LANG_THROW_IN(kSource, kNullBufferLine, function, Lang::Exception(message));
}

[[noreturn]] void throwTransferFailed(char const* function, char const* message, int error)
{
    LANG_THROW_IN(kSource, kTransferFailedLine, function, Lang::ErrnoException(message, error));
}

[[noreturn]] void throwSeekFailed()
{
    LANG_THROW_IN(kSource, kSeekFailedLine, "seek", Lang::Exception("seek failed"));
}

[[noreturn]] void throwPositionFailed(int error)
{
    LANG_THROW_IN(kSource, kPositionFailedLine, "seek", Lang::ErrnoException("failed to get file position", error));
}

[[noreturn]] void throwFlushFailed()
{
    LANG_THROW_IN(kSource, kFlushFailedLine, "flush", Lang::Exception("fflush failed"));
}

[[noreturn]] void throwCloseFailed(char const* message, int error)
{
    LANG_THROW_IN(kSource, kCloseFailedLine, "close", Lang::ErrnoException(message, error));
}

typedef FileOpenModeEnumerationTraits OpenMode;
typedef FileAccessModeEnumerationTraits Access;

bool isLegalAccess(FileAccessMode const& access)
{
    return access == Access::Read || access == Access::Write || access == Access::ReadWrite;
}

// The C library's mode text, by the rows of the table in File.h.
char const* buildModeString(Path const& path, FileOpenMode const& openMode, FileAccessMode const& access,
                            File::Flags::Enum flags)
{
    bool const append = (flags & File::Flags::Append) != 0;
    switch (access) {
    case Access::Read:
        return "rb";
    case Access::Write:
        return append ? "ab" : "wb";
    case Access::ReadWrite:
        if (openMode == OpenMode::TruncateExisting)
            return "wb+";
        if (append)
            return "ab+";
        if (FileSystem::getInstance().exists(path))
            return "rb+";
        return "wb+";
    }
    throwIllegalMode("buildModeString");
}

// The open(2) access flags of each mode text that creates the file.
struct CreatingMode
{
    char const* text;
    int flags;
};

constexpr CreatingMode kCreatingModes[] = {
    {"wb", O_WRONLY},
    {"wb+", O_RDWR},
    {"ab", O_WRONLY | O_APPEND},
    {"ab+", O_RDWR | O_APPEND},
};

// A new file is made only where nothing lies under its name, and a link
// there is never followed.
constexpr int kExclusiveCreate = O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// What fopen gives a file it creates: all may read and write, less the
// umask.
constexpr mode_t kCreatePermissions = 0666;

// Flags::OwnerOnly: the owner alone may read and write.
constexpr mode_t kOwnerOnlyPermissions = 0600;

// Flags for mkostemps beside its own O_RDWR | O_CREAT | O_EXCL; it gives
// the file mode 0600, the owner's alone.
constexpr int kTempFlags = O_NOFOLLOW | O_CLOEXEC;

// The random part of a temporary name: mkostemps replaces it.
constexpr char kUniquePart[] = "-XXXXXX";

CreatingMode const* findCreatingMode(char const* mode)
{
    for (CreatingMode const& row : kCreatingModes)
        if (std::strcmp(row.text, mode) == 0)
            return &row;
    return nullptr;
}

// The C stream over a descriptor that this file has just created. When no
// stream can be made the descriptor is closed and the new file removed;
// errno tells why.
FILE* streamOverNewFile(int fd, char const* mode, char const* path)
{
    FILE* const stream = fdopen(fd, mode);
    if (stream == nullptr) {
        int const error = errno;
        ::close(fd);
        ::unlink(path);
        errno = error;
    }
    return stream;
}

// The names and messages of one direction of transfer.
struct Transfer
{
    char const* function;
    char const* nullBuffer;
    char const* failed;
};

// The steps that read and write share: n = 0 asks nothing, not even whether
// the file is open; then the stream, the buffer, the C library's count, and
// when that count is 0 the stream's error indicator (clear: the end of the
// file).
template <class Byte, class Call>
unsigned long long transfer(Transfer const& names, FILE* stream, Byte* data, unsigned long long n, Call call)
{
    if (n == 0)
        return 0;
    if (stream == nullptr)
        throwNotOpen(names.function);
    if (data == nullptr)
        throwNullBuffer(names.function, names.nullBuffer);
    unsigned long long const count = call(data, n, stream);
    if (count == 0 && std::ferror(stream) != 0)
        throwTransferFailed(names.function, names.failed, errno);
    return count;
}

} // namespace

File::File() : m_access(0), m_stream(nullptr), m_temporary(false) {}

File::~File()
{
    // Nothing can be reported from here: a caller that must know whether
    // the bytes reached the file closes it first.
    closeStream();
}

void File::open(Path const& path, FileOpenMode const& openMode, FileAccessMode const& access, FileAccessMode const&,
                Flags::Enum flags)
{
    if (isOpen())
        throwAlreadyOpen("open");
    verifyOpenRequirements(path, openMode, access);
    char const* const mode = buildModeString(path, openMode, access, flags);
    Lang::String const text = path.toString();
    FILE* stream = nullptr;
    CreatingMode const* const creating = findCreatingMode(mode);
    if (creating != nullptr && (openMode == OpenMode::CreateNew || openMode == OpenMode::CreateAlways)) {
        mode_t const permissions =
            (flags & File::Flags::OwnerOnly) != 0 ? kOwnerOnlyPermissions : kCreatePermissions;
        int const fd = ::open(text.c_str(), creating->flags | kExclusiveCreate, permissions);
        if (fd >= 0)
            stream = streamOverNewFile(fd, mode, text.c_str());
    } else {
        stream = std::fopen(text.c_str(), mode);
    }
    if (stream == nullptr)
        throwOpenFailed("open", path, errno);
    m_path = path;
    m_access = static_cast<unsigned int>(static_cast<FileAccessMode::Enum>(access));
    m_stream = stream;
    m_temporary = false;
}

void File::verifyOpenRequirements(Path const& path, FileOpenMode const& openMode, FileAccessMode const& access) const
{
    FileSystem const& fileSystem = FileSystem::getInstance();
    switch (openMode) {
    case OpenMode::CreateNew:
        if (fileSystem.exists(path))
            throwExists(path);
        break;
    case OpenMode::CreateAlways:
        // The access mode is tested before anything is deleted, so a
        // refused open never costs the file.
        if (!isLegalAccess(access))
            throwIllegalMode("verifyOpenRequirements");
        fileSystem.deleteFile(path);
        break;
    case OpenMode::OpenExisting:
    case OpenMode::TruncateExisting:
        if (!fileSystem.isFile(path))
            throwMissing(path);
        break;
    case OpenMode::OpenAlways:
        break;
    }
}

Rc::Pointer<File> File::createTemp()
{
    Rc::Pointer<File> file;
    file.create();
    file->openTemp();
    return file;
}

void File::openTemp()
{
    if (isOpen())
        throwAlreadyOpen("openTemp");
    // The process's temporary name with a random part before its
    // extension: <directory>/ZNT-Tools-<pid>-XXXXXX.tmp, in the temporary
    // directory made ready (and so made when it is missing).
    FileSystem const& fileSystem = FileSystem::getInstance();
    Path const name = fileSystem.createTempFileName(fileSystem.prepareTempDirectory());
    Lang::StringUtf16 unique = name.getTitle().str();
    unique += Lang::StringUtf16(kUniquePart);
    unique += Lang::StringUtf16(FileSystem::TEMP_FILE_SUFFIX);
    Path pattern(name);
    pattern.setName(Path(Private::NormalisedText(), unique));
    Lang::String const text = pattern.toString();
    std::vector<char> chosen(text.c_str(), text.c_str() + text.size() + 1);
    int const fd = mkostemps(chosen.data(), static_cast<int>(std::strlen(FileSystem::TEMP_FILE_SUFFIX)), kTempFlags);
    if (fd < 0)
        throwOpenFailed("openTemp", pattern, errno);
    FILE* const stream = streamOverNewFile(fd, "wb+", chosen.data());
    if (stream == nullptr)
        throwOpenFailed("openTemp", pattern, errno);
    // mkostemps changed only the random part: the root stays.
    m_path = Path(Private::NormalisedText(), Lang::StringUtf16(Lang::String(chosen.data())), pattern.getRootLength(),
                  pattern.getRootKind());
    m_access = Access::ReadWrite;
    m_stream = stream;
    m_temporary = true;
}

File::CloseResult File::closeStream()
{
    CloseResult result;
    if (m_stream != nullptr) {
        // The buffered bytes go first, so that a write the system refuses
        // (a full device, a file-size limit) is told apart from the close.
        if (std::fflush(m_stream) != 0) {
            result.failed = "fflush failed";
            result.error = errno;
        }
        if (std::fclose(m_stream) != 0 && result.failed == nullptr) {
            result.failed = "fclose failed";
            result.error = errno;
        }
        m_stream = nullptr;
        if (m_temporary)
            ::unlink(m_path.toString().c_str());
    }
    m_path = Path();
    m_access = 0;
    m_temporary = false;
    return result;
}

void File::close()
{
    CloseResult const result = closeStream();
    if (result.failed != nullptr)
        throwCloseFailed(result.failed, result.error);
}

unsigned long long File::read(unsigned char* data, unsigned long long n)
{
    static constexpr Transfer kRead = {"read", "read buffer is NULL", "fread failed"};
    return transfer(kRead, m_stream, data, n, [](unsigned char* d, unsigned long long k, FILE* stream) {
        if (k == 1) {
            // The byte-wise readers (the HDLC escape filter) come here once
            // per byte: a single byte is taken straight from the C stream's
            // buffer. The stream's own lock is not needed, since a File is
            // used by one thread at a time; the end and error indicators are
            // set as fread sets them.
            int const c = getc_unlocked(stream);
            if (c == EOF)
                return 0ull;
            *d = static_cast<unsigned char>(c);
            return 1ull;
        }
        return static_cast<unsigned long long>(std::fread(d, 1, k, stream));
    });
}

unsigned long long File::write(unsigned char const* data, unsigned long long n)
{
    static constexpr Transfer kWrite = {"write", "write buffer is NULL", "fwrite failed"};
    return transfer(kWrite, m_stream, data, n, [](unsigned char const* d, unsigned long long k, FILE* stream) {
        return std::fwrite(d, 1, k, stream);
    });
}

unsigned long long File::seek(long long offset, Lang::Enumeration<SeekFromEnumerationTraits> origin)
{
    if (m_stream == nullptr)
        throwNotOpen("seek");
    if (fseeko(m_stream, offset, static_cast<int>(static_cast<SeekFrom::Enum>(origin))) != 0)
        throwSeekFailed();
    if (origin == SeekFrom::Begin)
        return static_cast<unsigned long long>(offset);
    off_t const position = ftello(m_stream);
    if (position == -1)
        throwPositionFailed(errno);
    return static_cast<unsigned long long>(position);
}

void File::flush()
{
    if (m_stream == nullptr)
        throwNotOpen("flush");
    if (std::fflush(m_stream) != 0)
        throwFlushFailed();
}

void File::setSize(unsigned long long) {}

bool File::isOpen() const
{
    return m_stream != nullptr;
}

bool File::eof() const
{
    if (m_stream == nullptr)
        throwNotOpen("eof");
    return std::feof(m_stream) != 0;
}

unsigned long long File::getSize() const
{
    return FileSystem::getInstance().getFileSize(m_path);
}

unsigned int File::getAccess() const
{
    return m_access;
}

int File::getDescriptor() const
{
    return m_stream == nullptr ? -1 : fileno(m_stream);
}

Path File::getPath() const
{
    return m_path;
}

} // namespace System::Io
