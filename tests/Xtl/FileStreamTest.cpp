// The UTF-8 file text streams: the bytes on disk in text and binary mode,
// the open-mode map with its refusals, positions, reading back with
// Lang::getline, and failures reported by the layers.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Lang/String.h"
#include "Support/LangThrown.h"
#include "Support/RecordingStream.h"
#include "Support/TempDir.h"
#include "Xtl/FileStreams/Fstream.h"
#include "Xtl/Getline.h"

namespace {

// The tests write through Xtl::OfileStream, usually in an inner scope whose end closes the stream,
// and then compare the raw bytes on disk with plain standard streams, so newline changes made by
// the code under test stay visible. Reading tests go the other way: WriteFile lays down exact
// bytes and Xtl::IfileStream reads them. The second half drops the file and drives the newline
// filter directly over a recording byte stream, which shows how the text was cut into writes.
// ReadFile returns an empty string for a missing file as well as for an empty one.
std::string ReadFile(std::string const& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(std::string const& name, std::string const& bytes)
{
    // Binary mode keeps "\r\n" as given; opening also discards whatever the file held before.
    std::ofstream out(name, std::ios::binary);
    out << bytes;
}

System::Path PathOf(std::string const& name)
{
    return System::Path(Lang::String(name.c_str()));
}

// GoogleTest builds a new fixture object for each test, so mDir is not shared between tests.
// Within one test, Name() without an argument keeps giving the same path.
class FileStreamTest : public ::testing::Test
{
protected:
    std::string Name(char const* name = "out.txt") const { return mDir.File(name); }
    TempDir mDir;
};

TEST_F(FileStreamTest, BytesOnDiskInTextAndBinaryMode)
{
    using std::ios_base;
    struct Row
    {
        ios_base::openmode mode;
        std::vector<std::string> writes; // each flushed before the next
        std::string bytes;
    };
    // The byte 0xFF cannot occur in valid UTF-8. Text mode drops it, while binary mode passes it
    // through.
    std::string const ff(1, static_cast<char>(0xFF));
    // In text mode a '\r' becomes '\n' at once, and a '\n' straight after a '\r' is swallowed. So
    // "a\r\nb\nc\r" gives "a\nb\nc\n", but "\n\r" gives two newlines because the order is
    // reversed.
    Row const rows[] = {
        {ios_base::out, {"a\r\nb\nc\r"}, "a\nb\nc\n"},
        {ios_base::out | ios_base::binary, {"a\r\nb\nc\r"}, "a\r\nb\nc\r"},
        {ios_base::out, {"\n\r"}, "\n\n"},
        {ios_base::out, {"\r\r"}, "\n\n"},
        {ios_base::out, {"x\r", "\ny"}, "x\ny"}, // the previous character survives a flush
        {ios_base::out, {"p" + ff + "q"}, "pq"},
        {ios_base::out | ios_base::binary, {"p" + ff + "q"}, "p" + ff + "q"},
    };
    for (Row const& row : rows) {
        {
            // The rows share one file, so trunc clears what the row before left.
            Xtl::OfileStream os(PathOf(Name()), row.mode | ios_base::trunc);
            for (std::string const& w : row.writes) {
                os << w;
                os.flush();
            }
            ASSERT_TRUE(os.good());
        }
        EXPECT_EQ(ReadFile(Name()), row.bytes) << row.writes[0];
    }
}

TEST_F(FileStreamTest, SeekForgetsThePreviousCharacter)
{
    {
        Xtl::OfileStream os(PathOf(Name()), std::ios_base::out);
        os << "x\r";
        // This seek does not move the position, since the stream is already at the end. It only
        // breaks the link between '\r' and '\n'; without it the pair would collapse into a single
        // newline.
        os.seekp(0, std::ios_base::end);
        os << "\n";
    }
    EXPECT_EQ(ReadFile(Name()), "x\n\n");
}

TEST_F(FileStreamTest, LongTextCrossesEveryBuffer)
{
    // The text comes to 31,890 characters, so "\r\n" pairs and lines may be split wherever a
    // buffer ends.
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    std::string expected;
    for (int i = 0; i < 3000; ++i)
        expected += "line " + std::to_string(i) + "\n";
    {
        Xtl::OfileStream os(PathOf(Name()), std::ios_base::out);
        os << text;
    }
    EXPECT_EQ(ReadFile(Name()), expected);

    Xtl::IfileStream in(PathOf(Name()), std::ios_base::in);
    Lang::String line;
    int count = 0;
    while (Lang::getline(in, line, L'\n')) {
        ASSERT_EQ(line.str(), "line " + std::to_string(count));
        ++count;
    }
    EXPECT_EQ(count, 3000);
}

TEST_F(FileStreamTest, OpenModeMatrix)
{
    using std::ios_base;
    struct Row
    {
        ios_base::openmode mode;
        bool exists;       // "old" lies in the file before
        // Otherwise the number expected inside thrown.where, which tells the separate refusals
        // apart.
        int throwLine;     // 0: opens
        char const* after; // the file after writing "new" (or reading) and closing
    };
    ios_base::openmode const in = ios_base::in, out = ios_base::out, trunc = ios_base::trunc,
                             app = ios_base::app, ate = ios_base::ate;
    // Without in or out the open is refused with 175. Reading alone refuses trunc with 135 and app
    // with 140; with both flags 135 wins, so trunc is checked first. A refused open must leave
    // "old" untouched. With out, a missing file is created even when in is also set.
    Row const rows[] = {
        {ios_base::openmode(), true, 175, "old"},
        {trunc, true, 175, "old"},
        {app, true, 175, "old"},
        {in | trunc, true, 135, "old"},
        {in | trunc | app, true, 135, "old"},
        {in | app, true, 140, "old"},
        {out, true, 0, "new"},
        {out, false, 0, "new"},
        {out | app, true, 0, "oldnew"},
        {out | trunc, true, 0, "new"},
        {out | trunc | app, true, 0, "new"},
        {in, true, 0, "old"},
        {in | out, true, 0, "new"},
        {in | out, false, 0, "new"},
        {in | out | app, true, 0, "oldnew"},
        {in | out | trunc, true, 0, "new"},
        {in | out | ate, true, 0, "oldnew"},
    };
    for (Row const& row : rows) {
        std::string const name = Name();
        std::remove(name.c_str());
        if (row.exists)
            WriteFile(name, "old");
        LangThrown thrown = CatchLang([&] {
            // The refused modes in the table all lack out, so they reach the IfileStream
            // constructor, which throws before the word is read.
            if (row.mode & out) {
                Xtl::OfileStream os(PathOf(name), row.mode);
                os << "new";
            } else {
                Xtl::IfileStream is(PathOf(name), row.mode);
                std::string word;
                is >> word;
                EXPECT_EQ(word, "old");
            }
        });
        if (row.throwLine != 0) {
            EXPECT_TRUE(thrown.Is<Lang::Exception>()) << row.mode;
            EXPECT_EQ(thrown.what, "Invalid file open flags");
            EXPECT_EQ(thrown.where, "Xtl/Fstream(" + std::to_string(row.throwLine) + ") : open");
        } else {
            EXPECT_EQ(thrown.type, nullptr) << row.mode << " " << thrown.what;
        }
        EXPECT_EQ(ReadFile(name), row.after) << row.mode;
    }
}

TEST_F(FileStreamTest, ReadingAMissingFileThrowsTheFilesException)
{
    LangThrown thrown = CatchLang([&] { Xtl::IfileStream is(PathOf(Name("missing.txt")), std::ios_base::in); });
    EXPECT_TRUE(thrown.type != nullptr);
    EXPECT_NE(thrown.what.find("does not exist."), std::string::npos) << thrown.what;
}

TEST_F(FileStreamTest, PositionsAreTheStreamsOwn)
{
    Xtl::OfileStream os(PathOf(Name()), std::ios_base::out | std::ios_base::binary);
    os << "0123456789";
    // The ten characters are still buffered, yet they count towards the position.
    EXPECT_EQ(static_cast<long long>(os.tellp()), 10);
    EXPECT_EQ(ReadFile(Name()), ""); // the query wrote nothing
    // Position 10 minus 4 is 6, so "xy" replaces the digits 6 and 7.
    os.seekp(-4, std::ios_base::cur);
    os << "xy";
    os.flush();
    EXPECT_EQ(ReadFile(Name()), "012345xy89");

    Xtl::IfileStream in(PathOf(Name()), std::ios_base::in);
    char word[4] = {};
    in.read(word, 3);
    EXPECT_EQ(std::string(word), "012");
    EXPECT_EQ(static_cast<long long>(in.tellg()), 3);
    // The offset counts from the three characters handed out, not from how far the buffer has read
    // ahead: 3 + 2 = 5.
    in.seekg(2, std::ios_base::cur);
    EXPECT_EQ(in.get(), '5');
}

TEST_F(FileStreamTest, CrLfFileReadBackWithGetline)
{
    WriteFile(Name(), "ab\r\ncd\n<x>y");
    Xtl::IfileStream in(PathOf(Name()), std::ios_base::in);
    Lang::String line;
    ASSERT_TRUE(Lang::getline(in, line, L'\n'));
    EXPECT_EQ(line.str(), "ab");
    ASSERT_TRUE(Lang::getline(in, line, L'\n'));
    EXPECT_EQ(line.str(), "cd");
    ASSERT_TRUE(Lang::getline(in, line, L'>'));
    EXPECT_EQ(line.str(), "<x");
    // No '<' follows, so the rest of the file is returned and the call still succeeds. Only the
    // next call, with nothing left, fails.
    ASSERT_TRUE(Lang::getline(in, line, L'<'));
    EXPECT_EQ(line.str(), "y");
    EXPECT_FALSE(Lang::getline(in, line, L'\n'));
}

TEST_F(FileStreamTest, DoublesAndTextInAFile)
{
    {
        Xtl::OfileStream os(PathOf(Name()), std::ios_base::out);
        os << "v=" << 1234567.0 << ' ' << 0.5 << std::endl;
    }
    // The default precision of six digits rounds 1234567 to 1.23457e+006, and the exponent has at
    // least three digits.
    EXPECT_EQ(ReadFile(Name()), "v=1.23457e+006 0.5\n");
}

TEST_F(FileStreamTest, CloseReportsAFailedWrite)
{
    // /dev/full takes a few bytes into the buffers and fails when they are
    // flushed: the explicit close says so, the destructor stays quiet.
    Xtl::OfileStream os(System::Path(Lang::String("/dev/full")), std::ios_base::out | std::ios_base::binary);
    os << "ten bytes.";
    ASSERT_TRUE(os.good());
    os.close();
    EXPECT_TRUE(os.fail());
    EXPECT_FALSE(os.bad());

    // Text past the buffers fails while it is written: badbit.
    Xtl::OfileStream big(System::Path(Lang::String("/dev/full")), std::ios_base::out | std::ios_base::binary);
    big << std::string(100000, 'x');
    EXPECT_TRUE(big.bad());

    Xtl::OfileStream fine(PathOf(Name()), std::ios_base::out);
    fine << "ok";
    fine.close();
    EXPECT_FALSE(fine.fail());
    EXPECT_EQ(ReadFile(Name()), "ok");
}

} // namespace

namespace {

// The newline filter over the text adapter over a recording byte stream.
struct Layers
{
    Layers()
    {
        recorder.create();
        // The adapter is given the recorder through its byte stream base, and the filter gets the
        // adapter the same way, so text runs filter, adapter, recorder.
        Rc::Pointer<System::Io::BasicStream<unsigned char>> bytes = recorder;
        adapter.create(bytes);
        Rc::Pointer<System::Io::BasicStream<char>> text = adapter;
        filter.create(text);
    }
    std::string Content() const { return std::string(recorder->content.begin(), recorder->content.end()); }

