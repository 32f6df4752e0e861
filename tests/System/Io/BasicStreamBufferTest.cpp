// The buffered stream over a recording stream: which calls reach the layer
// below, what the buffered stream's positions are, and what becomes of
// pending output when the layer below refuses it.
#include "System/Io/BasicStreamBuffer.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "Lang/NullPointerException.h"
#include "Lang/OutOfRangeException.h"
#include "Support/LangThrown.h"
#include "Support/RecordingStream.h"

namespace {

using System::Io::BasicStreamBuffer;
using System::Io::SeekFrom;
typedef std::vector<std::string> Calls;
typedef Rc::Pointer<BasicStreamBuffer<unsigned char>> BufferPointer;

struct Fixture
{
    explicit Fixture(unsigned long long size, Bytes content = {})
    {
        inner.create(std::move(content));
        buffer.create(inner, size);
    }

    Rc::Pointer<RecordingStream> inner;
    BufferPointer buffer;
};

TEST(BasicStreamBuffer, ReadsOfWholeBuffersGoStraightThrough)
{
    Bytes const content = Counting(100);
    Fixture f(16, content);
    Bytes out(48);
    EXPECT_EQ(f.buffer->read(out.data(), 48), 48u);
    EXPECT_EQ(out, Bytes(content.begin(), content.begin() + 48));
    EXPECT_EQ(f.inner->take(), (Calls{"read 48 -> 48"}));
    // Nothing is held back: the next byte comes from a new fill.
    EXPECT_EQ(f.buffer->seek(0, SeekFrom::Current), 48u);
    EXPECT_EQ(f.buffer->read(out.data(), 1), 1u);
    EXPECT_EQ(out[0], content[48]);
    EXPECT_EQ(f.inner->take(), (Calls{"seek 0 1 -> 48", "read 16 -> 16"}));

    // s + 1 wanted: one direct read of s and one fill.
    Fixture g(16, content);
    Bytes seventeen(17);
    EXPECT_EQ(g.buffer->read(seventeen.data(), 17), 17u);
    EXPECT_EQ(seventeen, Bytes(content.begin(), content.begin() + 17));
    EXPECT_EQ(g.inner->take(), (Calls{"read 16 -> 16", "read 16 -> 16"}));
    // The fill's other 15 bytes are handed out without a call.
    EXPECT_EQ(g.buffer->read(seventeen.data(), 15), 15u);
    EXPECT_EQ(seventeen[14], content[31]);
    EXPECT_TRUE(g.inner->take().empty());
}

TEST(BasicStreamBuffer, ReadsEndShortAtTheEnd)
{
    Bytes const content = Counting(21);
    Fixture f(8, content);
    Bytes out(30);
    EXPECT_EQ(f.buffer->read(out.data(), 5), 5u);
    EXPECT_EQ(f.buffer->read(out.data() + 5, 30), 16u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 21), content);
    EXPECT_EQ(f.buffer->read(out.data(), 30), 0u);
    EXPECT_EQ(f.inner->take(), (Calls{"read 8 -> 8", "read 24 -> 13", "read 8 -> 0", "read 24 -> 0", "read 8 -> 0"}));
}

TEST(BasicStreamBuffer, RandomReadsMatchTheContent)
{
    Bytes const content = Counting(10000);
    std::mt19937 random(5);
    for (unsigned long long size : {1ull, 7ull, 64ull, 4096ull}) {
        Fixture f(size, content);
        Bytes got;
        Bytes piece(300);
        for (;;) {
            unsigned long long const n = random() % 300;
            unsigned long long const k = f.buffer->read(piece.data(), n);
            got.insert(got.end(), piece.begin(), piece.begin() + static_cast<long>(k));
            if (n != 0 && k == 0)
                break;
            ASSERT_EQ(f.buffer->seek(0, SeekFrom::Current), got.size()) << "buffer " << size;
        }
        EXPECT_EQ(got, content) << "buffer " << size;
    }
}

