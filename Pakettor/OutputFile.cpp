/*
 * Creates, appends to and closes the run's output files, and turns each I/O failure into one error
 * line plus a failed mark on the run. A cOutputFile moves between closed and open: the first open
 * creates the file, later ones append, and write gathers bytes that drain and pushDown hand on to
 * the C stream. cOpenFiles sits above it and limits how many are open by closing and reopening
 * them. The opens compare against the process-wide gRunInput, so setRunInput has to come before
 * the first open of a run.
 */
#include "Pakettor/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "Lang/ErrnoException.h"
#include "Lang/StringAlgorithms.h"
#include "Lang/Throw.h"
#include "Pakettor/Messages.h"
#include "Pakettor/RunFailure.h"

namespace {

const char kSource[] = "OutputFile";

// The fixed line numbers that the location texts of this file's messages and
// throws carry: frozen values, never to be updated to this source's own lines.
constexpr int kLineOpenRefused = 58;
constexpr int kLineWriteFailed = 96;
constexpr int kLineCloseFailed = 121;
constexpr int kThrowOpenFailed = 150;
constexpr int kThrowNotAFile = 155;
constexpr int kThrowInput = 160;
constexpr int kThrowFailedBefore = 165;

const char kCouldNotWrite[] = "Could not write output file:";
const char kCouldNotClose[] = "Could not close output file:";

// A new output: made here, never through a link or over what is there.
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// An output opened again: no link followed; a FIFO cannot stall the open
// (the descriptor is made blocking again once it is known to be a file).
constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
// What fopen gives a file it creates: all may read and write, less the umask.
constexpr mode_t kCreatePermissions = 0666;

// The run's input: its path and, when it could be found, its file.
struct sRunInput
{
    System::Path path;
    bool found = false;
    dev_t device = 0;
    ino_t inode = 0;

    // Without found, the zero device and inode of an input that could not be looked up would take
    // part in the comparison.
    bool is(const struct stat& file) const { return found && file.st_dev == device && file.st_ino == inode; }
};

sRunInput gRunInput;

std::string utf8(const System::Path& path)
{
    return path.toString().str();
}

[[noreturn]] void throwOpenFailed(const System::Path& path, int error)
{
    LANG_THROW_IN(kSource, kThrowOpenFailed, "open",
                  Lang::ErrnoException("Failed to Open File " + Lang::quote(path.toString(), '"'), error));
}

[[noreturn]] void throwNotAFile(const System::Path& path)
{
    LANG_THROW_IN(kSource, kThrowNotAFile, "open",
                  Lang::Exception("Failed to Open File " + Lang::quote(path.toString(), '"') +
                                  ": not a regular file"));
}

[[noreturn]] void throwInput(const System::Path& output, const System::Path& input)
{
    LANG_THROW_IN(kSource, kThrowInput, "open",
                  Lang::Exception("Output file " + Lang::quote(output.toString(), '"') +
                                  " would replace the input file " + Lang::quote(input.toString(), '"')));
}

[[noreturn]] void throwFailedBefore(const System::Path& path)
{
    LANG_THROW_IN(kSource, kThrowFailedBefore, "open",
                  Lang::Exception("Failed to Open File " + Lang::quote(path.toString(), '"') +
                                  ": an earlier write failed"));
}

bool replaceable(mode_t mode)
{
    // Only lstat reports a link as a link, so the mode has to come from lstat and not stat.
    return S_ISREG(mode) || S_ISLNK(mode);
}

// A new, empty file under the name, after the regular file or link that
// was there has gone.
int createFile(const System::Path& path)
{
    const std::string text = utf8(path);
    struct stat existing;
    // lstat sees the link, not its target: an output name that links to the input loses only the
    // link, and the input stays whole.
    if (lstat(text.c_str(), &existing) == 0) {
        if (gRunInput.is(existing))
            throwInput(path, gRunInput.path);
        if (!replaceable(existing.st_mode))
            throwNotAFile(path);
        // ENOENT means the name vanished after the lstat, which is the state wanted here anyway.
        if (unlink(text.c_str()) != 0 && errno != ENOENT)
            throwOpenFailed(path, errno);
    } else if (errno != ENOENT) {
        throwOpenFailed(path, errno);
    }
    // If something takes the name after the unlink, O_EXCL makes this open fail instead of writing
    // into it.
    const int fd = ::open(text.c_str(), kCreateFlags, kCreatePermissions);
    if (fd < 0)
        throwOpenFailed(path, errno);
    return fd;
}

// The regular file under the name, open for appending.
int appendFile(const System::Path& path)
{
    const int fd = ::open(utf8(path).c_str(), kAppendFlags);
    if (fd < 0)
        throwOpenFailed(path, errno);
    struct stat opened;
    // The checks use the open descriptor rather than the name, so the file examined is the very
    // one that will be written.
    if (fstat(fd, &opened) != 0) {
        // Saved first, since close may change errno.
        const int error = errno;
        ::close(fd);
        throwOpenFailed(path, error);
    }
    if (!S_ISREG(opened.st_mode) || gRunInput.is(opened)) {
        ::close(fd);
        if (S_ISREG(opened.st_mode))
            throwInput(path, gRunInput.path);
        throwNotAFile(path);
    }
    const int flags = fcntl(fd, F_GETFL);
    // Clears O_NONBLOCK alone; O_APPEND stays set.
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        const int error = errno;
        ::close(fd);
        throwOpenFailed(path, error);
    }
    return fd;
}

} // namespace

