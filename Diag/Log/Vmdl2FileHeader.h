// Diag::Log::Vmdl2FileHeader and Diag::Log::Vmdl2FileStream: the small
// header in front of the frames of a VMDL2 recording, and the file those
// frames are read from. Little-endian:
//
//   offset  0          4        5          6                  H
//           H (u32)    version  data type  rest of the header frames ... to
//                      (u8)     (u8)       (H - 6 bytes)      the end of the file
//
// H is the offset of the first frame; data type 1 means HDLC-framed frames,
// any other value unframed ones. Nothing is validated: an H past the end
// leaves no frames, and a file shorter than 6 bytes keeps the initial value
// of every byte it lacks (so a 2-byte file has an H whose upper two bytes
// are 0xFF). The version is kept and nothing acts on it.
//
// The stream is the whole file; only a seek from the beginning is counted
// from H (and returns the position from the start of the file), so a seek
// to 0 from the beginning stands at the first frame and one to 0 from the
// end gives the size of the whole file, header included.
#pragma once

#include "Mem/RefCount.h"
#include "System/Io/BasicStream.h"
#include "System/Io/File.h"
#include "System/Path.h"

namespace Diag::Log {

struct Vmdl2Layout
{
    static constexpr unsigned long long LENGTH_OFFSET = 0;
    static constexpr unsigned long long LENGTH_SIZE = 4;
    static constexpr unsigned long long VERSION_OFFSET = LENGTH_OFFSET + LENGTH_SIZE;
    static constexpr unsigned long long DATA_TYPE_OFFSET = VERSION_OFFSET + 1;
    static constexpr unsigned long long FIXED_SIZE = DATA_TYPE_OFFSET + 1;

    // The data type of HDLC-framed frames.
    static constexpr unsigned char HDLC_DATA_TYPE = 1;

    // The fields before they are read.
    static constexpr unsigned int UNREAD_LENGTH = 0xFFFFFFFF;
    static constexpr unsigned char UNREAD_VERSION = 1;
    static constexpr unsigned char UNREAD_DATA_TYPE = 0;
};

class Vmdl2FileStream : public System::Io::File
{
public:
    Vmdl2FileStream();

    // From the beginning: to offset + H, H read from offset 0 on the first
    // such seek. Any other origin: as the file seeks.
    unsigned long long seek(long long offset, Lang::Enumeration<System::Io::SeekFromEnumerationTraits> origin) override;

    ~Vmdl2FileStream() override;

private:
    unsigned int m_headerLength;
};

class Vmdl2FileHeader
{
public:
    // Opens the file for reading and reads the header; the file's
    // exceptions ("File: <path> does not exist.", ...) pass on.
    explicit Vmdl2FileHeader(System::Path const& path);
    virtual ~Vmdl2FileHeader();

    unsigned int getLength() const { return m_length; }
    unsigned char getVersion() const { return m_version; }
    unsigned char getDataType() const { return m_dataType; }
    bool isHdlcEncoded() const { return m_dataType == Vmdl2Layout::HDLC_DATA_TYPE; }

    // The file, standing at the first frame once the header is read.
    Rc::Pointer<System::Io::BasicStream<unsigned char>> getFilePayload() const;

private:
    Vmdl2FileHeader(Vmdl2FileHeader const&) = delete;
    Vmdl2FileHeader& operator=(Vmdl2FileHeader const&) = delete;

    void parseVmdl2FileHeader();

    System::Path m_path;
    unsigned int m_length;
    unsigned char m_version;
    unsigned char m_dataType;
    Rc::Pointer<Vmdl2FileStream> m_stream;
};

} // namespace Diag::Log
