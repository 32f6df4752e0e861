// The message-hash tables: hash-file lines and tags, lookups with their
// not-found text, loading from files and printing back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Diag/VShrinkHash.h"
#include "Support/LangThrown.h"
#include "Support/TempDir.h"
#include "Xtl/StringStream.h"

namespace {

typedef Diag::VShrink3Hash Table;

// Uses the istream overload of parse on a table of its own, so no entry or version carries over
// from one case to the next.
Rc::Pointer<Table> parsed(std::string const& text)
{
    Rc::Pointer<Table> table;
    table.create();
    std::istringstream in(text);
    table->parse(in);
    return table;
}

void writeFile(std::string const& path, std::string const& text)
{
    // Binary mode keeps "\r\n" as written, and the temporary stream closes at the end of the
    // statement, so the bytes are in the file before a test loads it.
    std::ofstream(path, std::ios::binary) << text;
}

System::Path pathOf(std::string const& path) { return System::Path(Lang::String(path.c_str())); }

// Copies by length and not up to a NUL, so a stray NUL in a library string would make the
// comparison fail.
std::string str(Lang::String const& s) { return std::string(s.data(), s.size()); }

} // namespace

TEST(VShrink3Hash, EmptyAndCommentOnlyTextsGiveNothing)
{
    // The last text has no line end: a final comment line must be recognised without one.
    for (char const* text : {"", "\n\n", "# a comment\n\n#\n", "# no line end"}) {
        Rc::Pointer<Table> const table = parsed(text);
        EXPECT_EQ(table->size(), 0u) << text;
        EXPECT_EQ(table->getVersion(), 0u) << text;
    }
}

TEST(VShrink3Hash, VersionTag)
{
    // Tag names match in either case, spaces and tabs before the number are skipped, and whatever
    // follows the number is ignored.
    struct Case
    {
        char const* text;
        // The version after the whole text has been read; 0 is what a table holds when no tag has
        // set one.
        unsigned version;
    } const cases[] = {
        {"<version>7</version>\n", 7},
        {"<VERSION> 12</VERSION>\r\n", 12},
        {"<Version>\t3 trailing words\n", 3},
        {"<version>1\n<version>9\n", 9},           // the last tag wins
        {"<version>4\n<version>x\n", 4},           // no number: unchanged
        {"<version\n", 0},                         // no '>': no number after the name
        {"<date>2024-01-01<version>5\n", 0},       // date reads up to '<', the rest is ignored
        {"<crc>99\n<other>5\n</version>6\n", 0},   // crc, unknown and closing tags ignored
    };
    for (Case const& c : cases)
        EXPECT_EQ(parsed(c.text)->getVersion(), c.version) << c.text;
}

TEST(VShrink3Hash, EntryLinesAndTheirColons)
{
    // A line splits at its first two colons only. In "123:main.c:Value %d: done" the third colon
    // therefore stays in the format.
    struct Case
    {
        char const* line;
        // The prefix follows several number forms: 017 is 8 + 7 = 15, 101b is 4 + 1 = 5, and
        // 4294967301 is 2^32 + 5, of which the low 32 bits leave 5. A prefix that gives no number
        // yields 0xFFFFFFFF, and the line still counts as an entry.
        std::uint32_t hash;
        char const* fileName;
        // With fewer than two colons the whole line serves as the format, so "5:a.c" has the
        // format "5:a.c". An empty string here skips the format check, because getFormat answers
        // an empty format with the not-found text.
        char const* format;
    } const cases[] = {
        {"123:main.c:Value %d: done", 123, "main.c", "Value %d: done"},
        {"0x1F:a.c:f", 31, "a.c", "f"},
        {"017:a.c:f", 15, "a.c", "f"},                    // octal
        {"101b:a.c:f", 5, "a.c", "f"},                    // binary
        {"4294967301:a.c:f", 5, "a.c", "f"},              // low 32 bits
        {"12.9:a.c:f", 12, "a.c", "f"},                   // float, truncated
        {"9e99:a.c:f", 0xFFFFFFFF, "a.c", "f"},           // past 64 bits: no number
        {"1e400:a.c:f", 0xFFFFFFFF, "a.c", "f"},          // infinity: no number
        {"5:a.c", 5, "a.c", "5:a.c"},                     // one colon
        {"5", 5, "5", "5"},                               // none
        {"5 x:a.c:", 5, "a.c", ""},                       // longest partial integer
        {"\xD9\xA3:u.c:f", 0xFFFFFFFF, "u.c", "f"},       // ARABIC-INDIC DIGIT THREE: a digit, no number
    };
    for (Case const& c : cases) {
        // Called directly first, so the fields are checked apart from the table's choice of which
        // lines to keep.
        Rc::Pointer<Table::Entry> const entry = Table::Entry::fromString(Lang::String(c.line));
        EXPECT_EQ(entry->getHash(), c.hash) << c.line;
        EXPECT_EQ(str(entry->getFileName()), c.fileName) << c.line;
        if (*c.format != 0) {
            EXPECT_EQ(str(entry->getFormat()), c.format) << c.line;
        }

        // The same line must also pass the table's own filter and be found under the same hash.
        // The size is asserted before the lookup because getEntry returns a placeholder, not null,
        // for a hash it does not hold.
        Rc::Pointer<Table> const table = parsed(std::string(c.line) + "\n");
        ASSERT_EQ(table->size(), 1u) << c.line;
        EXPECT_TRUE(*table->getEntry(c.hash) == *entry) << c.line;
    }
}