TEST(BasicStreamBuffer, WritesGatherUntilASeekOrFlush)
{
    Fixture f(4096);
    Bytes const ten = Counting(10);
    EXPECT_EQ(f.buffer->write(ten.data(), 10), 10u);
    // The position query writes nothing and counts the pending bytes in.
    EXPECT_EQ(f.buffer->seek(0, SeekFrom::Current), 10u);
    EXPECT_EQ(f.inner->take(), (Calls{"seek 0 1 -> 0"}));
    f.buffer->flush();
    EXPECT_EQ(f.inner->take(), (Calls{"write 10 -> 10", "flush"}));
    EXPECT_EQ(f.inner->content, ten);

    // A write of nothing changes nothing, even with a full buffer.
    Fixture g(4);
    EXPECT_EQ(g.buffer->write(ten.data(), 4), 4u);
    EXPECT_EQ(g.buffer->write(ten.data(), 0), 0u);
    EXPECT_TRUE(g.inner->take().empty());
}

TEST(BasicStreamBuffer, LargeWritesGoStraightThroughInWholeBuffers)
{
    Fixture f(16);
    Bytes const content = Counting(100);
    EXPECT_EQ(f.buffer->write(content.data(), 5), 5u);
    EXPECT_EQ(f.buffer->write(content.data() + 5, 60), 60u);
    // 11 fill the buffer, which goes down; 48 of the other 49 go straight
    // down and the last one waits.
    EXPECT_EQ(f.inner->take(), (Calls{"write 16 -> 16", "write 48 -> 48"}));
    EXPECT_EQ(f.buffer->seek(0, SeekFrom::Current), 65u);
    f.buffer->close();
    EXPECT_EQ(f.inner->take(), (Calls{"seek 0 1 -> 64", "write 1 -> 1", "close"}));
    EXPECT_EQ(f.inner->content, Bytes(content.begin(), content.begin() + 65));

    // One element: at most one pending.
    Fixture g(1);
    EXPECT_EQ(g.buffer->write(content.data(), 3), 3u);
    EXPECT_EQ(g.inner->take(), (Calls{"write 1 -> 1", "write 2 -> 2"}));
}

TEST(BasicStreamBuffer, ShortWritesOfPendingOutputAreCompleted)
{
    Fixture f(4096);
    f.inner->writeLimit = 4;
    Bytes const ten = Counting(10);
    f.buffer->write(ten.data(), 10);
    f.buffer->flush();
    EXPECT_EQ(f.inner->take(), (Calls{"write 10 -> 4", "write 6 -> 4", "write 2 -> 2", "flush"}));
    EXPECT_EQ(f.inner->content, ten);

    // A layer that takes nothing: reported, and the rest stays pending.
    f.buffer->write(ten.data(), 10);
    f.inner->writeLimit = 0;
    LangThrown const thrown = CatchLang([&] { f.buffer->flush(); });
    EXPECT_TRUE(thrown.Is<Lang::Exception>());
    EXPECT_EQ(thrown.what, "Stream took none of the buffered output");
    f.inner->writeLimit = 3;
    f.buffer->flush();
    EXPECT_EQ(f.inner->content, ten + ten);
    EXPECT_EQ(f.buffer->seek(0, SeekFrom::Current), 20u);
}

