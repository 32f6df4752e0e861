// System::Io::File: the byte stream over one buffered C file stream. It is
// made as Rc::Heap<File> and held as Rc::Pointer<File> or as
// Rc::Pointer<BasicStream<unsigned char>>.
//
// open() first tests the open mode's requirement on the file system:
//
//   open mode         value  before opening
//   CreateNew         1      the path must not exist
//   CreateAlways      2      whatever lies under the path is deleted
//   OpenExisting      3      the path must be an existing regular file
//   OpenAlways        4      nothing
//   TruncateExisting  5      the path must be an existing regular file
//
// then picks the C library's mode text from the access mode, testing the
// rows of an access mode in order:
//
//   access     value  condition                       mode
//   Read       1      always (Append is ignored)      "rb"
//   Write      2      Flags::Append                   "ab"
//   Write      2      otherwise                       "wb"
//   ReadWrite  3      open mode TruncateExisting      "wb+"
//   ReadWrite  3      Flags::Append                   "ab+"
//   ReadWrite  3      the path exists                 "rb+"
//   ReadWrite  3      otherwise                       "wb+"
//   other             throws "Illegal Open Mode"
//
// The two create modes create the file exclusively (O_CREAT | O_EXCL, no
// link followed): whatever appears under the name after the test or the
// deletion, a planted symbolic link above all, makes the open fail instead
// of being written through. The new file may be read and written by all,
// less the umask, or with Flags::OwnerOnly by its owner alone (mode 0600).
//
// Temporary files (createTemp, openTemp) are new, empty files of mode 0600
// in the temporary directory (System::FileSystem::prepareTempDirectory,
// which makes it when it is missing and says which directory it is when it
// cannot be used), each under a name of its own that begins with
// "ZNT-Tools-<pid>" and ends in ".tmp"; the file is removed when it is
// closed (or destroyed), since nothing reads it afterwards.
//
// Reads and writes go straight to the C stream, without a buffer of their
// own; getSize() asks the file system and so does not count data still in
// the C stream's buffer.
#pragma once

#include <cstdint>
#include <cstdio>

#include "Lang/Enumeration.h"
#include "Mem/RefCount.h"
#include "System/Io/BasicStream.h"
#include "System/Path.h"

namespace System::Io {

// The enumerations are unsigned 32-bit values; every value of that type is
// one a caller may pass (and the file refuses or ignores those it does not
// name).
struct FileOpenModeEnumerationTraits
{
    enum Enum : std::uint32_t
    {
        CreateNew = 1,
        CreateAlways = 2,
        OpenExisting = 3,
        OpenAlways = 4,
        TruncateExisting = 5
    };
};

typedef Lang::Enumeration<FileOpenModeEnumerationTraits> FileOpenMode;

// 0 stands for no access, the state of a closed file.
struct FileAccessModeEnumerationTraits
{
    enum Enum : std::uint32_t
    {
        Read = 1,
        Write = 2,
        ReadWrite = 3
    };
};

typedef Lang::Enumeration<FileAccessModeEnumerationTraits> FileAccessMode;

class File : public BasicStream<unsigned char>
{
public:
    struct Flags
    {
        enum Enum : std::uint32_t
        {
            Append = 1,   // every write lands at the end
            OwnerOnly = 2 // a file the open creates gets mode 0600
        };
    };

    // A closed file.
    File();

    // Opens the file (see the table above). Throws Lang::Exception "File
    // already open", "File: <path> already exists." (CreateNew), "File:
    // <path> does not exist." (OpenExisting, TruncateExisting), "Illegal
    // Open Mode" (an access mode other than 1 to 3; for CreateAlways before
    // anything is deleted), the file system's "Could not delete ..." and
    // Lang::ErrnoException "Failed to Open File \"<path>\"". The share mode
    // has no effect. A failed open leaves the file closed and unchanged.
    void open(Path const& path, FileOpenMode const& openMode, FileAccessMode const& access,
              FileAccessMode const& shareMode, Flags::Enum flags);

    // A new counted file, opened by openTemp().
    static Rc::Pointer<File> createTemp();

    // Opens a new temporary file for reading and writing.
    void openTemp();

    // Closes the stream if one is open (a temporary file is removed), then
    // empties the path and sets the access mode to 0. The stream's buffered
    // bytes are flushed first; when that or the close fails, the file is
    // closed all the same and Lang::ErrnoException "fflush failed" or
    // "fclose failed" reports it: the bytes may not have reached the file.
    void close() override;

    // Up to n bytes; 0 at the end of the file. n = 0 returns 0 even when
    // closed.
    unsigned long long read(unsigned char* data, unsigned long long n) override;

    // The count written. n = 0 returns 0 even when closed.
    unsigned long long write(unsigned char const* data, unsigned long long n) override;

    // The origin's value is the C library's whence. Begin returns the offset
    // itself; the other origins the position the stream reports.
    unsigned long long seek(long long offset, Lang::Enumeration<SeekFromEnumerationTraits> origin) override;

    void flush() override;

    // Does nothing: the file keeps its size.
    void setSize(unsigned long long size) override;

    virtual bool isOpen() const;

    // The C stream's end-of-file indicator.
    virtual bool eof() const;

    // The size the file system reports for the stored path.
    virtual unsigned long long getSize() const;

    // The access mode given to the open, 0 while closed.
    virtual unsigned int getAccess() const;

    Path getPath() const;

    // The descriptor under the open C stream, -1 while closed: for reading
    // the file by other means (a mapping) beside the stream.
    int getDescriptor() const;

    // Closes, errors ignored.
    ~File() override;

    File(File const&) = delete;
    File& operator=(File const&) = delete;

private:
    // What closing the stream met: the failing step's message and its
    // errno, or no message.
    struct CloseResult
    {
        char const* failed = nullptr;
        int error = 0;
    };
    CloseResult closeStream();

    // The open mode's requirement on the file system (the left half of the
    // table above).
    void verifyOpenRequirements(Path const& path, FileOpenMode const& openMode, FileAccessMode const& access) const;

    Path m_path;
    unsigned int m_access;
    FILE* m_stream;
    // A temporary file: removed when it is closed.
    bool m_temporary;
};

} // namespace System::Io
