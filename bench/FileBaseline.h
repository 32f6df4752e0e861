// What the file-reading benchmarks compare against and report: read(2) of
// the whole file in pieces, the floor of any reader of it, and the peak
// resident memory of the process so far.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

inline double peakRssMiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Reads the file in pieces of the given size; returns a checksum (the
// bytes read and the first byte of each piece), so the reads stay.
inline unsigned long long readPlain(std::string const& path, unsigned long long pieceSize)
{
    int const fd = ::open(path.c_str(), O_RDONLY);
    std::vector<unsigned char> piece(pieceSize);
    unsigned long long total = 0;
    ssize_t count;
    while ((count = ::read(fd, piece.data(), piece.size())) > 0)
        total += piece[0] + static_cast<unsigned long long>(count);
    ::close(fd);
    return total;
}
