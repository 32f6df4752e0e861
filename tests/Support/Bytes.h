// Small helpers for building, reading and comparing byte strings in tests:
// hexadecimal text both ways, multi-byte fields of either byte order
// appended, overwritten or read, joining, and whole files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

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

inline Bytes operator+(Bytes left, const Bytes& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

inline Bytes Join(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Fields of `width` bytes (1 to 8) of `value`, little-endian (LE) or
// big-endian (BE). The byte string is Bytes or a std::string of bytes.

// Appended at the end.
template <class Out>
void AppendLE(Out& out, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<typename Out::value_type>(value >> (8 * i)));
}

template <class Out>
void AppendBE(Out& out, std::uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<typename Out::value_type>(value >> (8 * i)));
}

// Written over the bytes from `at`, which must be there.
template <class Out>
void PutLE(Out& bytes, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<typename Out::value_type>(value >> (8 * i));
}

template <class Out>
void PutBE(Out& bytes, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<std::size_t>(i)] =
            static_cast<typename Out::value_type>(value >> (8 * (width - 1 - i)));
}

// Read from the bytes at `at`, which must be there.
template <class In>
std::uint64_t GetLE(const In& bytes, std::size_t at, int width)
{
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The field alone.
inline Bytes LE(std::uint64_t value, int width)
{
    Bytes out;
    AppendLE(out, value, width);
    return out;
}

// The whole file; empty when it cannot be read.
inline Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bytes as the whole file; false when it cannot.
inline bool WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
