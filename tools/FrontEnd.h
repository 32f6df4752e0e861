// What the command-line front ends share: messages in the GNU form
// "<program>: <path>: <reason>" on standard error, the checks of the paths
// they are given, and the end of standard output, whose failed write fails
// the program.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

#include "Shared/Log.h"

// The reasons that no errno value words.
constexpr char kNotARegularFile[] = "Not a regular file";

inline void Complain(const char* program, const std::string& path, const std::string& reason)
{
    fprintf(stderr, "%s: %s: %s\n", program, path.c_str(), reason.c_str());
}

// Empty when the path names a regular file that this process can read;
// otherwise why not.
inline std::string ReadableFileProblem(const char* path)
{
    // Without O_NONBLOCK a named pipe would wait here for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return ErrorText(errno);
    struct stat status;
    std::string problem;
    if (fstat(fd, &status) != 0)
        problem = ErrorText(errno);
    else if (S_ISDIR(status.st_mode))
        problem = ErrorText(EISDIR);
    else if (!S_ISREG(status.st_mode))
        problem = kNotARegularFile;
    close(fd);
    return problem;
}

// Empty when the path names a directory that this process can make files
// in; otherwise why not.
inline std::string WritableDirectoryProblem(const char* path)
{
    struct stat status;
    if (stat(path, &status) != 0)
        return ErrorText(errno);
    if (!S_ISDIR(status.st_mode))
        return ErrorText(ENOTDIR);
    if (access(path, W_OK | X_OK) != 0)
        return ErrorText(errno);
    return "";
}

// The exit status: the one given, or 1 after "<program>: write error" when
// what went to standard output did not all get there (a full disk, a
// closed pipe).
inline int FinishOutput(const char* program, int status)
{
    // std::cout writes through stdout (the streams are in sync), and its
    // flush flushes stdout: the first failure sets errno.
    errno = 0;
    std::cout.flush();
    int error = errno;
    if (fflush(stdout) != 0 && error == 0)
        error = errno;
    if (std::cout.good() && !ferror(stdout))
        return status;
    if (error != 0)
        fprintf(stderr, "%s: write error: %s\n", program, ErrorText(error));
    else
        fprintf(stderr, "%s: write error\n", program);
    return 1;
}
