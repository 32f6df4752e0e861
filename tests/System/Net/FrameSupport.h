// Helpers of the frame stream tests: an HDLC encoder of their own (a bitwise
// CRC, not the library's table), memory streams over byte strings, and a
// stream that hands out one byte per read.
#pragma once

#include <algorithm>

#include "Support/Bytes.h"
#include "System/Io/BasicMemoryStream.h"

typedef System::Io::BasicMemoryStream<unsigned char> MemoryStream;
typedef Lang::Containers::BasicSharedBuffer<unsigned char> ByteBuffer;

// FCS-16 of RFC 1662 bit by bit: reflected 0x8408, preset 0xFFFF, complemented.
inline std::uint16_t BitwiseFcs(Bytes const& body)
{
    std::uint16_t reg = 0xFFFF;
    for (std::uint8_t b : body) {
        reg ^= b;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? static_cast<std::uint16_t>((reg >> 1) ^ 0x8408) : static_cast<std::uint16_t>(reg >> 1);
    }
    return static_cast<std::uint16_t>(~reg);
}

// body, FCS low byte first, 7D/7E escaped, one closing flag.
inline Bytes HdlcEncode(Bytes const& body)
{
    Bytes plain = body;
    std::uint16_t const fcs = BitwiseFcs(body);
    plain.push_back(static_cast<std::uint8_t>(fcs));
    plain.push_back(static_cast<std::uint8_t>(fcs >> 8));
    Bytes out;
    for (std::uint8_t b : plain) {
        if (b == 0x7D || b == 0x7E) {
            out.push_back(0x7D);
            out.push_back(static_cast<std::uint8_t>(b ^ 0x20));
        } else {
            out.push_back(b);
        }
    }
    out.push_back(0x7E);
    return out;
}

inline Rc::Pointer<MemoryStream> StreamOf(Bytes const& bytes)
{
    Rc::Pointer<MemoryStream> stream;
    stream.create();
    if (!bytes.empty())
        stream->write(bytes.data(), bytes.size());
    stream->seek(0, System::Io::SeekFrom::Begin);
    return stream;
}

// Appends at the end of a memory stream without moving its read position.
inline void Arrive(Rc::Pointer<MemoryStream> const& stream, Bytes const& bytes)
{
    unsigned long long const position = stream->seek(0, System::Io::SeekFrom::Current);
    stream->seek(0, System::Io::SeekFrom::End);
    stream->write(bytes.data(), bytes.size());
    stream->seek(static_cast<long long>(position), System::Io::SeekFrom::Begin);
}

inline Bytes BytesOf(ByteBuffer const& buffer)
{
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// Hands out at most one byte per read.
class TrickleStream : public MemoryStream
{
public:
    unsigned long long read(unsigned char* data, unsigned long long n) override
    {
        return MemoryStream::read(data, std::min<unsigned long long>(n, 1));
    }
};
