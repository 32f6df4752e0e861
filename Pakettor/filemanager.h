// The libpcap capture files of one conversion run, one per name: the name
// comes from the interface and the log point on every request; the file is
// created and headed on first use, kept among the six most recently
// requested open files, and reopened for appending (no second header) when
// it is asked for again after it was closed.
//
// libpcap global header (microsecond time stamps), every field little-endian:
//
//   offset  size  field                 value
//   0       4     magic number          0xA1B2C3D4 (bytes D4 C3 B2 A1)
//   4       2     major version         2
//   6       2     minor version         4
//   8       4     time-zone correction  0
//   12      4     time-stamp accuracy   0
//   16      4     snap length           LogPoint::getSnapLen()
//   20      4     link-layer type       LogPoint::getLinkType()
//
// A log point's name is kept with the inputs it was built from (the
// interface's description and id, the link type, the IID and the resets)
// and built again only when one of them changed, so every request gives the
// name a rebuild would give.
//
// File name: the title, "_", then the cleaned text of
//   interface name "_" link-type name
//   [log type 0: "_Flow 0x" + hex(IID | 0x40000000)] [log type 2: "_Link " + link number]
//   [resets != 0: "_" + resets] ".pcap"
// Cleaning turns " & * / < > ? \ | into spaces and ':' into '.', and every
// control character and every byte that is not part of a well-formed UTF-8
// sequence into a space, so a name is always one component of the output
// directory and always a valid text. The title is not cleaned. The name is
// one component as it stands: no white space trimmed, no quote dropped, no
// '~' expanded.
//
// Within a run a name belongs to one log point and its other direction
// (identifiers that differ in bit 30 only) on one interface. A log point
// whose name another one took writes under the name with ".<n>" before
// ".pcap" instead, n = 2 for the second owner of the name, 3 for the
// third, and so on; a warning names both files. No name built as above
// ends so: after its last '_' an ordinary name holds no '.' but the one of
// ".pcap" (the link-type name, identifier, link number or reset count that
// stands there holds none).
//
// The capture files and the pppd record files of the run (the converter's
// and the PPP-in-HDLC log points') share one bound of open files: at most
// six between requests, the least recently used closed first and reopened
// for appending when it is asked for again.
#pragma once

#include <cstdint>
#include <map>
#include <streambuf>
#include <string>
#include <unordered_map>
#include <utility>

#include "Lang/String.h"
#include "Pakettor/OutputFile.h"
#include "System/Path.h"
#include "Xtl/Ostream.h"

// The generator's files include one another in one direction, from the run
// down to the run state, with one edge back: filemanager.cpp includes
// Pakettor/interface.h, whose log points (dpllogpoint, PPPinHDLCLogPoint)
// stand on this file. It stays because getOutputStream(Interface*, LogPoint*)
// takes the interface itself: a capture file's name begins with the
// interface's name, and the interface's id tells which log points share a
// name. This header only declares Interface, so no header includes another
// in a circle.
class Interface;
class LogPoint;

constexpr unsigned int kPcapHeaderSize = 24;
constexpr unsigned int kPcapMagicOffset = 0;
constexpr unsigned int kPcapMajorOffset = kPcapMagicOffset + 4;
constexpr unsigned int kPcapMinorOffset = kPcapMajorOffset + 2;
constexpr unsigned int kPcapZoneOffset = kPcapMinorOffset + 2;
constexpr unsigned int kPcapAccuracyOffset = kPcapZoneOffset + 4;
constexpr unsigned int kPcapSnapLenOffset = kPcapAccuracyOffset + 4;
constexpr unsigned int kPcapLinkTypeOffset = kPcapSnapLenOffset + 4;

constexpr unsigned int kPcapMagic = 0xA1B2C3D4u;
constexpr unsigned short kPcapMajorVersion = 2;
constexpr unsigned short kPcapMinorVersion = 4;

