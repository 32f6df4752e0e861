// Compressed bytes made by the real libraries: a zlib stream (compress2,
// level 9), a raw LZ4 block (LZ4_compress_default) and an LZ4 frame
// (LZ4F_compressFrame). Tests that include this link zlib and liblz4.
#pragma once

#include <gtest/gtest.h>
#include <lz4.h>
#include <lz4frame.h>
#include <zlib.h>

#include "Support/Bytes.h"

inline Bytes Zlib(Bytes const& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

inline Bytes Lz4Block(Bytes const& data)
{
    Bytes out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(data.size()))));
    int const size = LZ4_compress_default(reinterpret_cast<char const*>(data.data()), reinterpret_cast<char*>(out.data()),
                                          static_cast<int>(data.size()), static_cast<int>(out.size()));
    EXPECT_GT(size, 0);
    out.resize(static_cast<size_t>(size));
    return out;
}

inline Bytes Lz4Frame(Bytes const& data)
{
    Bytes out(LZ4F_compressFrameBound(data.size(), nullptr));
    size_t const size = LZ4F_compressFrame(out.data(), out.size(), data.data(), data.size(), nullptr);
    EXPECT_FALSE(LZ4F_isError(size));
    out.resize(size);
    return out;
}