TEST(VShrink3Hash, EmptyFormatGivesTheNotFoundText)
{
    // The line ends at its second colon, so the format is empty while the file name is still kept.
    Rc::Pointer<Table> const table = parsed("5:a.c:\n");
    Rc::Pointer<Table::Entry> const entry = table->getEntry(5);
    EXPECT_EQ(str(entry->getFileName()), "a.c");
    EXPECT_EQ(str(entry->getFormat()), "`VSR MSG: Hash <00000005> not found.");
    // Asked a second time on the same entry: the answer must not change after the first call has
    // produced the text.
    EXPECT_EQ(str(entry->getFormat()), "`VSR MSG: Hash <00000005> not found.");
}

TEST(VShrink3Hash, MissingHashGivesAPlaceholderThatIsNotStored)
{
    Rc::Pointer<Table> const table = parsed("1:a.c:one\n");
    Rc::Pointer<Table::Entry> const entry = table->getEntry(0x1A2B);
    EXPECT_EQ(entry->getHash(), 0x1A2Bu);
    EXPECT_EQ(str(entry->getFileName()), "UnknownFile");
    // The hash is printed in upper-case hexadecimal, padded with zeros to eight digits, so 0x1A2B
    // becomes 00001A2B.
    EXPECT_EQ(str(entry->getFormat()), "`VSR MSG: Hash <00001A2B> not found.");
    EXPECT_EQ(table->size(), 1u);
    // The first placeholder is still held by entry, so its address cannot be reused and a
    // different pointer proves that a new object was made. A stored entry, by contrast, comes back
    // as the same object each time.
    EXPECT_NE(table->getEntry(0x1A2B).get(), entry.get());
    EXPECT_EQ(table->getEntry(1).get(), table->getEntry(1).get());
}

TEST(VShrink3Hash, FirstLineOfAHashWinsAndOtherLinesAreSkipped)
{
    // Of these eight lines only the first "5" and the "10" count. A line has to begin with a
    // digit, so a leading blank, letter, euro sign or broken byte drops it. The literals are split
    // after \xFF and \xAC because a hex escape would otherwise swallow the digit that follows.
    Rc::Pointer<Table> const table = parsed("5:first.c:one\n"
                                            "5:second.c:two\n"
                                            " 6:blank.c:x\n"
                                            "a7:letter.c:x\n"
                                            "\xFF" "8:bad.c:x\n"         // ill-formed UTF-8
                                            "\xC3\n"                     // cut-off sequence
                                            "\xE2\x82\xAC" "9:euro.c:x\n"
                                            "10:last.c:no line end");
    EXPECT_EQ(table->size(), 2u);
    EXPECT_EQ(str(table->getEntry(5)->getFileName()), "first.c");
    // The last line has no line end and must be kept whole.
    EXPECT_EQ(str(table->getEntry(10)->getFormat()), "no line end");
}

TEST(VShrink3Hash, EntriesCompareAllThreeFields)
{
    // Each unequal pair below differs in a single field, so leaving that field out of the
    // comparison would make one expectation fail.
    auto entry = [](char const* line) { return Table::Entry::fromString(Lang::String(line)); };
    EXPECT_TRUE(*entry("1:a:b") == *entry("1:a:b"));
    EXPECT_TRUE(*entry("1:a:b") != *entry("2:a:b"));
    EXPECT_TRUE(*entry("1:a:b") != *entry("1:x:b"));
    EXPECT_TRUE(*entry("1:a:b") != *entry("1:a:x"));
}

