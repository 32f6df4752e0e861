// The output files of a capture run (capture files, pppd record files) at
// the C library's level: where one may be opened, and how its failures
// reach the run.
//
// Opening never follows a symbolic link and never writes into anything but
// a regular file of the output directory:
//
//   open     what lies under the name          what happens
//   first    nothing                           a new file (O_CREAT | O_EXCL | O_NOFOLLOW)
//            a regular file or a link          the file or the link itself is removed, then a new file
//            anything else (a directory ...)   refused
//   again    a regular file                    opened for appending (O_APPEND | O_NOFOLLOW)
//            anything else, or nothing         refused
//
// A name whose file is the run's input (the same path, or the same device
// and inode) is refused before anything is removed. A refused open throws
// (Lang::ErrnoException "Failed to Open File \"<path>\"" with the reason, or
// Lang::Exception naming the path and why) and leaves the file closed.
//
// Writing, flushing and closing report their failure once per file: an
// error line naming the file and the reason goes to the error stream and
// the Android log, and the run is marked failed (Pakettor/RunFailure.h).
// From then on the file is failed: it takes no more bytes and is never
// opened again, so a file cut by a full disk never gets records appended
// after its cut.
#pragma once

#include <cstddef>
#include <cstdio>
#include <list>
#include <memory>

#include "System/Path.h"

class cOutputFile
{
public:
    // bufferSize: a buffer of the file's own while it is open, on every
    // open: the bytes gather there and go to the C stream, unbuffered, in
    // pieces this large (a piece that does not fit goes straight down after
    // what is pending). 0 leaves the C library's buffering.
    explicit cOutputFile(const System::Path& path, std::size_t bufferSize = 0);
    // A stream already open (with an empty path): written and closed here,
    // never opened again once closed.
    explicit cOutputFile(FILE* file);
    // Closes, reporting a failure.
    ~cOutputFile();

    cOutputFile(const cOutputFile&) = delete;
    cOutputFile& operator=(const cOutputFile&) = delete;

    // Opens the file for writing at its end: created the first time,
    // reopened for appending after a close (see the table above). Throws
    // when the open is refused. Nothing to do when the file is open.
    void open();
    // Reports a refused open: its message as the error line (once per
    // file), the run marked failed. The file may be opened again later.
    void reportRefusal(const char* message);

    // All n bytes or false (reported).
    bool write(const void* data, std::size_t n);
    // What the buffer and the C stream hold goes down; false (reported)
    // when it cannot.
    bool flush();
    // Writes what is pending and closes; false (reported) when either
    // failed. Nothing to do when the file is closed.
    bool close();

    bool failed() const { return m_failed; }
    const System::Path& getPath() const { return m_path; }

    // The run's input, which no output may replace; an empty path while no
    // run is under way. Process-wide, as the run is.
    static void setRunInput(const System::Path& input);

private:
    // The error line for this file, once; the file is failed from then on.
    void report(int line, const char* what, int error);
    // Hands the buffer's bytes to the C stream; the errno of a failure.
    int drain();
    // drain, then the C stream's flush; the errno of a failure.
    int pushDown();

    System::Path m_path;
    FILE* m_file;
    std::size_t m_bufferSize;
    std::unique_ptr<char[]> m_buffer; // while it is open
    std::size_t m_pending;            // the bytes in it
    bool m_opened; // opened at least once: the next open appends
    bool m_failed;
    bool m_reported;
};

// Throws when an output path names the file of the input: the same path
// text, or the same device and inode (a hard link, a directory reached
// through a link). The message names both.
void PKTG_RefuseInput(const System::Path& output, const System::Path& input);

// Throws when something other than a regular file or a symbolic link lies
// under an output's name: only those are replaced by a new output.
void PKTG_RefuseNonFile(const System::Path& output);

// The output files of a run that are open, at most `bound` of them between
// calls: using a closed one opens it again (for appending), and the least
// recently used one is closed when the bound is passed.
class cOpenFiles
{
public:
    explicit cOpenFiles(std::size_t bound);
    // Closes every file still open.
    ~cOpenFiles();

    cOpenFiles(const cOpenFiles&) = delete;
    cOpenFiles& operator=(const cOpenFiles&) = delete;

    // Makes the file the most recently used, opening it when it is closed
    // (what the open throws passes out, and the file stays out of the
    // list). False for a failed file, which is never opened again.
    bool use(cOutputFile& file);
    // Takes the file out of the list without closing it (its owner is
    // about to close it).
    void forget(cOutputFile& file);
    // Closes every open file; false when a close failed (each reported).
    bool closeAll();


private:
    std::size_t m_bound;
    std::list<cOutputFile*> m_files; // most recently used first
};
