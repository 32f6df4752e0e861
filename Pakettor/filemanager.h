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
// A log point's name is kept with the inputs it was built from (interface
// name, link-type name, log type, IID, resets) and built again only when one
// of them changed, so every request gives the name a rebuild would give.
//
// File name: the title, "_", then the cleaned text of
//   interface name "_" link-type name
//   [log type 0: "_Flow 0x" + hex(IID | 0x40000000)] [log type 2: "_Link " + link number]
//   [resets != 0: "_" + resets] ".pcap"
// Cleaning turns " & * / < > ? \ | into spaces and ':' into '.', so a name
// never leaves the output directory. The title is not cleaned.
#pragma once

#include <list>
#include <map>
#include <string>
#include <unordered_map>

#include "Lang/String.h"
#include "System/Path.h"
#include "Xtl/FileStreams/Fstream.h"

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

// Capture files open at once between requests.
constexpr std::size_t kMaxOpenCaptureFiles = 6;

class FileManager
{
public:
    FileManager(const System::Path& outputDirectory, const Lang::StringUtf16& title);
    // Closes every file and frees every stream.
    ~FileManager();

    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // The open stream of the log point's file, positioned at its end; valid
    // until the manager goes. The file layer's exception passes out; a
    // stream that is not good after opening ends the run.
    Xtl::BasicOstream<char>* getOutputStream(Interface* interface, LogPoint* logPoint);
    // The full path of the log point's file; opens and records nothing.
    System::Path constructFileName(Interface* interface, LogPoint* logPoint);
    // The global header, unless the stream is not good (ensure text then).
    void writePCAPFileHeader(Xtl::BasicOstream<char>* outputStream, LogPoint* logPoint);

private:
    // What a log point's file name is built from.
    struct sNameInputs
    {
        Lang::String interfaceName;
        std::string linkTypeName;
        unsigned int logType;
        unsigned int iid;
        unsigned int resets;

        bool operator==(const sNameInputs& other) const = default;
    };

    // A log point's last name, and its stream once one was asked for.
    struct sNameEntry
    {
        sNameInputs inputs;
        System::Path path;
        Xtl::OfileStream* stream;
    };

    // The log point's entry, its name rebuilt when an input changed.
    sNameEntry& nameEntry(Interface* interface, LogPoint* logPoint);
    [[noreturn]] void failOpen(const System::Path& path);

    std::list<Xtl::OfileStream*> m_openStreams; // most recently requested first
    std::map<System::Path, Xtl::OfileStream*> m_streams;
    std::unordered_map<const LogPoint*, sNameEntry> m_names;
    System::Path m_outputDirectory;
    Lang::StringUtf16 m_title;
};