TEST(VShrink3Hash, LoadMergesFilesAndAMissingPathLeavesTheTable)
{
    TempDir dir;
    // The first entry ends in "\r\n"; its format is later compared with plain "one", so the
    // carriage return must not end up in it.
    writeFile(dir.File("one.txt"), "<version>2</version>\n1:a.c:one\r\n2:b.c:two\n");
    // Repeats hash 2 and has no version tag. The entry loaded earlier must stay, and so must
    // version 2, which leaves the hashes 1, 2 and 3.
    writeFile(dir.File("two.txt"), "2:other.c:dropped\n3:c.c:three\n");

    Rc::Pointer<Table> table;
    table.create();
    table->load(pathOf(dir.File("one.txt")));
    table->load(pathOf(dir.File("two.txt")));
    EXPECT_EQ(table->size(), 3u);
    EXPECT_EQ(table->getVersion(), 2u);
    EXPECT_EQ(str(table->getEntry(1)->getFormat()), "one");
    EXPECT_EQ(str(table->getEntry(2)->getFileName()), "b.c");

    std::string const missing = dir.File("missing.txt");
    // The load has to fail before it touches the table: both the size and the version are compared
    // with their old values afterwards.
    LangThrown const thrown = CatchLang([&] { table->load(pathOf(missing)); });
    EXPECT_TRUE(thrown.Is<Lang::Exception>());
    EXPECT_EQ(thrown.what, "File: " + missing + " does not exist.");
    EXPECT_EQ(table->size(), 3u);
    EXPECT_EQ(table->getVersion(), 2u);
}

TEST(VShrink3Hash, PrintThenLoadGivesTheSameTable)
{
    // Covers what printing could lose: a colon inside the format, a hexadecimal hash that comes
    // out as decimal 31, an empty format and the largest 32-bit hash.
    Rc::Pointer<Table> const table = parsed("<version>42</version>\n"
                                            "123:main.c:Value %d: done\n"
                                            "0x1F:hex.c:thirty-one\n"
                                            "7:empty.c:\n"
                                            "4294967295:max.c:%s and %u\n");
    Xtl::BasicOstringStream<Lang::Platform::Utf8> out(std::ios_base::binary);
    table->print(out);
    std::string const text = str(out.rdbuf()->str());

    std::istringstream lines(text);
    std::vector<std::string> head;
    // The count is tested before getline, so reading stops after the eleventh line, the one with
    // the version tag.
    for (std::string line; head.size() < 11 && std::getline(lines, line);)
        head.push_back(line);
    // Must be an ASSERT, since the checks below index up to head[10].
    ASSERT_EQ(head.size(), 11u);
    EXPECT_EQ(head[0], std::string(77, '#'));
    EXPECT_EQ(head[1], "# VSHRINK Hash File" + std::string(16, ' '));
    EXPECT_EQ(head[2], std::string(77, '#'));
    EXPECT_EQ(head[4], "# GENERAL DESCRIPTION");
    for (int i : {6, 8, 9})
        EXPECT_EQ(head[i].rfind("# ", 0), 0u) << head[i];
    EXPECT_EQ(head[10], "<version>42</version>");
    // The line ends on both sides of the searched text show that the entry fills a line by itself.
    EXPECT_NE(text.find("\n123:main.c:Value %d: done\n"), std::string::npos);
    EXPECT_NE(text.find("\n31:hex.c:thirty-one\n"), std::string::npos);

    TempDir dir;
    writeFile(dir.File("printed.txt"), text);
    Rc::Pointer<Table> back;
    back.create();
    back->load(pathOf(dir.File("printed.txt")));
    EXPECT_EQ(back->getVersion(), 42u);
    // Equal sizes also show that the printed head, read back as comments, added no entries.
    ASSERT_EQ(back->size(), table->size());
    for (std::uint32_t hash : {123u, 31u, 7u, 4294967295u})
        EXPECT_TRUE(*back->getEntry(hash) == *table->getEntry(hash)) << hash;
}

TEST(VShrink3Hash, LineReader)
{
    struct Reader : System::Io::BasicStreamReader<Lang::Platform::Utf8>
    {
        std::vector<std::string> lines;
        std::size_t next = 0;
        // Turns true only after one read past the last line: with four lines, readLine runs five
        // times and the fifth call returns an empty string. The parser must take that extra line
        // without adding an entry.
        bool isEnd() override { return next > lines.size(); }
        Lang::String readLine() override
        {
            std::string const line = next < lines.size() ? lines[next] : std::string();
            ++next;
            return Lang::String(line.c_str());
        }
    };
    Rc::Pointer<Reader> reader;
    reader.create();
    // The empty line in the middle must not end the reading, or "2:b.c:y" would be lost.
    reader->lines = {"<version>3", "1:a.c:x", "", "2:b.c:y"};
    Rc::Pointer<Table> table;
    table.create();
    table->parse(reader);
    EXPECT_EQ(table->getVersion(), 3u);
    EXPECT_EQ(table->size(), 2u);
}

