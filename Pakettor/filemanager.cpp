#include "Pakettor/filemanager.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "Pakettor/FileNameList.h"
#include "Pakettor/Messages.h"
#include "Pakettor/RunFailure.h"
#include "Pakettor/interface.h"
#include "Pakettor/logpoint.h"
#include "Shared/ByteOrder.h"

namespace {

const char kSource[] = "filemanager";
constexpr int kLineOutputFileGood = 156;
constexpr int kLineOutputStreamGood = 140;

const char kCouldNotOpen[] = "Could not open output file:";

constexpr unsigned int kLogTypeFlow = 0;
constexpr unsigned int kLogTypeLink = 2;

constexpr std::ios_base::openmode kCreateMode = std::ios_base::out | std::ios_base::binary | std::ios_base::trunc;
constexpr std::ios_base::openmode kAppendMode = std::ios_base::out | std::ios_base::binary | std::ios_base::app;

// What a character of a file name becomes; characters not listed stay.
struct sCleaning
{
    char from;
    char to;
};

constexpr sCleaning kCleaning[] = {
    // from  to
    {'"', ' '}, {'&', ' '}, {'*', ' '}, {'/', ' '}, {'<', ' '},
    {'>', ' '}, {'?', ' '}, {'\\', ' '}, {'|', ' '}, {':', '.'},
};

unsigned short cleaned(unsigned short unit)
{
    for (const sCleaning& row : kCleaning)
        if (unit == static_cast<unsigned char>(row.from))
            return static_cast<unsigned char>(row.to);
    return unit;
}

} // namespace

FileManager::FileManager(const System::Path& outputDirectory, const Lang::StringUtf16& title)
    : m_outputDirectory(outputDirectory), m_title(title)
{
}

FileManager::~FileManager()
{
    for (Xtl::OfileStream* stream : m_openStreams)
        stream->close();
    m_openStreams.clear();
    for (auto& entry : m_streams)
        delete entry.second;
}

System::Path FileManager::constructFileName(Interface* interface, LogPoint* logPoint)
{
    // 1. to 6.
    std::ostringstream text;
    text << interface->getName().c_str() << "_" << logPoint->getLinkTypeName();
    switch (logPoint->getLogType()) {
    case kLogTypeFlow:
        text << "_Flow 0x" << std::hex << (logPoint->getIID() | kIidDirectionBit) << std::dec;
        break;
    case kLogTypeLink:
        text << "_Link " << logPoint->getLinkFlowNumberString();
        break;
    default:
        break;
    }
    if (logPoint->getNumberOfResets() != 0)
        text << "_" << logPoint->getNumberOfResets();
    text << ".pcap";

    Lang::StringUtf16 wide(Lang::String(text.str()));
    Lang::StringUtf16::StdString units;
    units.reserve(wide.size());
    for (unsigned short unit : wide)
        units.push_back(cleaned(unit));

    Lang::StringUtf16 name(m_title);
    name += Lang::StringUtf16("_");
    name += Lang::StringUtf16(units);
    return m_outputDirectory + System::Path(name);
}

FileManager::sNameEntry& FileManager::nameEntry(Interface* interface, LogPoint* logPoint)
{
    sNameInputs inputs{interface->getName(), logPoint->getLinkTypeName(), logPoint->getLogType(),
                       logPoint->getIID(), logPoint->getNumberOfResets()};
    auto found = m_names.find(logPoint);
    if (found != m_names.end() && found->second.inputs == inputs)
        return found->second;
    sNameEntry entry{std::move(inputs), constructFileName(interface, logPoint), nullptr};
    if (found == m_names.end())
        return m_names.emplace(logPoint, std::move(entry)).first->second;
    found->second = std::move(entry);
    return found->second;
}

Xtl::BasicOstream<char>* FileManager::getOutputStream(Interface* interface, LogPoint* logPoint)
{
    // 1.
    sNameEntry& entry = nameEntry(interface, logPoint);
    const System::Path& path = entry.path;
    if (entry.stream == nullptr) {
        auto found = m_streams.find(path);
        if (found != m_streams.end())
            entry.stream = found->second;
    }
    Xtl::OfileStream* stream = entry.stream;
    if (stream == nullptr) {
        // 2.1 to 2.4
        FileNameList::getInstance().insertFileName(path);
        std::unique_ptr<Xtl::OfileStream> created(new Xtl::OfileStream(path, kCreateMode));
        if (!created->good())
            failOpen(path);
        writePCAPFileHeader(created.get(), logPoint);
        stream = created.get();
        m_streams.emplace(path, stream);
        created.release();
        entry.stream = stream;
    } else {
        // 3.
        auto open = std::find(m_openStreams.begin(), m_openStreams.end(), stream);
        if (open != m_openStreams.end()) {
            m_openStreams.erase(open);
        } else {
            if (stream->rdbuf()->open(path, kAppendMode) == nullptr)
                stream->setstate(std::ios_base::failbit);
            if (!stream->good())
                failOpen(path);
        }
    }
    // 4.
    m_openStreams.push_front(stream);
    // 5.
    if (m_openStreams.size() > kMaxOpenCaptureFiles) {
        m_openStreams.back()->close();
        m_openStreams.pop_back();
    }
    // 6.
    return stream;
}

void FileManager::writePCAPFileHeader(Xtl::BasicOstream<char>* outputStream, LogPoint* logPoint)
{
    if (!outputStream->good()) {
        PKTG_Ensure(kSource, kLineOutputStreamGood, "outputStream->good()");
        return;
    }
    unsigned char header[kPcapHeaderSize] = {};
    PutLE32(header + kPcapMagicOffset, kPcapMagic);
    PutLE16(header + kPcapMajorOffset, kPcapMajorVersion);
    PutLE16(header + kPcapMinorOffset, kPcapMinorVersion);
    PutLE32(header + kPcapZoneOffset, 0);
    PutLE32(header + kPcapAccuracyOffset, 0);
    PutLE32(header + kPcapSnapLenOffset, logPoint->getSnapLen());
    PutLE32(header + kPcapLinkTypeOffset, logPoint->getLinkType());
    outputStream->write(reinterpret_cast<const char*>(header), sizeof header);
}

void FileManager::failOpen(const System::Path& path)
{
    PKTG_Ensure(kSource, kLineOutputFileGood, "outputFile->good()");
    PKTG_LogLine(kSource, kLineOutputFileGood, (kCouldNotOpen + path.toString().str()).c_str());
    PKTG_FailRun();
}
