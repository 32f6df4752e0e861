#include "Pakettor/filemanager.h"

#include <memory>
#include <sstream>
#include <string>

#include "Lang/Platform/Utf8.h"
#include "Pakettor/FileNameList.h"
#include "Pakettor/Messages.h"
#include "Pakettor/interface.h"
#include "Pakettor/logpoint.h"
#include "Shared/ByteOrder.h"

namespace {

const char kSource[] = "filemanager";
// The fixed line numbers that the location texts of this file's messages
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kLineOutputStreamGood = 140;
constexpr int kLineNameTaken = 188;

constexpr unsigned int kLogTypeFlow = 0;
constexpr unsigned int kLogTypeLink = 2;

const char kCaptureExtension[] = ".pcap";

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

// What stands for a control character or a byte of no well-formed sequence.
constexpr char kReplacement = ' ';
constexpr unsigned char kLastC0Control = 0x1F;
constexpr unsigned char kDelete = 0x7F;
// U+0080 to U+009F, the C1 controls: C2 80 to C2 9F.
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kLastC1Trail = 0x9F;

char cleaned(unsigned char c)
{
    if (c <= kLastC0Control || c == kDelete)
        return kReplacement;
    for (const sCleaning& row : kCleaning)
        if (c == static_cast<unsigned char>(row.from))
            return row.to;
    return static_cast<char>(c);
}

// The text with every character that a file name may not hold replaced.
std::string cleanedName(const std::string& text)
{
    typedef Lang::Platform::Utf8 Utf8;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < size;) {
        const unsigned int length = Utf8::TRAILING_BYTES[bytes[i]] + 1u;
        if (length > size - i || !Utf8::isLegal(bytes + i, length)) {
            out += kReplacement;
            ++i;
        } else if (length == 1) {
            out += cleaned(bytes[i]);
            ++i;
        } else {
            if (bytes[i] == kC1Lead && bytes[i + 1] <= kLastC1Trail)
                out += kReplacement;
            else
                out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

} // namespace

cCaptureStream::cCaptureStream(const System::Path& path, unsigned int snapLen)
    : Xtl::BasicOstream<char>(nullptr), m_file(path, kCaptureFileBufferSize), m_buffer(m_file), m_snapLen(snapLen)
{
    init(&m_buffer);
}

std::streamsize cCaptureStream::cBuffer::xsputn(const char* data, std::streamsize n)
{
    return m_file.write(data, static_cast<std::size_t>(n)) ? n : 0;
}

cCaptureStream::cBuffer::int_type cCaptureStream::cBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return m_file.write(&byte, 1) ? c : traits_type::eof();
}

int cCaptureStream::cBuffer::sync()
{
    return m_file.flush() ? 0 : -1;
}

FileManager::FileManager(const System::Path& outputDirectory, const Lang::StringUtf16& title)
    : m_openFiles(kMaxOpenCaptureFiles), m_outputDirectory(outputDirectory), m_title(title)
{
}

FileManager::~FileManager()
{
    closeFiles();
    for (auto& entry : m_streams)
        delete entry.second;
}

bool FileManager::closeFiles()
{
    return m_openFiles.closeAll();
}

System::Path FileManager::constructFileName(Interface* interface, LogPoint* logPoint)
{
    // The interface's name, the link type, the flow or link number, the
    // reset count when there was a reset, then the extension.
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
    text << kCaptureExtension;

    // The cleaned text behind the title, one component as it stands.
    Lang::StringUtf16 name(m_title);
    name += Lang::StringUtf16("_");
    name += Lang::StringUtf16(Lang::String(cleanedName(text.str())));
    return m_outputDirectory + System::Path(System::Private::NormalisedText(), name);
}

System::Path FileManager::claimFileName(Interface* interface, LogPoint* logPoint)
{
    const System::Path ordinary = constructFileName(interface, logPoint);
    const tNameOwner owner = static_cast<tNameOwner>(interface->getId()) << 32 | (logPoint->getIID() | kIidDirectionBit);
    auto [claim, first] = m_claims.emplace(ordinary, sNameClaim{owner, 1});
    if (first || claim->second.owner == owner)
        return ordinary;
    auto [given, fresh] = m_distinctNames.emplace(std::make_pair(ordinary, owner), System::Path());
    if (!fresh)
        return given->second;
    // The ordinary name with ".<n>" before its ".pcap", n the owner's number.
    const Lang::StringUtf16& text = ordinary.str();
    const unsigned int number = ++claim->second.owners;
    Lang::StringUtf16 distinct(text, 0, text.size() - (sizeof kCaptureExtension - 1));
    distinct += Lang::StringUtf16(("." + std::to_string(number) + kCaptureExtension).c_str());
    given->second = System::Path(System::Private::NormalisedText(), distinct, ordinary.getRootLength(),
                                 ordinary.getRootKind());
    PKTG_Warning(kSource, kLineNameTaken,
                 "File name taken by another log point: " + ordinary.toString().str() + ", written as " +
                     given->second.toString().str());
    return given->second;
}

bool FileManager::sNameInputs::matches(const Interface& interface, LogPoint& logPoint) const
{
    return interfaceId == interface.getId() && iid == logPoint.getIID() && linkType == logPoint.getLinkType() &&
           resets == logPoint.getNumberOfResets() && description == interface.getDescription();
}

FileManager::sNameEntry& FileManager::nameEntry(Interface* interface, LogPoint* logPoint)
{
    // A log point asks again for the file it has just been given (a record
    // and the lost-packet records before it), so the last entry is tried first.
    if (m_lastNamed == logPoint && m_lastEntry->inputs.matches(*interface, *logPoint))
        return *m_lastEntry;
    auto found = m_names.find(logPoint);
    if (found == m_names.end() || !found->second.inputs.matches(*interface, *logPoint)) {
        sNameEntry entry{sNameInputs{interface->getDescription(), interface->getId(), logPoint->getLinkType(),
                                     logPoint->getIID(), logPoint->getNumberOfResets()},
                         claimFileName(interface, logPoint), nullptr};
        if (found == m_names.end())
            found = m_names.emplace(logPoint, std::move(entry)).first;
        else
            found->second = std::move(entry);
    }
    // Entries are never erased, so the pointer stays valid.
    m_lastNamed = logPoint;
    m_lastEntry = &found->second;
    return found->second;
}

cCaptureStream* FileManager::getOutputStream(Interface* interface, LogPoint* logPoint)
{
    // The log point's file name, and the stream already made under it.
    sNameEntry& entry = nameEntry(interface, logPoint);
    const System::Path& path = entry.path;
    if (entry.stream == nullptr) {
        auto found = m_streams.find(path);
        if (found != m_streams.end())
            entry.stream = found->second;
    }
    cCaptureStream* stream = entry.stream;
    if (stream == nullptr) {
        // A new file: listed, created (a refusal passes out and keeps
        // nothing), headed, kept.
        FileNameList::getInstance().insertFileName(path);
        std::unique_ptr<cCaptureStream> created(new cCaptureStream(path, logPoint->getSnapLen()));
        m_openFiles.use(created->file());
        try {
            m_streams.emplace(path, created.get());
        } catch (...) {
            m_openFiles.forget(created->file());
            throw;
        }
        stream = created.release();
        entry.stream = stream;
        writePCAPFileHeader(stream, logPoint);
    } else {
        // Reopened for appending when it was closed; one that
        // failed stays closed.
        m_openFiles.use(stream->file());
    }
    if (stream->file().failed())
        stream->setstate(std::ios_base::badbit);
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
