// A fresh directory for the files of one test, removed with everything in
// it when the object goes. When no directory can be made the test fails
// there and then (the constructor throws): its files must never land in
// some other directory, let alone in "/".
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

class TempDir
{
public:
    TempDir()
    {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        std::string pattern = (base / "mistrel-test-XXXXXX").string();
        if (error || mkdtemp(pattern.data()) == nullptr) {
            std::string why = "cannot make a directory " + pattern + ": " +
                              (error ? error.message() : std::string(strerror(errno)));
            ADD_FAILURE() << why;
            throw std::runtime_error(why);
        }
        mPath = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }

    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};