TEST(BasicStreamBuffer, CloseReportsALostTailButTheDestructorDoesNot)
{
    Fixture f(4096);
    Bytes const ten = Counting(10);
    f.buffer->write(ten.data(), 10);
    f.inner->failWrites = true;
    EXPECT_THROW(f.buffer->close(), std::runtime_error);
    // The layer below is closed all the same, and a second close is quiet.
    EXPECT_EQ(f.inner->take(), (Calls{"write 10 -> throws", "close"}));
    f.buffer->close();
    EXPECT_TRUE(f.inner->take().empty());
    EXPECT_TRUE(CatchLang([&] { f.buffer->read(const_cast<unsigned char*>(ten.data()), 1); })
                    .Is<Lang::NullPointerException>());

    Rc::Pointer<RecordingStream> inner;
    inner.create();
    {
        BufferPointer buffer;
        buffer.create(inner, 4096);
        buffer->write(ten.data(), 10);
        inner->failWrites = true;
    }
    EXPECT_EQ(inner->take(), (Calls{"write 10 -> throws", "close"}));

    // Without a failure, destroying writes the tail and closes.
    inner->failWrites = false;
    {
        BufferPointer buffer;
        buffer.create(inner, 4096);
        buffer->write(ten.data(), 10);
    }
    EXPECT_EQ(inner->take(), (Calls{"write 10 -> 10", "close"}));
}

TEST(BasicStreamBuffer, SeeksCountFromTheBufferedPosition)
{
    Bytes const content = Counting(100);
    Fixture f(16, content);
    Bytes out(4);
    f.buffer->read(out.data(), 4);
    EXPECT_EQ(f.buffer->seek(0, SeekFrom::Current), 4u);
    // From the current position: 4 + 3, though the layer below stands at 16.
    EXPECT_EQ(f.buffer->seek(3, SeekFrom::Current), 7u);
    f.buffer->read(out.data(), 1);
    EXPECT_EQ(out[0], content[7]);
    EXPECT_EQ(f.inner->take(), (Calls{"read 16 -> 16", "seek 0 1 -> 16", "seek -9 1 -> 7", "read 16 -> 16"}));

    // A seek from the start drops the read-ahead: the next read is a fill.
    EXPECT_EQ(f.buffer->seek(0, SeekFrom::Begin), 0u);
    f.buffer->read(out.data(), 2);
    EXPECT_EQ(out[1], content[1]);
    EXPECT_EQ(f.inner->take(), (Calls{"seek 0 0 -> 0", "read 16 -> 16"}));

    // Writing after a seek, then seeking back from the current position.
    f.buffer->seek(50, SeekFrom::Begin);
    Bytes const ab = Hex("AA BB");
    f.buffer->write(ab.data(), 2);
    EXPECT_EQ(f.buffer->seek(-2, SeekFrom::Current), 50u);
    f.buffer->read(out.data(), 3);
    EXPECT_EQ(ToHex(out.data(), 3), "AA BB " + ToHex(&content[52], 1));
    EXPECT_EQ(f.buffer->seek(-1, SeekFrom::End), 99u);
}

TEST(BasicStreamBuffer, RefusesMissingPointersAndSizes)
{
    Rc::Pointer<RecordingStream> inner;
    inner.create();
    LangThrown const zero = CatchLang([&] { BufferPointer().create(inner, 0); });
    EXPECT_TRUE(zero.Is<Lang::OutOfRangeException>());
    EXPECT_EQ(zero.what, "Buffer size (0) out of range");
    EXPECT_EQ(zero.where, "System/Io/BasicStreamBuffer(83) : BasicStreamBuffer");
    // The reference taken is given back.
    EXPECT_EQ(inner->getRef(), 1);

    BufferPointer buffer;
    buffer.create(inner, 8);
    LangThrown const read = CatchLang([&] { buffer->read(nullptr, 0); });
    EXPECT_TRUE(read.Is<Lang::NullPointerException>());
    EXPECT_EQ(read.what, "Output data pointer is null");
    EXPECT_EQ(read.where, "System/Io/BasicStreamBuffer(139) : read");
    LangThrown const write = CatchLang([&] { buffer->write(nullptr, 0); });
    EXPECT_TRUE(write.Is<Lang::NullPointerException>());
    EXPECT_EQ(write.what, "Input data pointer is null");
    EXPECT_EQ(write.where, "System/Io/BasicStreamBuffer(223) : write");
    EXPECT_TRUE(inner->take().empty());

    // setSize is handed on at once.
    buffer->setSize(3);
    EXPECT_EQ(inner->take(), (Calls{"setSize 3"}));
}

} // namespace
