// DLF byte images for the tests: records and event reports laid out byte by
// byte, and the files written from them.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

typedef std::vector<std::uint8_t> Image;

inline void PutLE(Image& out, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A record: u16 length (header included), u16 log code, u64 stamp, payload.
inline Image RecordOf(std::uint16_t logCode, std::uint64_t stamp, Image const& payload)
{
    Image out;
    PutLE(out, 12 + payload.size(), 2);
    PutLE(out, logCode, 2);
    PutLE(out, stamp, 8);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A record header whose length field says length, whatever follows.
inline Image HeaderOf(std::uint16_t length, std::uint16_t logCode, std::uint64_t stamp)
{
    Image out;
    PutLE(out, length, 2);
    PutLE(out, logCode, 2);
    PutLE(out, stamp, 8);
    return out;
}

// An event record: id word, stamp (8 or 2 bytes), optional length byte, data.
inline Image EventOf(std::uint16_t idWord, std::uint64_t stamp, Image const& data)
{
    Image out;
    PutLE(out, idWord, 2);
    PutLE(out, stamp, (idWord & 0x8000) != 0 ? 2 : 8);
    if (((idWord >> 13) & 3) == 3)
        out.push_back(static_cast<std::uint8_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// An event payload: u16 byte count, then the events.
inline Image EventPayloadOf(std::vector<Image> const& events)
{
    Image body;
    for (Image const& event : events)
        body.insert(body.end(), event.begin(), event.end());
    Image out;
    PutLE(out, body.size(), 2);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Image Join(std::vector<Image> const& parts)
{
    Image out;
    for (Image const& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline void WriteImage(std::string const& path, Image const& image)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(image.data()), static_cast<std::streamsize>(image.size()));
}

inline Image ReadImage(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return Image(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
