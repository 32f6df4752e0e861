/*
 * Maps a whole open file once, in the constructor; when a step there fails, m_data stays null, and
 * the other methods test for that before they use the mapping. The descriptor is borrowed from the
 * File and not closed here. Populating and releasing only advise the kernel about pages, so m_data
 * and m_size keep their values until the destructor unmaps.
 */
#include "System/Io/FileMapping.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace System::Io {

FileMapping::FileMapping(File const& file)
    : m_descriptor(file.getDescriptor()), m_data(nullptr), m_size(0),
      m_page(static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)))
{
    struct stat status;
    // Size 0 is turned away here because mmap refuses an empty length.
    if (m_descriptor < 0 || fstat(m_descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
        return;
    unsigned long long const size = static_cast<unsigned long long>(status.st_size);
    // A size beyond size_t would be cut by the casts below.
    if (size > static_cast<unsigned long long>(static_cast<std::size_t>(-1)))
        return;
    void* const map = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, m_descriptor, 0);
    if (map == MAP_FAILED)
        return;
    madvise(map, static_cast<std::size_t>(size), MADV_SEQUENTIAL);
    m_data = static_cast<unsigned char const*>(map);
    m_size = size;
}

FileMapping::~FileMapping()
{
    if (m_data != nullptr)
        munmap(const_cast<unsigned char*>(m_data), static_cast<std::size_t>(m_size));
}

bool FileMapping::holds(unsigned long long end) const
{
    struct stat status;
    // A failed fstat counts as not holding the bytes.
    return m_data != nullptr && end <= m_size && fstat(m_descriptor, &status) == 0 && status.st_size >= 0 &&
           static_cast<unsigned long long>(status.st_size) >= end;
}

void FileMapping::populate(unsigned long long from, unsigned long long to) const
{
#ifdef MADV_POPULATE_READ
    // Whole pages covering the range; a system without it refuses the advice.
    unsigned long long const start = pageFloor(from);
    unsigned long long const end = std::min(to, m_size);
    if (m_data != nullptr && start < end)
        madvise(const_cast<unsigned char*>(m_data) + start, static_cast<std::size_t>(end - start), MADV_POPULATE_READ);
#else
    (void)from;
    (void)to;
#endif
}

void FileMapping::release(unsigned long long from, unsigned long long to) const
{
    // Whole pages inside the range only.
    unsigned long long const start = pageFloor(from + m_page - 1);
    // With 4096-byte pages, release(100, 10000) drops 4096 to 8192; the partly covered pages at
    // both ends stay, as neighbouring ranges may still need them.
    unsigned long long const end = pageFloor(std::min(to, m_size));
    if (m_data != nullptr && start < end)
        madvise(const_cast<unsigned char*>(m_data) + start, static_cast<std::size_t>(end - start), MADV_DONTNEED);
}

} // namespace System::Io
