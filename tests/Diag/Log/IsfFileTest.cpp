/*
 * Opens ISF log files through IsfFileImpl and checks their items, times and error texts. IsfImage
 * builds a file in memory, a test may damage it, and the fixture saves it to a temporary directory
 * for opening. The file is a 4-byte magic, then index blocks of up to 8192 entries, each block
 * followed by its item records and linked to the next; closing adds a directory of the blocks and
 * a trailer with the item count. Opening uses the directory if it holds together and otherwise
 * walks the links, and several tests rest on which of the two was taken.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Diag/Log/File.h"
#include "Diag/Log/IsfFileImpl.h"
#include "Diag/Log/IsfItemImpl.h"
#include "IsfImage.h"
#include "Lang/OutOfRangeException.h"
#include "Support/Bytes.h"
#include "Support/LangThrown.h"
#include "Support/TempDir.h"

using Diag::Log::IsfFileImpl;

namespace {

constexpr std::uint64_t kBase = 13'000'000'000'000ull; // ms since 1601, in 2012

Rc::Pointer<Diag::Log::FileImpl> OpenRead(std::string const& path)
{
    return IsfFileImpl::open(System::Path(path.c_str()), "tool", 1, 2, "1.2", System::Io::FileAccessMode::Read);
}

// The stored bytes of item i of a numbered run: a plain response (kind 1).
Bytes Numbered(std::uint64_t i)
{
    // Three bytes of i make the items of a run distinct, so a wrong lookup shows in the bytes even
    // when the count is right.
    return Bytes{0x01} + LE(i, 3);
}

// Block 0 full, then `more` items in block 1, no directory or trailer.
IsfImage TwoBlocks(std::uint64_t more)
{
    IsfImage image;
    image.Block(kBase);
    // 8192 entries fill block 0. Item times are milliseconds after the base of their block, here 0
    // to 199.
    for (std::uint64_t i = 0; i < 8192; ++i)
        image.Item(1, Numbered(i), i % 200);
    image.Block(kBase + 5000);
    for (std::uint64_t i = 8192; i < 8192 + more; ++i)
        image.Item(1, Numbered(i), 7);
    return image;
}

// Copies what an item presents, from its command code to its end: a restored code is included, a
// multi-SIM header is not.
Bytes ItemBytes(Rc::Pointer<Diag::Log::ItemImpl> const& item)
{
    Diag::Log::IsfItemImpl const& view = dynamic_cast<Diag::Log::IsfItemImpl const&>(*item);
    return Bytes(view.getCommandPayload(), view.getEndPayload());
}

// A tick is 100 ns, so expected times in milliseconds are multiplied by 10000.
long long Ticks(Rc::Pointer<Diag::Log::ItemImpl> const& item)
{
    return item->getPcTime().toTimeSpan().toTicks();
}

class IsfFileTest : public ::testing::Test
{
protected:
    // Without a name each call writes log.isf, so a second Save in a test replaces the first file.
    // A returned path must be used before the next image is saved.
    std::string Save(IsfImage const& image, char const* name = "log.isf")
    {
        std::string const path = dir.File(name);
        image.Save(path);
        return path;
    }

    std::string OpenFails(IsfImage const& image)
    {
        std::string const path = Save(image);
        return CatchLang([&] { OpenRead(path); }).what;
    }

    TempDir dir;
};

TEST_F(IsfFileTest, ReadsAClosedFileWithItsTimesDirectionsAndRestoredCodes)
{
    IsfImage image;
    image.Block(kBase);
    image.Item(2, {0x4B, 0x12, 0x00}, 253);                       // a request
    image.Item(5, {0x10, 0x00, 0x0C, 0x00}, 254, 2);              // a log response
    image.Item(3, {0x01, 0x02}, kBase - 1000, 8);                 // GPS, absolute time before the base
    image.Item(7, {0x41, 0x42}, 70000, 4, true);                  // string command with an auxiliary value
    image.Item(10, {0x4B, 0x01}, 0);                              // subsystem dispatch request
    image.Item(3, {0x98, 0x01, 0x02, 0x00, 0x03, 0, 0, 0, 0x09}); // GPS with a multi-SIM header
    image.Close();
    auto file = OpenRead(Save(image));

    ASSERT_EQ(file->getItemCount(), 6u);
    EXPECT_EQ(file->getPacketCount(), 6u);
    EXPECT_EQ(dynamic_cast<IsfFileImpl&>(*file).getSize(), image.bytes.size());

    // What the stored items turn into. Kinds 3 and 7 are stored without their command code and get
    // 0xFE or 0xFD put in front. In the last row the 8-byte multi-SIM header is also taken off,
    // which leaves FE 09. A time is the block's base plus the item's offset, except for the
    // absolute one, which may lie before the base.
    struct Row
    {
        Bytes bytes;
        std::uint64_t ms;
        Diag::CommandDirection::Enum direction;
    } const rows[] = {
        {{0x4B, 0x12, 0x00}, kBase + 253, Diag::CommandDirection::Request},
        {{0x10, 0x00, 0x0C, 0x00}, kBase + 254, Diag::CommandDirection::Response},
        {{0xFE, 0x01, 0x02}, kBase - 1000, Diag::CommandDirection::Response},
        {{0xFD, 0x41, 0x42}, kBase + 70000, Diag::CommandDirection::Response},
        {{0x4B, 0x01}, kBase, Diag::CommandDirection::Request},
        {{0xFE, 0x09}, kBase, Diag::CommandDirection::Response},
    };
    for (std::uint64_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        auto item = file->getItem(i);
        EXPECT_EQ(item->getLogIndex(), i);
        EXPECT_EQ(ItemBytes(item), rows[i].bytes);
        EXPECT_EQ(Ticks(item), static_cast<long long>(rows[i].ms * 10000));
        EXPECT_EQ(static_cast<Diag::CommandDirection::Enum>(item->getDirection()), rows[i].direction);
    }
    // The restored GPS code goes behind the multi-SIM header.
    auto gps = file->getItem(5);
    EXPECT_EQ(static_cast<Diag::CommandId::Enum>(gps->getCommandId()), Diag::CommandId::GpsFix);
    EXPECT_EQ(gps->getSubscriptionId(), 3);
    EXPECT_EQ(gps->getProcessorId(), 2);
    // The length leaves out the command code, so only the byte 09 counts.
    EXPECT_EQ(gps->getPayloadLength(), 1u);

    LangThrown const range = CatchLang([&] { file->getItem(6); });
    EXPECT_TRUE(range.Is<Lang::OutOfRangeException>());
    EXPECT_EQ(range.what, "nItem (6) out of range");
    EXPECT_EQ(range.where, "Diag/Log/IsfFileImpl(808) : getItem");
    EXPECT_EQ(CatchLang([&] { file->getPacket(6); }).what, "nPacket (6) out of range");

    // Views outlive the file.
    auto kept = file->getItem(0);
    file->close();
    // After closing, the count is 0, yet an access reports the closed file and not a range error.
    // The second close at the end must pass without an exception.
    EXPECT_EQ(file->getItemCount(), 0u);
    EXPECT_EQ(CatchLang([&] { file->getItem(0); }).what, "File is closed");
    EXPECT_EQ(CatchLang([&] { file->getPacket(0); }).what, "File is closed");
    EXPECT_EQ(ItemBytes(kept), rows[0].bytes);
    file->close();
}

TEST_F(IsfFileTest, TheDirectoryHoldsOneEntryPer8192Items)
{
    for (std::uint64_t count : {8192u, 8193u}) {
        SCOPED_TRACE(count);
        IsfImage image = TwoBlocks(count - 8192);
        // TwoBlocks(0) would still append an empty block 1, so the case of exactly one full block
        // is built by hand.
        if (count == 8192) {
            image = IsfImage();
            image.Block(kBase);
            for (std::uint64_t i = 0; i < 8192; ++i)
                image.Item(1, Numbered(i));
        }
        image.Close();
        auto file = OpenRead(Save(image));
        ASSERT_EQ(file->getItemCount(), count);
        // Item 8191 ends block 0; item 8192 is entry 0 of block 1.
        EXPECT_EQ(ItemBytes(file->getItem(8191)), Numbered(8191));
        if (count == 8193) {
            auto item = file->getItem(8192);
            EXPECT_EQ(ItemBytes(item), Numbered(8192));
            EXPECT_EQ(Ticks(item), static_cast<long long>((kBase + 5007) * 10000));
            // Returns to block 0 after a read from block 1, so the entries of the earlier block
            // must be found again.
            EXPECT_EQ(ItemBytes(file->getItem(3)), Numbered(3));
        }
    }
}

TEST_F(IsfFileTest, RecoversAFileThatWasNotClosed)
{
    IsfImage image = TwoBlocks(100);
    auto file = OpenRead(Save(image));
    EXPECT_EQ(file->getItemCount(), 8292u);
    EXPECT_EQ(ItemBytes(file->getItem(8291)), Numbered(8291));

    // The last record one byte short of the file: that item is lost.
    image.bytes.pop_back();
    EXPECT_EQ(OpenRead(Save(image))->getItemCount(), 8291u);

    // A block without a filled entry holds no items.
    IsfImage empty;
    empty.Block(kBase);
    EXPECT_EQ(OpenRead(Save(empty))->getItemCount(), 0u);

    // The magic alone, of either kind: a writer that stopped, or closed,
    // before its first item reached the file.
    for (std::uint32_t magic : {0xAB603108u, 0xAB603107u}) {
        auto file = OpenRead(Save(IsfImage(magic)));
        EXPECT_EQ(file->getItemCount(), 0u) << magic;
        EXPECT_EQ(CatchLang([&] { file->getItem(0); }).what, "nItem (0) out of range");
    }

    // Block 0 links to the place of block 1, which never reached the file
    // (a writer stopped right after linking it), or to one past the end.
    for (std::uint64_t past : {0u, 1000u}) {
        IsfImage linked = TwoBlocks(3);
        linked.bytes.resize(linked.blocks[1]);
        // Block 0 starts right after the 4-byte magic, so its link lies at 4 + kLink. The image
        // now ends where block 1 began, and the link points to that end or 1000 bytes beyond it.
        linked.Put(4 + IsfImage::kLink, linked.bytes.size() + past, 8);
        auto file = OpenRead(Save(linked));
        EXPECT_EQ(file->getItemCount(), 8192u) << past;
        EXPECT_EQ(ItemBytes(file->getItem(8191)), Numbered(8191));
    }
}

// A closed file cut short anywhere keeps the items whose records lie whole
// before the cut: the walk ends at the first link past the end.
TEST_F(IsfFileTest, AClosedFileCutShortKeepsItsWholeItems)
{
    // Items of 8 stored bytes.
    auto const stored = [](std::uint64_t i) {
        Bytes bytes = Numbered(i);
        bytes.resize(8, 0xEE);
        return bytes;
    };
    IsfImage image;
    std::vector<std::uint64_t> ends; // where each item's record ends
    // 20000 items make two full blocks and a third with 3616 entries.
    for (std::uint64_t i = 0; i < 20000; ++i) {
        if (i % 8192 == 0)
            image.Block(kBase + i);
        image.Item(1, stored(i), i % 200);
        ends.push_back(image.bytes.size());
    }
    image.Close();
    std::uint64_t const size = image.bytes.size();
    std::uint64_t const block1 = image.blocks[1];
    std::uint64_t const block2 = image.blocks[2];
    struct Row
    {
        char const* name;
        std::uint64_t cut;
    } const rows[] = {
        {"30%, in the records of block 0", size * 30 / 100},
        {"55%, in the records of block 1", size * 55 / 100},
        {"inside index block 1", block1 + 100},
        {"right after the first record of block 1", ends[8192]},
        {"one byte short of that record", ends[8192] - 1},
        {"inside index block 2", block2 + IsfImage::kBlockSize - 1},
        {"in the trailer", size - 1},
    };
    // The percentages only estimate a place. These checks make sure that they still fall into the
    // regions their names give if the item or block size changes.
    ASSERT_LT(rows[0].cut, block1);
    ASSERT_GT(rows[1].cut, block1 + IsfImage::kBlockSize);
    ASSERT_LT(rows[1].cut, block2);
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        IsfImage cut = image;
        cut.bytes.resize(row.cut);
        std::uint64_t whole = 0;
        // ends is ascending, so the first record that reaches past the cut stops the count. A cut
        // inside index block 1 leaves 8192 items, one right after the first record of that block
        // 8193.
        while (whole < ends.size() && ends[whole] <= row.cut)
            ++whole;
        auto file = OpenRead(Save(cut));
        ASSERT_EQ(file->getItemCount(), whole);
        // Needs a cut that leaves at least one whole item, since whole - 1 would wrap at 0.
        EXPECT_EQ(ItemBytes(file->getItem(whole - 1)), stored(whole - 1));
    }
}

TEST_F(IsfFileTest, RefusesFilesThatCannotBeRead)
{
    IsfImage hole = TwoBlocks(3);
    // Entry works on the last block listed, so dropping block 1 from the list directs it to block
    // 0; the bytes of block 1 stay in the image. An empty entry ends a block's items, which is
    // allowed only in the last block of the chain.
    hole.blocks.pop_back();
    hole.Entry(5, 0, 0, 0); // entry 5 of block 0, while block 1 follows
    EXPECT_EQ(OpenFails(hole), "Could not recover ISF");

    IsfImage self = TwoBlocks(3);
    // A block that links to itself would keep a walk along the links going forever.
    self.Put(4 + IsfImage::kLink, 4, 8);
    EXPECT_EQ(OpenFails(self), "Invalid ISF file");

    // A link into the block it leaves.
    IsfImage overlap = TwoBlocks(3);
    overlap.Put(4 + IsfImage::kLink, 5, 8);
    EXPECT_EQ(OpenFails(overlap), "Invalid ISF file");

    IsfImage magic(0xAB603109);
    magic.Block(kBase);
    EXPECT_EQ(OpenFails(magic), "Invalid ISF file");
    std::string const magicPath = Save(magic);
    // Both failures carry the same message, and only where tells the check of the magic from the
    // check of the links. Both paths name the same file, so this one is opened before self is
    // saved.
    EXPECT_EQ(CatchLang([&] { OpenRead(magicPath); }).where, "Diag/Log/IsfFileImpl(53) : IsfFileImpl");
    std::string const selfPath = Save(self);
    EXPECT_EQ(CatchLang([&] { OpenRead(selfPath); }).where, "Diag/Log/IsfFileImpl(53) : loadBlockIndex");

    // Shorter than an index block, and no trailer.
    IsfImage shortFile;
    // The resize keeps the magic and fills up with zeros to 1000 bytes.
    shortFile.bytes.resize(1000, 0);
    EXPECT_EQ(OpenFails(shortFile), "Invalid ISF file");

    IsfImage three;
    three.bytes.resize(3);
    EXPECT_EQ(OpenFails(three), "Invalid ISF file");

    // Short of a trailer and more than the magic alone: the seek to the
    // trailer fails.
    IsfImage five;
    five.bytes.push_back(0);
    EXPECT_EQ(OpenFails(five), "seek failed");
    IsfImage otherMagic(0xAB603109);
    // Four bytes pass as an empty file only with one of the two known magics; another value goes
    // on to the trailer and fails there.
    EXPECT_EQ(OpenFails(otherMagic), "seek failed");

    EXPECT_EQ(CatchLang([&] { OpenRead(dir.File("missing.isf")); }).what,
              "File: " + dir.File("missing.isf") + " does not exist.");
}

TEST_F(IsfFileTest, ABrokenDirectoryFallsBackToTheChain)
{
    IsfImage good = TwoBlocks(10);
    good.Close();
    // The trailer takes 16 bytes, and before it stand two directory entries of 16 bytes, each a
    // block offset and a time. The second entry is therefore at directory + 16, and the count lies
    // 8 bytes before the end.
    std::uint64_t const directory = good.bytes.size() - 16 - 32;
    struct Row
    {
        char const* name;
        std::uint64_t at;
        std::uint64_t value;
        unsigned width;
    } const rows[] = {
        {"first block not at 4", directory, 5, 8},
        {"offsets not increasing", directory + 16, 4, 8},
        {"a block past the directory", directory + 16, directory, 8},
        {"blocks overlapping", directory + 16, 4 + IsfImage::kBlockSize - 1, 8},
        {"a count needing more blocks than the file has", good.bytes.size() - 8, 0xFFFFFFFF, 4},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        IsfImage image = good;
        image.Put(row.at, row.value, row.width);
        auto file = OpenRead(Save(image));
        // 8192 + 10 items, counted along the links. In the last row the trailer's count would need
        // 524288 blocks.
        EXPECT_EQ(file->getItemCount(), 8202u);
        EXPECT_EQ(ItemBytes(file->getItem(8201)), Numbered(8201));
    }

    // A directory of blocks a byte apart whose count needs them all: a
    // small file cannot claim a count that its blocks cannot hold.
    IsfImage claims = TwoBlocks(10);
    for (std::uint64_t k = 0; k < 64; ++k) {
        std::uint64_t const at = claims.bytes.size();
        claims.Put(at, 4 + k, 8);
        claims.Put(at + 8, kBase, 8);
    }
    // 64 entries would stand for 64 * 8192 = 524288 items. Their offsets start at 4 and increase,
    // so only the distance between them shows that the blocks overlap.
    claims.Trailer(64 * 8192);
    EXPECT_EQ(OpenRead(Save(claims))->getItemCount(), 8202u);

    // The last bytes of an item that merely look like a trailer.
    IsfImage lookalike;
    lookalike.Block(kBase);
    lookalike.Item(1, Numbered(0));
    // Read as a trailer, these 16 bytes end in the magic 0xAB603107 with a count of 0x40, or 64,
    // before it. The file was not closed, so its two items must come from the links.
    lookalike.Item(1, {0x01, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x00, 0x00, 0x00, 0x07, 0x31, 0x60, 0xAB});
    auto file = OpenRead(Save(lookalike));
    EXPECT_EQ(file->getItemCount(), 2u);
}

TEST_F(IsfFileTest, AChainMagicFileIsWalkedAndKeepsItsCount)
{
    IsfImage image(0xAB603107);
    image.Block(kBase);
    for (std::uint64_t i = 0; i < 5; ++i)
        image.Item(1, Numbered(i));
    // The trailer says 4 although five items are stored, and with this magic the trailer's count
    // wins. The single directory entry, 32 bytes before the end, is spoiled to show that it is not
    // used.
    image.Close(4);
    image.Put(image.bytes.size() - 32, 99, 8); // a directory that would fail
    auto file = OpenRead(Save(image));
    EXPECT_EQ(file->getItemCount(), 4u);
}

TEST_F(IsfFileTest, ItemsOutsideTheFileOrTheirBlock)
{
    IsfImage image;
    image.Block(kBase);
    image.Item(1, Numbered(0));
    image.Item(1, Numbered(1));
    image.Item(1, {}); // empty: kind 1 keeps nothing, kind 7 gets its code
    image.Item(7, {});
    image.Close();
    // Record offsets count from the end of the index block, so end is the offset of the file's
    // end. It is taken after Close because the directory and trailer add to the size. A record of
    // 4 bytes at end - 2 runs 2 bytes past it.
    std::uint64_t const end = image.bytes.size() - 4 - IsfImage::kBlockSize;
    image.Entry(1, 1, end - 2, 4); // runs past the end of the file
    auto file = OpenRead(Save(image));
    ASSERT_EQ(file->getItemCount(), 4u);
    EXPECT_EQ(ItemBytes(file->getItem(0)), Numbered(0));
    // A record outside the file already fails in getItem, while an empty one yields an item that
    // fails when its code is asked for.
    EXPECT_EQ(CatchLang([&] { file->getItem(1); }).what, "Invalid item index: 1");
    EXPECT_EQ(CatchLang([&] { file->getItem(2)->getCommandId(); }).what, "Invalid item at index 2");
    EXPECT_EQ(ItemBytes(file->getItem(3)), Bytes{0xFD});
    // Reads item 0 again to show that the failures before it left the file usable.
    EXPECT_EQ(ItemBytes(file->getItem(0)), Numbered(0));
}

TEST_F(IsfFileTest, OpeningForWritingReplacesTheFileWithItsMagic)
{
    std::string const path = dir.File("new.isf");
    std::ofstream(path) << "something else";
    auto file = IsfFileImpl::open(System::Path(path.c_str()), "", 0, 0, "", System::Io::FileAccessMode::Write);
    // The old 14 bytes are gone as soon as the file is open, and closing without an item adds
    // neither directory nor trailer.
    EXPECT_EQ(dynamic_cast<IsfFileImpl&>(*file).getSize(), 4u);
    file->close();
    std::ifstream in(path, std::ios::binary);
    std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 0xAB603108 in little-endian order.
    EXPECT_EQ(bytes, std::string("\x08\x31\x60\xAB", 4));
}

TEST_F(IsfFileTest, TheFacadeOpensIsfFiles)
{
    IsfImage image;
    image.Block(kBase);
    image.Item(2, {0x4B, 0x12, 0x00}, 3);
    image.Close();
    std::string const path = Save(image);
    auto file = Diag::Log::File::open(System::Path(path.c_str()), System::Io::FileAccessMode::Read, "tool", 1, 2,
                                      "1.2", {}, {}, nullptr, nullptr);
    ASSERT_EQ(file->getItemCount(), 1u);
    EXPECT_EQ(static_cast<Diag::CommandId::Enum>(file->getItem(0)->getCommandId()), 0x4B);
}

// Bytes this process has read from files so far.
std::uint64_t BytesRead()
{
    // Linux counts in rchar the bytes that read calls return, also when they come from the page
    // cache, so the result does not depend on whether the file is cached.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

TEST_F(IsfFileTest, ReadingABlockInOrderReadsEachByteAboutOnce)
{
    IsfImage image;
    image.Block(kBase);
    Bytes stored(500, 0x01);
    for (std::uint64_t i = 0; i < 8192; ++i)
        image.Item(1, stored);
    image.Close();
    std::string const path = Save(image);
    std::uint64_t const size = image.bytes.size(); // about 4 MB

    auto file = OpenRead(path);
    // Taken after opening, so the bytes read by the open itself do not count.
    std::uint64_t const before = BytesRead();
    // 500 stored bytes less the command code.
    for (std::uint64_t i = 0; i < 8192; ++i)
        ASSERT_EQ(file->getItem(i)->getPayloadLength(), 499u);
    std::uint64_t const read = BytesRead() - before;
    // The lower bound shows that the counter really sees the item reads; it leaves out the index
    // block and a few bytes for magic, directory and trailer. The upper bound allows a quarter
    // more than the file size, which reading a large buffer anew for each item would far exceed.
    EXPECT_GE(read, size - IsfImage::kBlockSize - 64);
    EXPECT_LT(read, size + size / 4) << "read " << read << " bytes of a " << size << "-byte file";
}

} // namespace
