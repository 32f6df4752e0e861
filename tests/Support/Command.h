// Running outside tools over files written by a test.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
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

// What a shell command writes to its standard output.
inline std::string CommandOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, n);
    pclose(pipe);
    return output;
}
