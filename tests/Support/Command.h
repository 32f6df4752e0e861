// Running outside tools over files written by a test.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "Support/Bytes.h"

// A file in /tmp holding the given bytes, removed when the object goes.
// Path() is empty when the file could not be written.
class TempFile
{
public:
    TempFile(const std::string& prefix, const Bytes& contents)
    {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        int fd = mkstemp(pattern.data());
        if (fd < 0)
            return;
        bool written = write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
        close(fd);
        mPath = pattern;
        if (!written)
            Remove();
    }
    ~TempFile() { Remove(); }

    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return mPath; }

private:
    void Remove()
    {
        if (!mPath.empty())
            unlink(mPath.c_str());
        mPath.clear();
    }

    std::string mPath;
};

struct CommandResult
{
    int status = -1; // the exit status, or -1 when the command did not exit normally
    std::string output;
};

// Runs a shell command and collects its standard output.
inline CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.output.append(chunk, n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// What a shell command writes to its standard output.
inline std::string CommandOutput(const std::string& command)
{
    return RunCommand(command).output;
}
