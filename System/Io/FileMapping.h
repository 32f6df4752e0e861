// System::Io::FileMapping: a read-only mapping of a file open for reading,
// of the size the file had when it was mapped, for reading its bytes in
// place instead of copying them through read(2).
//
// A mapped page past the end of a file that has shrunk faults (SIGBUS) when
// it is touched, and a library may not install a handler for that. So a
// reader touches the mapping only right after holds() has found that the
// file still holds the bytes it is about to read, and only within a range
// it checked that way, never across calls that could let other code run
// (the file may be cut by anyone at any time; the check narrows the gap to
// the reader's own work on the range checked, which is the most a mapping
// without a handler allows). release() gives the pages of a range read back
// to the system (they stay in the page cache), so the resident size stays
// flat however large the file.
//
// A file that is not a regular file, is empty, or cannot be mapped (a
// 32-bit address space, a file system without mappings) gives a mapping
// that is not valid(); the reader reads the file its usual way then.
#pragma once

#include "System/Io/File.h"

namespace System::Io {

class FileMapping
{
public:
    // Maps the open file's present size; never throws. The file stays open
    // while the mapping lives: holds() asks the file system through its
    // descriptor.
    explicit FileMapping(File const& file);
    ~FileMapping();

    FileMapping(FileMapping const&) = delete;
    FileMapping& operator=(FileMapping const&) = delete;

    bool valid() const { return m_data != nullptr; }
    unsigned char const* data() const { return m_data; }
    // The bytes mapped: the file's size when it was mapped.
    unsigned long long size() const { return m_size; }

    // Whether the file still holds its first `end` bytes (at most size()),
    // asked of the file system now.
    bool holds(unsigned long long end) const;
    // The pages of [from, to) mapped into the process now, in one call
    // where the system can (a hint: where it cannot, each page is mapped
    // when first touched, as before).
    void populate(unsigned long long from, unsigned long long to) const;
    // The pages of [from, to) go from the process's memory.
    void release(unsigned long long from, unsigned long long to) const;

private:
    // The start of the page that holds offset.
    unsigned long long pageFloor(unsigned long long offset) const { return offset / m_page * m_page; }

    int m_descriptor;
    unsigned char const* m_data;
    unsigned long long m_size;
    unsigned long long m_page; // the system's page size
};

} // namespace System::Io