// Output files open at once between requests.
constexpr std::size_t kMaxOpenCaptureFiles = 6;
// A capture file's write buffer: records reach the disk in writes this large.
constexpr std::size_t kCaptureFileBufferSize = 256 * 1024;

// The stream of one capture file: the records go straight to its output
// file, and the stream turns bad once the file failed.
class cCaptureStream : public Xtl::BasicOstream<char>
{
public:
    // snapLen: the snap length the file's header carries.
    cCaptureStream(const System::Path& path, unsigned int snapLen);

    cOutputFile& file() { return m_file; }
    // No record may hold more captured bytes than this.
    unsigned int getSnapLen() const { return m_snapLen; }

private:
    // Unbuffered here: the output file gathers the bytes in its own buffer.
    class cBuffer : public std::streambuf
    {
    public:
        explicit cBuffer(cOutputFile& file) : m_file(file) {}

    protected:
        std::streamsize xsputn(const char* data, std::streamsize n) override;
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        cOutputFile& m_file;
    };

    cOutputFile m_file;
    cBuffer m_buffer;
    unsigned int m_snapLen;
};

class FileManager
{
public:
    FileManager(const System::Path& outputDirectory, const Lang::StringUtf16& title);
    // Closes every file (a failure is reported) and frees every stream.
    ~FileManager();

    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // The open stream of the log point's file, positioned at its end; valid
    // until the manager goes. A file that cannot be opened throws (nothing
    // is kept for a new one, so the next request tries again); a file that
    // failed gives its stream, bad.
    cCaptureStream* getOutputStream(Interface* interface, LogPoint* logPoint);
    // The full path of the log point's file as its name is built; opens and
    // records nothing.
    System::Path constructFileName(Interface* interface, LogPoint* logPoint);
    // The full path the log point writes under: constructFileName's, or the
    // distinct one when another log point took that name (see above).
    System::Path claimFileName(Interface* interface, LogPoint* logPoint);
    // The global header, unless the stream is not good (ensure text then).
    void writePCAPFileHeader(Xtl::BasicOstream<char>* outputStream, LogPoint* logPoint);

    // The bound of open files, for the pppd record files too.
    cOpenFiles& openFiles() { return m_openFiles; }
    // Closes every open file; false when a close failed (each reported).
    bool closeFiles();

private:
    // What a log point's file name is built from: the interface's
    // description and id (its name), the link type and IID (the link-type
    // name; the IID also gives the log type and the link number) and the
    // resets.
    struct sNameInputs
    {
        std::string description;
        unsigned int interfaceId;
        unsigned int linkType;
        unsigned int iid;
        unsigned int resets;

        // Whether the name built now would be built from these inputs;
        // compares in place, copying nothing.
        bool matches(const Interface& interface, LogPoint& logPoint) const;
    };

    // A log point's last name, and its stream once one was asked for.
    struct sNameEntry
    {
        sNameInputs inputs;
        System::Path path;
        cCaptureStream* stream;
    };

    // Who writes under a name: the interface id above the IID with bit 30
    // set, so both directions are one owner.
    typedef std::uint64_t tNameOwner;

    // The first owner of a name and how many have asked for it.
    struct sNameClaim
    {
        tNameOwner owner;
        unsigned int owners;
    };

    // The log point's entry, its name claimed again when an input changed.
    sNameEntry& nameEntry(Interface* interface, LogPoint* logPoint);

    cOpenFiles m_openFiles;
    std::map<System::Path, cCaptureStream*> m_streams;
    std::unordered_map<const LogPoint*, sNameEntry> m_names;
    // The entry nameEntry gave last, and whose it is.
    const LogPoint* m_lastNamed = nullptr;
    sNameEntry* m_lastEntry = nullptr;
    std::map<System::Path, sNameClaim> m_claims;
    std::map<std::pair<System::Path, tNameOwner>, System::Path> m_distinctNames;
    System::Path m_outputDirectory;
    Lang::StringUtf16 m_title;
};
