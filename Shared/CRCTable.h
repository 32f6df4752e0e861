// The byte-wise table of the FCS-16 (RFC 1662; reflected polynomial 0x8408):
// entry i is i shifted right eight times, each shift that drops a 1 bit
// followed by XOR with the polynomial. Entry 1 is 0x1189, entry 255 0x0F78.
//
// One table serves both framers: the item store's (Shared/CRC) and the
// frame streams' checker (System/Net/Hdlc/Crc16Ccit). It is built at compile
// time, so including it adds no link dependency.
#pragma once

#include <array>

#include "Shared/Types.h"

constexpr u16 kCRCPolynomial = 0x8408;

constexpr std::array<u16, 256> MakeCRCTable()
{
    std::array<u16, 256> table{};
    for (u32 i = 0; i < 256; ++i) {
        u16 value = static_cast<u16>(i);
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? static_cast<u16>((value >> 1) ^ kCRCPolynomial) : static_cast<u16>(value >> 1);
        table[i] = value;
    }
    return table;
}

inline constexpr std::array<u16, 256> kCRCTable = MakeCRCTable();
