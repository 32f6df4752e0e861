// The ISF files the targets of the ISF reader read: a well-formed file
// built from the front of the input, then broken as the input asks, so
// that every check of the opening, the chain walk, the recovery and the
// item lookup is in reach (a directory or trailer cut off, a block without
// its records, a file shorter than its magic, blocks listed on top of each
// other, a link past the end).
//
// Input: u8 flags (bit 0: magic 0xAB603107, bit 1: directory and trailer,
// bit 2: the file is cut, bit 3: the directory lists overlapping blocks,
// bit 4: the last block links past the end of the file), u8 blocks (1 to
// 3), u16 items in the last block (mod 8193), u8 stored bytes per item
// (mod 32), with bit 2 a u32 length the file is cut to (mod its size + 1,
// after the patches), with bit 3 a u8 count of directory entries (2 to
// 65, at offsets 4, 5, 6, ... under a count that needs them all), with
// bit 4 a u8 distance of the link past the end, then patches to the end:
// u32 offset (mod the file size), u8 length and that many bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "Support/Bytes.h"

namespace fuzz {

constexpr std::uint64_t kIsfBlock = 57360;
constexpr std::uint64_t kIsfEntries = 8192;

inline std::vector<std::uint8_t> BuildIsf(Input& in)
{
    std::uint8_t const flags = in.byte();
    unsigned const blocks = 1 + in.byte() % 3;
    unsigned const last = in.u16() % (kIsfEntries + 1);
    unsigned const stored = in.byte() % 32;
    std::uint32_t const cut = (flags & 4) != 0 ? in.u32() : 0;
    unsigned const overlapping = (flags & 8) != 0 ? 2 + in.byte() % 64 : 0;
    unsigned const pastTheEnd = (flags & 16) != 0 ? in.byte() : 0;
    std::vector<std::uint8_t> b(4, 0);
    PutLE(b, 0, (flags & 1) != 0 ? 0xAB603107 : 0xAB603108, 4);
    std::vector<std::uint64_t> offsets;
    std::uint64_t items = 0;
    for (unsigned k = 0; k < blocks; ++k) {
        std::uint64_t const offset = b.size();
        if (k != 0)
            PutLE(b, offsets.back() + kIsfBlock - 16, offset, 8);
        offsets.push_back(offset);
        unsigned const n = k + 1 == blocks ? last : kIsfEntries;
        b.resize(offset + kIsfBlock + n * (1 + stored), 0);
        PutLE(b, offset + kIsfBlock - 8, 13'000'000'000'000ull + k, 8);
        for (unsigned j = 0; j < n; ++j) {
            std::uint64_t const record = offset + kIsfBlock + j * (1 + stored);
            b[offset + 7 * j] = static_cast<std::uint8_t>(j % 17);
            PutLE(b, offset + 7 * j + 1, record - offset - kIsfBlock, 4);
            PutLE(b, offset + 7 * j + 5, stored, 2);
            b[record] = static_cast<std::uint8_t>(j);
        }
        items += n;
    }
    // The last block links past the end of the file as it will be.
    std::uint64_t const lastLink = offsets.back() + kIsfBlock - 16;
    std::vector<std::uint64_t> listed = offsets;
    if (overlapping != 0) {
        // One block a byte after the other, as many as the count needs.
        listed.clear();
        for (unsigned k = 0; k < overlapping; ++k)
            listed.push_back(4 + k);
        items = overlapping * kIsfEntries;
    }
    if ((flags & 2) != 0) {
        for (std::uint64_t offset : listed) {
            std::uint64_t const at = b.size();
            b.resize(at + 16, 0);
            PutLE(b, at, offset, 8);
        }
        std::uint64_t const at = b.size();
        b.resize(at + 16, 0);
        PutLE(b, at + 8, items, 4);
        PutLE(b, at + 12, 0xAB603107, 4);
    }
    if ((flags & 16) != 0)
        PutLE(b, lastLink, b.size() + pastTheEnd, 8);
    while (!in.empty()) {
        std::uint64_t const at = in.u32() % b.size();
        std::vector<std::uint8_t> const patch = in.bytes(in.byte());
        for (std::size_t i = 0; i < patch.size() && at + i < b.size(); ++i)
            b[at + i] = patch[i];
    }
    if ((flags & 4) != 0)
        b.resize(cut % (b.size() + 1));
    return b;
}

} // namespace fuzz
