/*
 * Turns the errno value of a failed C library call into a readable exception message. The
 * constructor passes the number to describe(), which looks it up in a constant table, and joins
 * the caller's text to the description found there. The result goes into the message that the
 * Exception base stores, so reading it later needs no lookup. The table is read-only, so
 * concurrent throws share it without locking.
 */
#include "Lang/ErrnoException.h"

namespace Lang {

namespace {

// One table row. It holds only a number and a pointer to a literal, so the table can be constexpr
// and is ready before any dynamic initialisation runs.
struct ErrnoText
{
    int number;
    // A string literal with static storage, so describe() can hand out the pointer without copying
    // or passing ownership.
    char const* description;
};

// By number, as Linux numbers them; exact numbers only.
constexpr ErrnoText kDescriptions[] = {
    {0, "No Error"},
    {2, "No such file or directory. The specified file or directory does not exist or cannot be found. This "
        "message can occur whenever a specified file does not exist or a component of a path does not specify an "
        "existing directory."},
    {7, "Argument list too long."},
    {8, "Exec format error. An attempt was made to execute a file that is not executable or that has an invalid "
        "executable-file format."},
    {9, "Bad file number. There are two possible causes: 1) The specified file descriptor is not a valid value or "
        "does not refer to an open file. 2) An attempt was made to write to a file or device opened for read-only "
        "access."},
    {10, "No spawned processes."},
    {11, "No more processes. An attempt to create a new process failed because there are no more process slots, or "
         "there is not enough memory, or the maximum nesting level has been reached."},
    {12, "Not enough core. Not enough memory is available for the attempted operator. For example, this message can "
         "occur when insufficient memory is available to execute a child process, or when the allocation request in "
         "a _getcwd call cannot be satisfied."},
    {13, "Permission denied. The file's permission setting does not allow the specified access. This error "
         "signifies that an attempt was made to access a file (or, in some cases, a directory) in a way that is "
         "incompatible with the file's attributes. For example, the error can occur when an attempt is made to read "
         "from a file that is not open, to open an existing read-only file for writing, or to open a directory "
         "instead of a file. Under MS-DOS operating system versions 3.0 and later, EACCES may also indicate a "
         "locking or sharing violation. The error can also occur in an attempt to rename a file or directory or to "
         "remove an existing directory."},
    {17, "Files exist. An attempt has been made to create a file that already exists. For example, the _O_CREAT and "
         "_O_EXCL flags are specified in an _open call, but the named file already exists."},
    {18, "Cross-device link. An attempt was made to move a file to a different device (using the rename function)."},
    {22, "Invalid argument. An invalid value was given for one of the arguments to a function. For example, the "
         "value given for the origin when positioning a file pointer (by means of a call to fseek) is before the "
         "beginning of the file."},
    {24, "Too many open files. No more file descriptors are available, so no more files can be opened."},
    {28, "No space left on device. No more space for writing is available on the device (for example, when the disk "
         "is full)."},
    {33, "Math argument."},
    {34, "Result too large. An argument to a math function is too large, resulting in partial or total loss of "
         "significance in the result. This error can also occur in other functions when an argument is larger than "
         "expected (for example, when the buffer argument to _getcwd is longer than expected)."},
    {35, "Resource deadlock would occur. The argument to a math function is not in the domain of the function."},
    {84, "Illegal sequence of bytes (for example, in an MBCS string)."},
};

// The description of one errno value; "Unknown Errno" for a value without
// one, negative values included.
char const* describe(int error)
{
    // Compares for equality row by row, so gaps in the numbering need no filler rows: 13 stops at
    // its own row, while 14 runs through the table and matches nothing.
    for (ErrnoText const& entry : kDescriptions)
        if (entry.number == error)
            return entry.description;
    // The result is never null, so the constructor can append it unchecked.
    return "Unknown Errno";
}

} // namespace

ErrnoException::ErrnoException(String const& text, int error) : Exception(defaultMessage(), defaultLocation())
{
    // Replaces the placeholder message given to the base. With text "open" and error 24 the
    // message starts "open: Too many open files."; with error 5 it is "open: Unknown Errno". The
    // ": " keeps the argument non-empty, so what() never substitutes "(null message)" here.
    what(text + ": " + describe(error));
}

ErrnoException::~ErrnoException() = default;

} // namespace Lang
