// Small helpers for building and comparing byte strings in tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "Shared/SharedBuffer.h"

typedef std::vector<std::uint8_t> Bytes;

// "7D 5E 01" -> {0x7D, 0x5E, 0x01}
inline Bytes Hex(const std::string& text)
{
    Bytes out;
    unsigned value = 0;
    int digits = 0;
    for (char c : text) {
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0)
            continue;
        value = value * 16 + static_cast<unsigned>(d);
        if (++digits == 2) {
            out.push_back(static_cast<std::uint8_t>(value));
            value = 0;
            digits = 0;
        }
    }
    return out;
}

inline std::string ToHex(const std::uint8_t* data, size_t length)
{
    std::string out;
    char cell[4];
    for (size_t i = 0; i < length; ++i) {
        snprintf(cell, sizeof cell, i ? " %02X" : "%02X", data[i]);
        out += cell;
    }
    return out;
}

inline std::string ToHex(const Bytes& bytes)
{
    return ToHex(bytes.data(), bytes.size());
}

inline Bytes BytesOf(const sSharedBuffer* buffer)
{
    if (buffer == nullptr || buffer->data == nullptr)
        return {};
    return Bytes(buffer->data, buffer->data + buffer->length);
}

inline Bytes operator+(Bytes left, const Bytes& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}
