// System::ZLibFile: inflates one zlib stream (RFC 1950: the zlib header and
// trailer around deflate data; no raw deflate, no gzip) read from one byte
// stream and writes the output to another. Nothing in the library
// constructs the class; its one operation is static, and the path it keeps
// is never read.
#pragma once

#include "System/Io/BasicStream.h"
#include "System/Path.h"

namespace System {

class ZLibFile
{
public:
    // Reads up to 256 KiB at a time from in and writes the output to out in
    // pieces of at most 256 KiB, in order, from the streams' current
    // positions. It ends at the end of the zlib stream (input after it is
    // neither written nor read further) or when in has no more bytes (a
    // stream cut short is not an error: its output so far has been
    // written). Throws Lang::Exception "Could not decompress data" for
    // corrupt data, a missing dictionary or lack of memory, and "Did not
    // write all bytes" when out takes a different count; the streams' own
    // exceptions pass through. Output already written stays.
    static void decompress(Rc::Pointer<Io::BasicStream<unsigned char>> const& in,
                           Rc::Pointer<Io::BasicStream<unsigned char>> const& out);

    explicit ZLibFile(Path const& path);
    virtual ~ZLibFile();

private:
    Path m_path;
};

} // namespace System
