// Small helpers of the file tests: making files, links and pipes, and
// describing what lies under a path as one comparable text.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "Lang/ErrnoException.h"
#include "Support/LangThrown.h"

// Writes the text as the whole file; false when it cannot.
inline bool PutFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

inline std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What lies under the path, not following a link: "'<contents>'" for a
// regular file, "dir", "link", "fifo", "other" or "missing".
inline std::string Describe(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return "missing";
    if (S_ISREG(status.st_mode))
        return "'" + FileText(path) + "'";
    if (S_ISDIR(status.st_mode))
        return "dir";
    if (S_ISLNK(status.st_mode))
        return "link";
    if (S_ISFIFO(status.st_mode))
        return "fifo";
    return "other";
}

// The permission bits of what lies under the path, as "%o" prints them.
inline std::string ModeOf(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return "missing";
    std::ostringstream out;
    out << std::oct << (status.st_mode & 07777);
    return out.str();
}

// The message of a thrown exception with every occurrence of the path
// replaced by "P", and of a Lang::ErrnoException only the first sentence of
// its errno description; "" when the call returned.
inline std::string Message(const LangThrown& thrown, const std::string& path)
{
    std::string text = thrown.what;
    if (thrown.Is<Lang::ErrnoException>()) {
        std::string::size_type const description = text.find(": ");
        std::string::size_type const stop =
            description == std::string::npos ? std::string::npos : text.find('.', description);
        if (stop != std::string::npos)
            text.erase(stop + 1);
    }
    if (!path.empty())
        for (std::string::size_type at = text.find(path); at != std::string::npos; at = text.find(path, at + 1))
            text.replace(at, path.size(), "P");
    return text;
}
