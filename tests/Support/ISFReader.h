// An independent reader of ISF item-store files for tests, written from the
// file layout alone (it shares no code with the writer):
//
//   0            u32 magic 0xAB603108
//   4            first index block; index blocks and item records follow
//   end-16n-16   n block records {u64 block offset, u64 base time ms}
//   end-16       trailer {u64 0, u32 item count, u32 0xAB603107}
//
//   index block (57,360 bytes): 8192 entries of 7 bytes, u64 next block, u64 base time
//   entry: u8 flags (kind bits 0-4, time width code bits 5-6, aux flag bit 7),
//          u32 record position from the end of its block, u16 item length
//   record: time field (1, 2, 4 or 8 bytes), [u32 aux], item bytes
//
// ReadISF walks the chain of blocks from offset 4, checks the block table
// and the trailer against it, and reads every entry and record, refusing
// anything that lies outside the file or overlaps something else. The item
// bytes are copied only once no record overlaps another, so a crafted file
// whose entries all name one large record costs no more than its size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Support/Bytes.h"

struct ISFBlock
{
    std::uint64_t offset = 0;
    std::uint64_t next = 0;
    std::uint64_t baseTime = 0;
};

struct ISFItem
{
    std::uint8_t flags = 0;
    std::uint8_t kind = 0;
    std::uint32_t timeWidth = 0; // 1, 2, 4 or 8
    bool hasAux = false;
    std::uint32_t aux = 0;
    std::uint64_t timeMs = 0; // absolute, ms since 1601
    std::uint64_t recordOffset = 0;
    size_t block = 0;
    Bytes bytes;
};

struct ISFFile
{
    Bytes raw;
    std::vector<ISFBlock> blocks;
    std::vector<ISFItem> items;
    std::uint32_t count = 0;
    std::string error; // empty when the file read back whole
};

namespace isf_reader {

constexpr std::uint64_t kBlockSize = 57360;
constexpr std::uint32_t kEntries = 8192;

} // namespace isf_reader

inline ISFFile ParseISF(Bytes raw)
{
    using namespace isf_reader;
    ISFFile f;
    f.raw = std::move(raw);
    const Bytes& b = f.raw;
    const std::uint64_t size = b.size();
    auto fail = [&f](std::string text) {
        f.error = std::move(text);
        return f;
    };

    if (size < 4 + kBlockSize + 16 + 16)
        return fail("file too short: " + std::to_string(size));
    if (GetLE(b, 0, 4) != 0xAB603108)
        return fail("bad magic");
    const std::uint64_t trailer = size - 16;
    if (GetLE(b, trailer, 8) != 0 || GetLE(b, trailer + 12, 4) != 0xAB603107)
        return fail("bad trailer");
    f.count = static_cast<std::uint32_t>(GetLE(b, trailer + 8, 4));

    // Regions that must not overlap: blocks, records, block table.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> regions;
    // Where the bytes of each item lie, copied at the end.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> itemBytes;

    for (std::uint64_t at = 4; at != 0;) {
        if (at + kBlockSize > trailer)
            return fail("block outside the file at " + std::to_string(at));
        ISFBlock block{at, GetLE(b, at + 57344, 8), GetLE(b, at + 57352, 8)};
        if (block.next != 0 && block.next <= at)
            return fail("block link goes backwards at " + std::to_string(at));
        f.blocks.push_back(block);
        regions.push_back({at, at + kBlockSize});
        at = block.next;
    }

    const std::uint64_t n = f.blocks.size();
    if (16 * n > trailer)
        return fail("no room for the block table");
    const std::uint64_t table = trailer - 16 * n;
    regions.push_back({table, trailer});
    for (std::uint64_t i = 0; i < n; ++i)
        if (GetLE(b, table + 16 * i, 8) != f.blocks[i].offset ||
            GetLE(b, table + 16 * i + 8, 8) != f.blocks[i].baseTime)
            return fail("block record " + std::to_string(i) + " differs from the block");

    // The newest block may be empty when the item that made it was not written.
    if (f.count > n * kEntries || (n > 1 && f.count < (n - 1) * kEntries))
        return fail("item count " + std::to_string(f.count) + " does not fit " + std::to_string(n) + " blocks");

    for (size_t bi = 0; bi < n; ++bi) {
        const ISFBlock& block = f.blocks[bi];
        std::uint64_t used = std::min<std::uint64_t>(kEntries, f.count - bi * kEntries);
        for (std::uint64_t e = 0; e < kEntries; ++e) {
            std::uint64_t entry = block.offset + 7 * e;
            if (e >= used) {
                if (!std::all_of(b.begin() + static_cast<long>(entry), b.begin() + static_cast<long>(entry + 7),
                                 [](std::uint8_t x) { return x == 0; }))
                    return fail("unused entry " + std::to_string(e) + " is not zero");
                continue;
            }
            ISFItem item;
            item.block = bi;
            item.flags = b[entry];
            item.kind = item.flags & 31;
            item.timeWidth = 1u << ((item.flags >> 5) & 3);
            item.hasAux = (item.flags & 0x80) != 0;
            std::uint64_t record = block.offset + kBlockSize + GetLE(b, entry + 1, 4);
            std::uint64_t length = GetLE(b, entry + 5, 2);
            std::uint64_t header = item.timeWidth + (item.hasAux ? 4 : 0);
            if (record + header + length > table)
                return fail("record of entry " + std::to_string(e) + " outside the file");
            std::uint64_t time = GetLE(b, record, static_cast<int>(item.timeWidth));
            item.timeMs = item.timeWidth == 8 ? time : block.baseTime + time;
            if (item.hasAux)
                item.aux = static_cast<std::uint32_t>(GetLE(b, record + item.timeWidth, 4));
            item.recordOffset = record;
            itemBytes.push_back({record + header, record + header + length});
            regions.push_back({record, record + header + length});
            f.items.push_back(std::move(item));
        }
    }

    std::sort(regions.begin(), regions.end());
    for (size_t i = 1; i < regions.size(); ++i)
        if (regions[i].first < regions[i - 1].second)
            return fail("regions overlap at " + std::to_string(regions[i].first));
    for (size_t i = 0; i < f.items.size(); ++i)
        f.items[i].bytes.assign(b.begin() + static_cast<long>(itemBytes[i].first),
                                b.begin() + static_cast<long>(itemBytes[i].second));
    return f;
}

inline ISFFile ReadISF(const std::string& path)
{
    return ParseISF(ReadFileBytes(path));
}
