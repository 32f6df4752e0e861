// An ISF file image built byte by byte for the reader's tests, from the
// layout alone (it shares no code with either writer): index blocks of
// 8192 seven-byte entries with their link and base time, item records
// (time field, optional u32 auxiliary value, stored bytes), and on close
// the block directory and the trailer. Every field can be overwritten
// afterwards to build broken files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Support/Bytes.h"

class IsfImage
{
public:
    static constexpr std::uint64_t kBlockSize = 57360;
    static constexpr std::uint64_t kLink = 57344;
    static constexpr std::uint64_t kBase = 57352;

    explicit IsfImage(std::uint32_t magic = 0xAB603108) { Put(0, magic, 4); }

    // A new index block at the end; the block before links to it.
    void Block(std::uint64_t baseTime)
    {
        std::uint64_t const offset = bytes.size();
        if (!blocks.empty())
            Put(blocks.back() + kLink, offset, 8);
        bytes.resize(offset + kBlockSize, 0);
        Put(offset + kBase, baseTime, 8);
        blocks.push_back(offset);
        entries = 0;
    }

    // One item record at the end and its entry in the last block: flags
    // are the kind, the width code of `width` and bit 7 with `aux`.
    void Item(std::uint8_t kind, Bytes const& stored, std::uint64_t time = 0, unsigned width = 1, bool aux = false)
    {
        std::uint8_t const code = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
        std::uint64_t const record = bytes.size();
        Entry(entries++, static_cast<std::uint8_t>(kind | (code << 5) | (aux ? 0x80 : 0)),
              record - (blocks.back() + kBlockSize), stored.size());
        bytes.resize(record + width, 0);
        Put(record, time, width);
        if (aux)
            bytes.insert(bytes.end(), {0xA1, 0xA2, 0xA3, 0xA4});
        bytes.insert(bytes.end(), stored.begin(), stored.end());
        ++items;
    }

    // Entry j of the last block, as given.
    void Entry(std::uint64_t j, std::uint8_t flags, std::uint64_t offset, std::uint64_t length)
    {
        std::uint64_t const at = blocks.back() + 7 * j;
        bytes[at] = flags;
        Put(at + 1, offset, 4);
        Put(at + 5, length, 2);
    }

    // The directory of every block and the trailer with `count`.
    void Close(std::uint64_t count)
    {
        for (std::uint64_t offset : blocks) {
            std::uint64_t const at = bytes.size();
            bytes.resize(at + 16, 0);
            Put(at, offset, 8);
            Put(at + 8, Get(offset + kBase, 8), 8);
        }
        Trailer(count);
    }
    void Close() { Close(items); }

    void Trailer(std::uint64_t count, std::uint32_t tag = 0xAB603107)
    {
        std::uint64_t const at = bytes.size();
        bytes.resize(at + 16, 0);
        Put(at + 8, count, 4);
        Put(at + 12, tag, 4);
    }

    // Grows the image to hold the field when it is short.
    void Put(std::uint64_t at, std::uint64_t value, unsigned width)
    {
        if (bytes.size() < at + width)
            bytes.resize(at + width, 0);
        PutLE(bytes, at, value, static_cast<int>(width));
    }

    std::uint64_t Get(std::uint64_t at, unsigned width) const { return GetLE(bytes, at, static_cast<int>(width)); }

    void Save(std::string const& path) const { WriteFileBytes(path, bytes); }

    Bytes bytes;
    std::vector<std::uint64_t> blocks;
    std::uint64_t entries = 0;
    std::uint64_t items = 0;
};