    // Kept under its concrete type so that tests can set writeLimit and inspect calls, content and
    // closed.
    Rc::Pointer<RecordingStream> recorder;
    Rc::Pointer<Xtl::BasicTextStreamAdapter<Lang::Platform::Utf8>> adapter;
    Rc::Pointer<Xtl::BasicNewlineStreamFilter<Lang::Platform::Utf8>> filter;
};

TEST(NewlineFilter, RunsGoDownWholeAndShortWritesAreCompleted)
{
    Layers layers;
    // The literal is split because "\xFFe" would be read as one longer hex escape. It holds eight
    // characters before the terminating zero.
    char const text[] = "ab\r\ncd\xFF" "e";
    EXPECT_EQ(layers.filter->write(text, 8), 8u); // every character taken
    EXPECT_EQ(layers.Content(), "ab\ncde");
    // The four writes are "ab", the newline made from '\r', "cd" and "e". The swallowed '\n' and
    // the dropped 0xFF end a run but cause no write of their own.
    EXPECT_EQ(layers.recorder->calls,
              (std::vector<std::string>{"write 2 -> 2", "write 1 -> 1", "write 2 -> 2", "write 1 -> 1"}));

    Layers limited;
    // "abcde" is longer than the limit, so what a short write leaves over has to be offered again.
    limited.recorder->writeLimit = 2;
    EXPECT_EQ(limited.filter->write("abcde\n", 6), 6u);
    EXPECT_EQ(limited.Content(), "abcde\n");

    Layers none;
    // A write that takes nothing makes no progress, so retrying could go on for ever; the filter
    // throws instead.
    none.recorder->writeLimit = 0;
    LangThrown thrown = CatchLang([&] { none.filter->write("abc", 3); });
    EXPECT_EQ(thrown.what, "Stream took none of the text");
    EXPECT_EQ(thrown.where, "Xtl/Fstream(29) : writeAll");
}

TEST(NewlineFilter, SeeksOtherThanTheQueryForgetThePreviousCharacter)
{
    Layers layers;
    layers.filter->write("\r", 1);
    // Offset 0 from Current is the position query. It keeps the remembered '\r', so the '\n' that
    // follows is still swallowed.
    layers.filter->seek(0, System::Io::SeekFrom::Current);
    layers.filter->write("\n", 1);
    EXPECT_EQ(layers.Content(), "\n");
    layers.filter->write("\r", 1);
    // Two bytes are stored by now, so offset 2 is where the stream already stands. The previous
    // character is forgotten all the same, and the '\n' is written as a third newline.
    layers.filter->seek(2, System::Io::SeekFrom::Begin);
    layers.filter->write("\n", 1);
    EXPECT_EQ(layers.Content(), "\n\n\n");
    layers.filter->close();
    EXPECT_TRUE(layers.recorder->closed);
}

} // namespace