cOutputFile::cOutputFile(const System::Path& path, std::size_t bufferSize)
    : m_path(path), m_file(nullptr), m_bufferSize(bufferSize), m_pending(0), m_opened(false), m_failed(false),
      m_reported(false)
{
}

// A null stream leaves the object closed, and write then returns false.
cOutputFile::cOutputFile(FILE* file)
    : m_path(), m_file(file), m_bufferSize(0), m_pending(0), m_opened(file != nullptr), m_failed(false),
      m_reported(false)
{
}

cOutputFile::~cOutputFile()
{
    close();
}

void cOutputFile::open()
{
    // Tested before m_failed: a failed file that is still open returns quietly here, and write is
    // what refuses its bytes.
    if (m_file != nullptr)
        return;
    if (m_failed)
        throwFailedBefore(m_path);
    const bool again = m_opened;
    // Made before the file, so a buffer that cannot be had leaves nothing behind.
    std::unique_ptr<char[]> buffer(m_bufferSize != 0 ? new char[m_bufferSize] : nullptr);
    const int fd = again ? appendFile(m_path) : createFile(m_path);
    FILE* const file = fdopen(fd, again ? "ab" : "wb");
    // The descriptor still belongs to this code when fdopen fails. The name is removed only if
    // this call created it; on a reopen it holds earlier output.
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        if (!again)
            ::unlink(utf8(m_path).c_str());
        throwOpenFailed(m_path, error);
    }
    // Before any output; a stream that refuses keeps its own buffering,
    // and the file writes through it.
    if (buffer && std::setvbuf(file, nullptr, _IONBF, 0) != 0)
        buffer.reset();
    // Members change only after the last step that can throw, so a refused open leaves the object
    // as it was.
    m_buffer = std::move(buffer);
    m_pending = 0;
    m_file = file;
    m_opened = true;
}

void cOutputFile::reportRefusal(const char* message)
{
    // Leaves m_failed alone, which is what permits a later open. m_reported is shared with
    // report(), so a write failure after this prints no second line but still marks the run.
    if (!m_reported) {
        m_reported = true;
        PKTG_Error(kSource, kLineOpenRefused, message);
    }
    PKTG_MarkRunFailed();
}

bool cOutputFile::write(const void* data, std::size_t n)
{
    if (m_failed || m_file == nullptr)
        return false;
    // m_pending never exceeds m_bufferSize, so the subtraction cannot wrap. With a 4096-byte
    // buffer and 4000 pending, 96 bytes still fit and 97 do not.
    if (m_buffer && n <= m_bufferSize - m_pending) {
        std::memcpy(m_buffer.get() + m_pending, data, n);
        m_pending += n;
        return true;
    }
    // What is pending first, then a piece too large to gather goes down as it is.
    int error = drain();
    // The buffer is empty now. In that example the 97 bytes become the new pending; a piece of
    // 4096 or more goes directly to the stream.
    if (error == 0 && m_buffer && n < m_bufferSize) {
        std::memcpy(m_buffer.get(), data, n);
        m_pending = n;
        return true;
    }
    if (error == 0 && n != 0 && std::fwrite(data, 1, n, m_file) != n)
        error = errno;
    if (error != 0) {
        report(kLineWriteFailed, kCouldNotWrite, error);
        return false;
    }
    return true;
}

