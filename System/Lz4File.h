// System::Lz4File: decodes one raw LZ4 block (no frame header, no size
// prefix, no checksum) read from one byte stream and writes the result to
// another. Nothing in the library constructs the class; its one operation
// is static.
#pragma once

#include "System/Io/BasicStream.h"

namespace System {

class Lz4File
{
public:
    // Reads exactly n bytes from in with one read, decodes them into at most
    // 256 KiB and writes the result to out with one write. Throws
    // Lang::Exception "Error decompressing LZ4 data" for n above the LZ4
    // library's 32-bit size (before anything is allocated), fewer than n
    // bytes from in, or a malformed block (or one that decodes to more than
    // 256 KiB), and "Did not write all bytes" when out takes a different
    // count. The streams' own exceptions pass through.
    static void decompress(Rc::Pointer<Io::BasicStream<unsigned char>> const& in,
                           Rc::Pointer<Io::BasicStream<unsigned char>> const& out, unsigned long long n);

    Lz4File();
    virtual ~Lz4File();
};

} // namespace System
