// An HDLC encoder of the tests' own, for fixtures that the library's framers
// are checked against: the FCS-16 of RFC 1662 computed bit by bit (not from
// a table), flag and escape bytes escaped, one closing flag.
#pragma once

#include <cstdint>

#include "Support/Bytes.h"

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
