// The working directory changed for the length of one test and restored
// afterwards.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

class WorkingDirectory
{
public:
    explicit WorkingDirectory(std::string const& path)
    {
        char* const old = getcwd(nullptr, 0);
        mOld = old != nullptr ? old : "/";
        std::free(old);
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~WorkingDirectory() { EXPECT_EQ(chdir(mOld.c_str()), 0); }

    WorkingDirectory(WorkingDirectory const&) = delete;
    WorkingDirectory& operator=(WorkingDirectory const&) = delete;

private:
    std::string mOld;
};
