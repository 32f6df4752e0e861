// The file-backed vector: its bytes on disk read back with pread, the count
// that a flush records, the temporary file of a vector made without one,
// the range refusals and the references it hands out.
#include "Lang/Containers/LargeVector.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Lang/OutOfRangeException.h"
#include "System/FileSystem.h"
#include "Support/Bytes.h"
#include "Support/LangThrown.h"
#include "Support/TempDir.h"

namespace {

using System::Io::File;
using System::Io::FileAccessMode;
using System::Io::FileOpenMode;

// A block of 4096 bytes holds 512 elements of eight bytes; the counts and offsets in the tests
// below are chosen around that boundary.
typedef Lang::Containers::large_vector<unsigned long long, 4096> Vector;

constexpr File::Flags::Enum kPlain = static_cast<File::Flags::Enum>(0);

Rc::Pointer<File> Open(std::string const& path, FileOpenMode::Enum mode, FileAccessMode::Enum access)
{
    Rc::Pointer<File> file;
    file.create();
    file->open(System::Path(path.c_str()), mode, access, static_cast<FileAccessMode::Enum>(0), kPlain);
    return file;
}

// n bytes of the file at offset, read with the C library alone; fewer at its
// end.
Bytes Pread(std::string const& path, off_t offset, size_t n)
{
    // Opens the path again with a descriptor of its own, so the result shows what has reached the
    // file and not what the vector still caches.
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    Bytes out(n);
    ssize_t const got = fd < 0 ? 0 : ::pread(fd, out.data(), n, offset);
    if (fd >= 0)
        ::close(fd);
    // Cut to the bytes really read, so a request past the end returns less. The tests use this to
    // show that nothing follows the expected bytes; a failed open or read gives an empty result.
    out.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return out;
}

off_t SizeOf(std::string const& path)
{
    struct stat status;
    // A missing file gives -1, which no expected size equals.
    return ::stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

Bytes LittleEndian(unsigned long long value)
{
    Bytes out(8);
    // Lowest byte first, whatever the host's order: 513 is 0x201 and becomes 01 02 00 00 00 00 00
    // 00.
    for (int i = 0; i < 8; ++i)
        out[static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    return out;
}

// A value whose eight bytes all differ from those of its neighbours.
unsigned long long ValueOf(unsigned long long n)
{
    // The product is formed before the exclusive or, and n + 1 keeps the first value from being
    // the bare mask. ValueOf(0) is 0xA4A7A6A1A0A3A2AD.
    return 0x0102030405060708ull * (n + 1) ^ 0xA5A5A5A5A5A5A5A5ull;
}

// The temporary files of this process that lie in the temporary directory.
std::vector<std::string> OurTempFiles()
{
    std::string const directory = System::FileSystem::getInstance().getTempDirectory().toString().str();
    std::string const prefix = "ZNT-Tools-" + std::to_string(getpid());
    std::vector<std::string> out;
    // With an error code, a directory that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(directory, error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            out.push_back(entry.path().string());
    return out;
}

TEST(LargeVector, ElementsLieAtTheirNaturalOffsets)
{
    TempDir dir;
    std::string const path = dir.File("v.bin");
    {
        // The inner block ends the vector's life before the file is read. No flush is called, so
        // destruction alone has to write the elements and the count.
        Vector v(Open(path, FileOpenMode::CreateAlways, FileAccessMode::ReadWrite));
        // One element more than a block holds, so the last one starts the second block.
        v.resize(513);
        v.set(0, ValueOf(0)).set(511, ValueOf(511)).set(512, ValueOf(512));
    }
    EXPECT_EQ(Pread(path, 0, 8), LittleEndian(ValueOf(0)));
    // Element 511 is the last of its block, at 511 * 8 = 4088, and element 512 follows directly at
    // 4096, with nothing between the blocks.
    EXPECT_EQ(Pread(path, 4088, 8), LittleEndian(ValueOf(511)));
    EXPECT_EQ(Pread(path, 4096, 8), LittleEndian(ValueOf(512)));
    EXPECT_EQ(Pread(path, 8192, 8), LittleEndian(513));
    // Two whole blocks make 8192 bytes, and the eight-byte count behind them ends the file at
    // 8200.
    EXPECT_EQ(SizeOf(path), 8200);
}

TEST(LargeVector, FlushRecordsTheCountBehindTheElements)
{
    struct Row
    {
        unsigned long long count;
        // The count lies behind the last whole block in use: 1025 elements need three blocks, so
        // it goes to 3 * 4096 = 12288. An empty vector still leaves room for one block and has its
        // count at 4096.
        off_t offset;
    } const rows[] = {
        {513, 8192}, {512, 4096}, {0, 4096}, {1, 4096}, {1024, 8192}, {1025, 12288},
    };
    for (Row const& row : rows) {
        TempDir dir;
        std::string const path = dir.File("v.bin");
        {
            Vector v(Open(path, FileOpenMode::CreateAlways, FileAccessMode::ReadWrite));
            v.getCache();
            v.resize(row.count);
            // With a count of 0 there is no last element, and count - 1 would wrap round to 2^64 -
            // 1.
            if (row.count != 0)
                v.set(row.count - 1, ValueOf(row.count - 1));
            v.flush();
        }
        // Sixteen bytes are asked for but only eight may come back, so anything written behind the
        // count would show.
        EXPECT_EQ(Pread(path, row.offset, 16), LittleEndian(row.count)) << row.count;
        // The explicit flush is followed by the vector's destruction; together they must leave a
        // single count.
        EXPECT_EQ(SizeOf(path), row.offset + 8) << row.count;
        if (row.count != 0) {
            EXPECT_EQ(Pread(path, static_cast<off_t>(8 * (row.count - 1)), 8), LittleEndian(ValueOf(row.count - 1)));
        }
    }
}

TEST(LargeVector, AReadOnlyFileIsLeftAsItWas)
{
    TempDir dir;
    std::string const path = dir.File("v.bin");
    // Exactly two blocks of 1024 elements in all, with no count behind them.
    Bytes content(8192);
    for (unsigned long long n = 0; n < 1024; ++n) {
        Bytes const bytes = LittleEndian(ValueOf(n));
        std::copy(bytes.begin(), bytes.end(), content.begin() + static_cast<long>(8 * n));
    }
    {
        Rc::Pointer<File> const file = Open(path, FileOpenMode::CreateAlways, FileAccessMode::Write);
        file->write(content.data(), content.size());
    }
    {
        Vector v(Open(path, FileOpenMode::OpenExisting, FileAccessMode::Read));
        // The count has to be given here, as the file holds only elements.
        v.resize(1024);
        // Elements 511 and 512 lie on either side of the block boundary, so both blocks have to be
        // read.
        EXPECT_EQ(v.get(511), ValueOf(511));
        EXPECT_EQ(v.get(512), ValueOf(512));
        EXPECT_EQ(v.get(1023), ValueOf(1023));
        v.flush();
    }
    // Asks for more than the 8192 bytes written, so a count appended by the flush or the
    // destruction would make the result longer than the content.
    EXPECT_EQ(Pread(path, 0, 9000), content);
}

TEST(LargeVector, ReadsBackWhatAnEarlierVectorStored)
{
    TempDir dir;
    std::string const path = dir.File("v.bin");
    unsigned long long const count = 1500;
    {
        Vector v(Open(path, FileOpenMode::CreateAlways, FileAccessMode::ReadWrite));
        v.resize(count);
        // Filled from the end down, so the third block is touched before the first. The test comes
        // before the decrement: the body sees 1499 down to 0, and the unsigned index is not used
        // after it wraps.
        for (unsigned long long n = count; n-- > 0;)
            v.set(n, ValueOf(n));
    }
    // OpenExisting keeps the content, and the first vector is already destroyed, so its elements
    // have been written by now.
    Vector v(Open(path, FileOpenMode::OpenExisting, FileAccessMode::ReadWrite));
    v.resize(count);
    for (unsigned long long n = 0; n < count; ++n)
        ASSERT_EQ(v.get(n), ValueOf(n)) << n;
}

TEST(LargeVector, KeepsItsElementsInATemporaryFileOfItsOwn)
{
    // Other temporary files of this process may already exist, so the checks below compare with
    // this list instead of expecting none.
    std::vector<std::string> const before = OurTempFiles();
    {
        Vector v;
        // Making the vector creates no file yet; the file appears only as elements are stored.
        EXPECT_EQ(OurTempFiles(), before);
        unsigned long long const count = 3000;
        // Grows by one element at a time, so the count crosses a block boundary at each multiple
        // of 512; 3000 elements end up in six blocks.
        for (unsigned long long n = 0; n < count; ++n) {
            v.resize(n + 1);
            v.set(n, ValueOf(n));
        }
        // Blocks went to the file and came back while the cache reused them.
        for (unsigned long long n = 0; n < count; n += 7)
            ASSERT_EQ(v.get(n), ValueOf(n)) << n;
        // Read downwards as well, so the blocks are asked for in the opposite order.
        for (unsigned long long n = count; n-- > 0;)
            ASSERT_EQ(v.get(n), ValueOf(n)) << n;

        std::vector<std::string> const during = OurTempFiles();
        // All the blocks share one file. The check is an ASSERT because the search below needs
        // that one new path.
        ASSERT_EQ(during.size(), before.size() + 1);
        std::string temporary;
        for (std::string const& path : during)
            if (std::find(before.begin(), before.end(), path) == before.end())
                temporary = path;

        // No count for a temporary file: the flush writes nothing at all.
        off_t const size = SizeOf(temporary);
        v.flush();
        EXPECT_EQ(SizeOf(temporary), size);
    }
    // The file must be gone as soon as its vector is.
    EXPECT_EQ(OurTempFiles(), before);
}

TEST(LargeVector, RefusesElementsAtOrPastTheCount)
{
    Vector v;
    // An empty vector has no last element, so back() reports index 0 as out of range.
    LangThrown const empty = CatchLang([&] { v.back(); });
    EXPECT_TRUE(empty.Is<Lang::OutOfRangeException>());
    EXPECT_EQ(empty.what, "n (0) out of range");
    EXPECT_EQ(empty.where, "Lang/Containers/LargeVector(39) : back");

    v.resize(3);
    v.set(2, 7);
    struct Row
    {
        // The number in parentheses is compared exactly, so each text is tied to the location that
        // the library reports for that method.
        char const* where;
        std::function<void()> call;
    } const rows[] = {
        {"Lang/Containers/LargeVector(518) : get", [&] { v.get(3); }},
        {"Lang/Containers/LargeVector(498) : set", [&] { v.set(3, 1); }},
        {"Lang/Containers/LargeVector(635) : get_const_reference", [&] { v.get_const_reference(3); }},
    };
    for (Row const& row : rows) {
        LangThrown const thrown = CatchLang(row.call);
        EXPECT_TRUE(thrown.Is<Lang::OutOfRangeException>()) << row.where;
        EXPECT_EQ(thrown.what, "n (3) out of range");
        EXPECT_EQ(thrown.where, row.where);
    }
    // The largest index must be refused as it stands; adding one to it or turning it into a byte
    // offset would wrap round.
    EXPECT_EQ(CatchLang([&] { v.get(~0ull); }).what, "n (18446744073709551615) out of range");
    EXPECT_EQ(v.get(2), 7u);

    // Cache block ids are 32-bit: 2^29 cache blocks of 512 elements at most.
    v.resize(1ull << 38);
    // 2^29 blocks of 512 elements are 2^38 elements, which the resize before this accepts; a
    // single element more is refused, and the size stays at 2^38.
    LangThrown const tooLarge = CatchLang([&] { v.resize((1ull << 38) + 1); });
    EXPECT_EQ(tooLarge.what, "n (274877906945) out of range");
    EXPECT_EQ(tooLarge.where, "Lang/Containers/LargeVector(44) : resize");
    EXPECT_EQ(v.size(), 1ull << 38);
    v.resize(3);
    // Raising the count and lowering it again must leave the stored elements as they were.
    EXPECT_EQ(v.get(2), 7u);
}

TEST(LargeVector, ReferencesHoldUntilTheNextOperation)
{
    Vector v;
    v.resize(2000);
    for (unsigned long long n = 0; n < 2000; ++n)
        v.set(n, ValueOf(n));

    // Element 700 lies in block 1, which holds 512 to 1023. Asking for it again with no other
    // operation between must give the same address.
    unsigned long long const& reference = v.get_const_reference(700);
    EXPECT_EQ(&reference, &v.get_const_reference(700));
    EXPECT_EQ(reference, ValueOf(700));

    // The current block is block 0; back() lies in block 3, which nothing
    // holds once it has returned.
    EXPECT_EQ(v.get(1), ValueOf(1));
    // Valid only until the next call on the vector: the value is read at once, and the set() that
    // follows ends its use.
    unsigned long long const& last = v.back();
    EXPECT_EQ(last, ValueOf(1999));
    v.set(1999, 5);
    EXPECT_EQ(v.back(), 5u);
    // back() and get_const_reference() must both see the value just set, whichever way they reach
    // block 3.
    EXPECT_EQ(v.get_const_reference(1999), 5u);
}

// An element type of the diagnostic library's kind: eight bytes of a struct.
struct Stamp
{
    // Two four-byte members leave no padding, so the struct has the same size as the integer
    // element and the same 512 fit in a block.
    unsigned int low;
    unsigned int high;
};

TEST(LargeVector, HoldsAnyEightByteElement)
{
    TempDir dir;
    std::string const path = dir.File("v.bin");
    {
        Lang::Containers::large_vector<Stamp, 4096> v(Open(path, FileOpenMode::CreateAlways, FileAccessMode::ReadWrite));
        v.resize(600);
        v.set(599, Stamp{0x11223344u, 0x55667788u});
        EXPECT_EQ(v.get(599).high, 0x55667788u);
        EXPECT_EQ(v.back().low, 0x11223344u);
    }
    // Each member is stored lowest byte first, low before high, so 0x11223344 begins the element
    // as 44 33 22 11.
    EXPECT_EQ(Pread(path, 8 * 599, 8), Hex("44 33 22 11 88 77 66 55"));
    // 600 elements take two blocks, which puts the count at 8192.
    EXPECT_EQ(Pread(path, 8192, 8), LittleEndian(600));
}

} // namespace
