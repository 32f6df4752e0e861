// The memory stream: overwriting then appending, the growth of its buffer,
// its seeks (End counts back from the end), setSize, and a buffer shared
// with its owner.
#include "System/Io/BasicMemoryStream.h"

#include <gtest/gtest.h>

#include "Support/Bytes.h"
#include "Support/LangThrown.h"

namespace {

using System::Io::SeekFrom;
typedef System::Io::BasicMemoryStream<unsigned char> MemoryStream;
typedef Lang::Containers::BasicSharedBuffer<unsigned char> SharedBuffer;

Bytes Contents(MemoryStream const& stream)
{
    SharedBuffer const& buffer = *stream.getBuffer();
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

TEST(BasicMemoryStream, OverwritesThenAppends)
{
    Rc::Pointer<SharedBuffer> shared;
    shared.create();
    Bytes const wxyz = {'w', 'x', 'y', 'z'};
    shared->assign(wxyz.data(), 4);
    Rc::Local<MemoryStream> stream(shared);
    // A stream over a given buffer starts at its start.
    EXPECT_EQ(stream.seek(0, SeekFrom::Current), 0u);
    EXPECT_EQ(stream.seek(2, SeekFrom::Begin), 2u);
    Bytes const af = {'A', 'B', 'C', 'D', 'E', 'F'};
    EXPECT_EQ(stream.write(af.data(), 6), 6u);
    // The owner of the buffer sees the write.
    EXPECT_EQ(Bytes(shared->data(), shared->data() + shared->size()), (Bytes{'w', 'x', 'A', 'B', 'C', 'D', 'E', 'F'}));
    EXPECT_EQ(stream.seek(0, SeekFrom::Current), 8u);

    Bytes out(10);
    EXPECT_EQ(stream.read(out.data(), 10), 0u);
    stream.seek(1, SeekFrom::Begin);
    EXPECT_EQ(stream.read(out.data(), 10), 7u);
    EXPECT_EQ(ToHex(out.data(), 7), ToHex(Bytes{'x', 'A', 'B', 'C', 'D', 'E', 'F'}));
}

TEST(BasicMemoryStream, GrowsByDoubling)
{
    Rc::Local<MemoryStream> stream;
    SharedBuffer const& buffer = *stream.getBuffer();
    EXPECT_TRUE(buffer.owned());
    EXPECT_EQ(buffer.capacity(), 0u);
    Bytes const bytes = Hex("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A");
    // Rows: bytes written; columns: size and capacity after it.
    struct Row
    {
        unsigned long long written, size, capacity;
    } const rows[] = {{5, 5, 5}, {1, 6, 10}, {20, 26, 40}, {0, 26, 40}};
    unsigned long long offset = 0;
    for (Row const& row : rows) {
        EXPECT_EQ(stream.write(bytes.data() + offset, row.written), row.written);
        offset += row.written;
        EXPECT_EQ(buffer.size(), row.size) << "after " << row.written;
        EXPECT_EQ(buffer.capacity(), row.capacity) << "after " << row.written;
    }
    EXPECT_EQ(Contents(stream), bytes);
}

TEST(BasicMemoryStream, SeeksInsideTheStreamOnly)
{
    Rc::Local<MemoryStream> stream;
    Bytes const ten = Hex("00 01 02 03 04 05 06 07 08 09");
    stream.write(ten.data(), 10);
    // End counts back from the end.
    EXPECT_EQ(stream.seek(2, SeekFrom::End), 8u);
    EXPECT_EQ(stream.seek(0, SeekFrom::End), 10u);
    EXPECT_EQ(stream.seek(-3, SeekFrom::Current), 7u);
    for (auto const& [offset, origin] : {std::pair{-1ll, SeekFrom::End}, {11ll, SeekFrom::Begin}, {-1ll, SeekFrom::Begin},
                                         {4ll, SeekFrom::Current}, {-9223372036854775807ll - 1, SeekFrom::End}}) {
        LangThrown const thrown = CatchLang([&, offset = offset, origin = origin] { stream.seek(offset, origin); });
        EXPECT_TRUE(thrown.Is<Lang::Exception>()) << offset;
        EXPECT_EQ(thrown.what, "Invalid seek operation");
        EXPECT_EQ(thrown.where, "System/Io/BasicMemoryStream(157) : seek");
        EXPECT_EQ(stream.seek(0, SeekFrom::Current), 7u);
    }
    EXPECT_EQ(stream.seek(10, SeekFrom::Begin), 10u);
    Bytes out(1);
    EXPECT_EQ(stream.read(out.data(), 1), 0u);
}

TEST(BasicMemoryStream, SetSizeLeavesThePosition)
{
    Rc::Local<MemoryStream> stream;
    Bytes const eight = Hex("11 22 33 44 55 66 77 88");
    stream.write(eight.data(), 8);
    stream.setSize(3);
    EXPECT_EQ(stream.seek(0, SeekFrom::Current), 8u);
    Bytes out(4);
    EXPECT_EQ(stream.read(out.data(), 4), 0u);
    // A write there lands at the position; the gap reads back as zeros.
    EXPECT_EQ(stream.write(eight.data(), 2), 2u);
    EXPECT_EQ(ToHex(Contents(stream)), "11 22 33 00 00 00 00 00 11 22");
    EXPECT_EQ(stream.seek(0, SeekFrom::Current), 10u);
}

TEST(BasicMemoryStream, ABorrowedBufferIsOverwrittenButNeverGrown)
{
    Bytes window = Hex("01 02 03 04");
    Rc::Pointer<SharedBuffer> borrowed;
    borrowed.create(window.data(), window.size());
    Rc::Pointer<MemoryStream> stream;
    stream.create(borrowed);
    Bytes const six = Hex("A1 A2 A3 A4 A5 A6");
    stream->seek(2, SeekFrom::Begin);
    LangThrown const thrown = CatchLang([&] { stream->write(six.data(), 6); });
    EXPECT_EQ(thrown.what, "Attempted expansion of unowned buffer");
    // The overwriting part has happened, and the position moved past it.
    EXPECT_EQ(ToHex(window), "01 02 A1 A2");
    EXPECT_EQ(stream->seek(0, SeekFrom::Current), 4u);
    EXPECT_EQ(CatchLang([&] { stream->setSize(2); }).what, "Attempted resize of unowned buffer");

    // An empty pointer gives a new empty buffer; close and flush do nothing.
    Rc::Local<MemoryStream> fresh{Rc::Pointer<SharedBuffer>()};
    EXPECT_TRUE(fresh.getBuffer()->owned());
    fresh.close();
    fresh.flush();
    EXPECT_EQ(fresh.write(six.data(), 6), 6u);
    EXPECT_EQ(ToHex(Contents(fresh)), "A1 A2 A3 A4 A5 A6");
}

} // namespace