int cOutputFile::drain()
{
    const std::size_t pending = m_pending;
    // Reset before the write, so bytes that fail are dropped and a later close does not send them
    // a second time.
    m_pending = 0;
    if (pending != 0 && std::fwrite(m_buffer.get(), 1, pending, m_file) != pending)
        return errno;
    return 0;
}

int cOutputFile::pushDown()
{
    const int error = drain();
    if (error != 0)
        return error;
    return std::fflush(m_file) != 0 ? errno : 0;
}

bool cOutputFile::flush()
{
    if (m_file == nullptr)
        return !m_failed;
    const int error = pushDown();
    if (error != 0) {
        report(kLineWriteFailed, kCouldNotWrite, error);
        return false;
    }
    // An earlier failure keeps the answer false even when this flush succeeds.
    return !m_failed;
}

bool cOutputFile::close()
{
    // The result speaks for this close alone: a file that failed earlier and is already closed
    // still gives true.
    if (m_file == nullptr)
        return true;
    int error = pushDown();
    bool closed = error == 0;
    // fclose runs even after a failed push, to release the descriptor; the first error is the one
    // kept.
    if (std::fclose(m_file) != 0 && closed) {
        closed = false;
        error = errno;
    }
    // fclose ends the stream even when it fails, so the pointer must not be used again.
    m_file = nullptr;
    m_buffer.reset();
    if (!closed)
        report(kLineCloseFailed, kCouldNotClose, error);
    return closed;
}

void cOutputFile::report(int line, const char* what, int error)
{
    if (!m_reported) {
        m_reported = true;
        PKTG_Error(kSource, line, what + utf8(m_path) + ": " + std::strerror(error));
    }
    m_failed = true;
    PKTG_MarkRunFailed();
}

void cOutputFile::setRunInput(const System::Path& input)
{
    // Clears the previous run's device and inode, which would otherwise survive when the new input
    // is empty or cannot be found.
    gRunInput = sRunInput();
    gRunInput.path = input;
    struct stat file;
    if (!input.str().empty() && stat(utf8(input).c_str(), &file) == 0) {
        gRunInput.found = true;
        gRunInput.device = file.st_dev;
        gRunInput.inode = file.st_ino;
    }
}

void PKTG_RefuseInput(const System::Path& output, const System::Path& input)
{
    // Equal text is refused even when neither file exists; the comparison below needs both.
    if (output.str() == input.str())
        throwInput(output, input);
    struct stat in;
    struct stat out;
    if (stat(utf8(input).c_str(), &in) == 0 && lstat(utf8(output).c_str(), &out) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino)
        throwInput(output, input);
}

void PKTG_RefuseNonFile(const System::Path& output)
{
    struct stat existing;
    // A name that cannot be looked up passes here; createFile examines it again at the open.
    if (lstat(utf8(output).c_str(), &existing) == 0 && !replaceable(existing.st_mode))
        throwNotAFile(output);
}

// The bound must be at least 1: with 0, use() would close the file it has just opened.
cOpenFiles::cOpenFiles(std::size_t bound) : m_bound(bound) {}

cOpenFiles::~cOpenFiles()
{
    closeAll();
}

bool cOpenFiles::use(cOutputFile& file)
{
    if (file.failed())
        return false;
    auto found = std::find(m_files.begin(), m_files.end(), &file);
    if (found != m_files.end()) {
        // splice relinks the existing node, so nothing is allocated and no pointer is copied.
        m_files.splice(m_files.begin(), m_files, found);
        return true;
    }
    // Opened before it is listed, so a throw leaves the list unchanged. For a moment one file more
    // than the bound is open: with bound 2 and B, A listed, using C opens C, then closes A,
    // leaving C, B.
    file.open();
    m_files.push_front(&file);
    if (m_files.size() > m_bound) {
        cOutputFile* const oldest = m_files.back();
        m_files.pop_back();
        // The result is not passed on, because a failure here belongs to another file, which
        // records and reports it itself.
        oldest->close();
    }
    return true;
}

void cOpenFiles::forget(cOutputFile& file)
{
    // The list holds bare pointers, so a file must leave it before being destroyed. Does nothing
    // when the file is not listed.
    m_files.remove(&file);
}

bool cOpenFiles::closeAll()
{
    bool closed = true;
    // close() stands left of &&, so the remaining files are closed even after one has failed.
    for (cOutputFile* file : m_files)
        closed = file->close() && closed;
    m_files.clear();
    return closed;
}