// A line reader over a text's lines, whose end comes once the last line
// has been read, and the istream overload, on the same texts.
TEST(VShrink3Hash, BothParsersReadEveryLine)
{
    struct Lines : System::Io::BasicStreamReader<Lang::Platform::Utf8>
    {
        std::vector<std::string> lines;
        std::size_t next = 0;
        bool isEnd() override { return next == lines.size(); }
        // at() throws past the last line, so a parser that reads before it asks isEnd fails here.
        // For the empty row that means no read at all.
        Lang::String readLine() override { return Lang::String(lines.at(next++).c_str()); }
    };
    // The lines must spell out the same content as the text. The first two rows differ only in the
    // final line end, which must not produce a further line.
    struct Row
    {
        char const* text;
        std::vector<std::string> lines;
        std::uint64_t entries;
        unsigned version;
    } const rows[] = {
        {"1:a.c:x\n2:b.c:y", {"1:a.c:x", "2:b.c:y"}, 2, 0},
        {"1:a.c:x\n2:b.c:y\n", {"1:a.c:x", "2:b.c:y"}, 2, 0},
        {"1:a.c:x\n<version>4", {"1:a.c:x", "<version>4"}, 1, 4},
        {"7:only.c:one", {"7:only.c:one"}, 1, 0},
        {"", {}, 0, 0},
    };
    for (Row const& row : rows) {
        // Names the row in each failure message, as the expectations below do not print it.
        SCOPED_TRACE(row.text);
        Rc::Pointer<Lines> reader;
        reader.create();
        reader->lines = row.lines;
        Rc::Pointer<Table> table;
        table.create();
        table->parse(reader);
        Rc::Pointer<Table> const streamed = parsed(row.text);
        EXPECT_EQ(streamed->size(), row.entries);
        EXPECT_EQ(table->size(), row.entries);
        EXPECT_EQ(streamed->getVersion(), row.version);
        EXPECT_EQ(table->getVersion(), row.version);
    }
}

TEST(VShrink4Hash, LoadOpensTheFileAndAddsNothing)
{
    TempDir dir;
    writeFile(dir.File("four.txt"), "1:a.c:x\n");
    Rc::Pointer<Diag::VShrink4Hash> table;
    table.create();
    // The line in the file would be an entry for VShrink3Hash; here the load succeeds and the
    // table stays empty.
    table->load(pathOf(dir.File("four.txt")));
    EXPECT_EQ(table->size(), 0u);

    std::string const missing = dir.File("missing.txt");
    LangThrown const thrown = CatchLang([&] { table->load(pathOf(missing)); });
    EXPECT_EQ(thrown.what, "File: " + missing + " does not exist.");
    table->stop();
    table->clear();
    EXPECT_EQ(table->size(), 0u);

    // The two entries differ only in their last three arguments, which the comparison must ignore.
    Rc::Local<Diag::VShrink4Hash::Entry> const a(5, Lang::String("a.c"), Lang::String("f"), 1, 2, 3);
    Rc::Local<Diag::VShrink4Hash::Entry> const b(5, Lang::String("a.c"), Lang::String("f"), 9, 9, 9);
    EXPECT_TRUE(a == b);
    Xtl::BasicOstringStream<Lang::Platform::Utf8> out(std::ios_base::binary);
    a.print(out);
    // The print holds just hash, file name and format, with no line end and none of the three
    // numbers.
    EXPECT_EQ(str(out.rdbuf()->str()), "5:a.c:f");
}

TEST(VShrink3Hash, SharedBetweenThreads)
{
    // The empty format makes getFormat on this shared entry produce the not-found text in all four
    // threads at once.
    Rc::Pointer<Table> const table = parsed("5:a.c:\n");
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it; the table can be captured
        // by reference because the threads are joined before it goes away.
        threads.emplace_back([&table, t] {
            for (std::uint32_t i = 0; i < 200; ++i) {
                // Each thread adds hashes of its own: thread 0 adds 10 to 209, thread 3 adds 3010
                // to 3209. A line of bare digits is a valid entry, so 4 * 200 lines and the first
                // entry make 801.
                table->parseLine(Lang::String(std::to_string(t * 1000 + i + 10).c_str()));
                EXPECT_EQ(str(table->getEntry(5)->getFormat()), "`VSR MSG: Hash <00000005> not found.");
                (void)table->getEntry(i)->getFormat();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(table->size(), 801u);
}
