// Compressed DIAG frames (command 0x9B) built from the frame's layout, and
// the marked inner frames they may hold, for the tests of the response
// writer and of the recording readers.
#pragma once

#include <cstdint>

#include "Support/Bytes.h"

constexpr unsigned char kLz4 = 0;
constexpr unsigned char kZlib = 1;
constexpr unsigned char kMarked = 0;
constexpr unsigned char kHdlc = 1;

// 9B, the payload's u16 length, the HDLC option, the algorithm, two bytes
// no reader looks at, the compressed payload.
inline Bytes Compressed(unsigned char algorithm, unsigned char option, Bytes const& payload)
{
    return Bytes{0x9B, static_cast<std::uint8_t>(payload.size()), static_cast<std::uint8_t>(payload.size() >> 8),
                 option, algorithm, 0xAB, 0xCD} +
           payload;
}

// 7E, version 1, the inner frame's u16 length, the inner frame, 7E.
inline Bytes Marked(Bytes const& inner)
{
    return Bytes{0x7E, 0x01, static_cast<std::uint8_t>(inner.size()), static_cast<std::uint8_t>(inner.size() >> 8)} +
           inner + Bytes{0x7E};
}
