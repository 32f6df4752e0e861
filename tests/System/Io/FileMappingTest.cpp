// A mapping of a file open for reading: its bytes in place; a file cut
// short since is seen to be, so no reader touches a page past its end.
#include "System/Io/FileMapping.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Support/Files.h"
#include "Support/TempDir.h"

using System::Io::File;
using System::Io::FileMapping;

namespace {

Rc::Pointer<File> OpenForReading(const std::string& path)
{
    Rc::Pointer<File> file;
    file.create();
    file->open(System::Path(path.c_str()), System::Io::FileOpenMode::OpenExisting, System::Io::FileAccessMode::Read,
               System::Io::FileAccessMode::Read, File::Flags::Enum(0));
    return file;
}

} // namespace

TEST(FileMapping, HoldsOnlyWhatTheFileStillHolds)
{
    TempDir dir;
    const std::string path = dir.File("log");
    std::string bytes(3 << 20, '\0');
    for (std::size_t n = 0; n < bytes.size(); ++n)
        bytes[n] = static_cast<char>(n * 13);
    ASSERT_TRUE(PutFile(path, bytes));
    Rc::Pointer<File> file = OpenForReading(path);
    FileMapping mapping(*file);
    ASSERT_TRUE(mapping.valid());
    ASSERT_EQ(mapping.size(), bytes.size());
    EXPECT_TRUE(mapping.holds(bytes.size()));
    EXPECT_FALSE(mapping.holds(bytes.size() + 1));
    EXPECT_EQ(std::memcmp(mapping.data(), bytes.data(), bytes.size()), 0);
    // Pages given back read again from the file.
    mapping.release(4096, 2 << 20);
    EXPECT_EQ(std::memcmp(mapping.data(), bytes.data(), bytes.size()), 0);

    ASSERT_EQ(truncate(path.c_str(), 1 << 20), 0);
    EXPECT_FALSE(mapping.holds(bytes.size()));
    EXPECT_FALSE(mapping.holds((1 << 20) + 1));
    EXPECT_TRUE(mapping.holds(1 << 20));
    EXPECT_EQ(std::memcmp(mapping.data(), bytes.data(), 1 << 20), 0);
}

TEST(FileMapping, WhatCannotBeMappedIsNotValid)
{
    TempDir dir;
    ASSERT_TRUE(PutFile(dir.File("empty"), ""));
    Rc::Pointer<File> empty = OpenForReading(dir.File("empty"));
    EXPECT_FALSE(FileMapping(*empty).valid());
    EXPECT_FALSE(FileMapping(*empty).holds(0));
    Rc::Pointer<File> closed;
    closed.create();
    EXPECT_FALSE(FileMapping(*closed).valid());
}
