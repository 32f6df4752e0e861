/*
 * Picks a log format from a path's extension, has that format's implementation open the path, and
 * wraps the result in a File that passes calls on to it under one mutex. A path runs through open,
 * getFormat, createFileImpl and attach; a stream skips the lookup and is read as DLF. The calls
 * share m_impl, whose emptiness means closed, m_lastPacket, kept for reuse, and m_timeStamps,
 * which is sized once at construction and consulted before a packet is read for its stamp.
 */
#include "Diag/Log/File.h"

#include <mutex>

#include "Diag/Log/DlfFileImpl.h"
#include "Diag/Log/IsfFileImpl.h"
#include "Diag/Log/VlfFileImpl.h"
#include "Diag/Log/Vmdl2FileImpl.h"
#include "Diag/Log/VmdlFileImpl.h"
#include "Lang/Throw.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/File";
// The fixed line numbers that the location texts of this file's throws
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kClosedLine = 42;
constexpr int kReadOnlyDestinationLine = 47;

// The mutex must let one thread lock it twice: timeStampOf calls getPacket while holding it, and a
// plain mutex could deadlock there.
typedef std::lock_guard<System::Threading::Mutex> Lock;

// The extensions with a format of their own, tried in this order; every
// other extension, the empty one included, is DLF.
struct FormatExtension
{
    wchar_t const* extension;
    Format::Enum format;
};

// The whole extension is compared, so "vmdl" does not catch "vmdl2" and the order of the rows does
// not affect the result. A new format needs a row here and a case in createFileImpl; without the
// case its files would be opened as DLF.
constexpr FormatExtension kFormatExtensions[] = {
    // extension  format
    {L"isf", Format::Isf},
    {L"vmdl", Format::Vmdl},
    {L"vmdl2", Format::Vmdl2},
    {L"vlf", Format::Vlf},
};

constexpr Format::Enum kOtherFormat = Format::Dlf;

// The line number is the same for every caller, so function is what tells the location texts
// apart.
[[noreturn]] void throwClosed(char const* function)
{
    LANG_THROW_IN(kSource, kClosedLine, function, Lang::Exception("File is closed"));
}

[[noreturn]] void throwReadOnlyDestination()
{
    LANG_THROW_IN(kSource, kReadOnlyDestinationLine, "saveAs", Lang::Exception("VMDL and VMDL2 files cannot be written"));
}

} // namespace

// "trace.vmdl2" fails against "isf" and "vmdl", then matches the third row and gives Vmdl2;
// "trace.ISF" matches no row and gives Dlf. An unknown extension is therefore not an error at this
// point.
Format File::getFormat(System::Path const& path)
{
    Lang::StringUtf16 const extension = path.getExtension().str();
    for (FormatExtension const& entry : kFormatExtensions) {
        if (extension == Lang::StringUtf16(entry.extension))
            return entry.format;
    }
    return kOtherFormat;
}

Rc::Pointer<FileImpl> File::createFileImpl(System::Path const& path, System::Io::FileAccessMode const& access,
                                           Lang::String const& toolName, unsigned short majorVersion,
                                           unsigned short minorVersion, Lang::String const& version,
                                           Rc::Pointer<VShrink3Hash> const& hash3,
                                           Rc::Pointer<VShrink4Hash> const& hash4, App::IMessagePublisher* publisher,
                                           Progress progress)
{
    switch (static_cast<Format::Enum>(getFormat(path))) {
    case Format::Isf:
        return IsfFileImpl::open(path, toolName, majorVersion, minorVersion, version, access);
    // The access mode is not passed on to either VMDL format, so a ReadWrite request has no effect
    // on them; saveAs has to refuse them itself.
    case Format::Vmdl:
        return VmdlFileImpl::open(path, toolName, majorVersion, minorVersion, version, hash3, hash4, publisher,
                                  progress);
    case Format::Vmdl2:
        return Vmdl2FileImpl::open(path, toolName, majorVersion, minorVersion, version, hash3, hash4, publisher,
                                   progress);
    case Format::Vlf:
        return VlfFileImpl::open(path, access, progress);
    case Format::Dlf:
        break;
    }
    return DlfFileImpl::open(path, access, progress);
}

Rc::Pointer<FileImpl> File::createFileImpl(Rc::Pointer<Stream> const& stream, Progress progress)
{
    return DlfFileImpl::attach(stream, progress);
}

Rc::Pointer<File> File::open(System::Path const& path, System::Io::FileAccessMode const& access,
                             Lang::String const& toolName, unsigned short majorVersion, unsigned short minorVersion,
                             Lang::String const& version, Rc::Pointer<VShrink3Hash> const& hash3,
                             Rc::Pointer<VShrink4Hash> const& hash4, App::IMessagePublisher* publisher,
                             Progress progress)
{
    Rc::Pointer<FileImpl> const impl =
        createFileImpl(path, access, toolName, majorVersion, minorVersion, version, hash3, hash4, publisher, progress);
    Rc::Pointer<File> file = attach(impl, progress);
    // Set here and not in the attach above, because that one also serves implementations made by a
    // caller, for which the flag must stay false.
    file->m_ownFormat = true;
    return file;
}

Rc::Pointer<File> File::attach(Rc::Pointer<FileImpl> const& impl, Progress)
{
    Rc::Pointer<File> file;
    file.create(impl);
    return file;
}

Rc::Pointer<File> File::attach(Rc::Pointer<Stream> const& stream, Progress progress)
{
    Rc::Pointer<File> file = attach(createFileImpl(stream, progress), progress);
    file->m_ownFormat = true;
    return file;
}

File::File(Rc::Pointer<FileImpl> const& impl) : m_impl(impl)
{
    // One entry per packet, each 0 (not cached).
    unsigned long long const count = m_impl->getPacketCount();
    // The zeros are written out below because timeStampOf takes 0 to mean not cached; any other
    // value left in an entry would be returned as a stamp.
    m_timeStamps.resize(count);
    for (unsigned long long n = 0; n < count; ++n)
        m_timeStamps.set(n, TimeStamp(0));
}

File::~File()
{
    // Destructors are noexcept by default, so an exception leaving this one would end the process
    // through std::terminate. A caller that must know whether closing failed has to call close
    // itself beforehand.
    try {
        close();
    } catch (...) {
        // The facade goes anyway; the implementation's last release closes
        // it once more and swallows what that throws.
    }
}

unsigned long long File::getItemCount() const
{
    Lock const lock(m_mutex);
    return m_impl ? m_impl->getItemCount() : 0;
}

Rc::Pointer<Item> File::getItem(unsigned long long index) const
{
    Lock const lock(m_mutex);
    if (!m_impl)
        throwClosed("getItem");
    // Each call makes a new Item, unlike getPacket, which may hand out the same object again.
    Rc::Pointer<Item> item;
    item.create(m_impl->getItem(index), this);
    return item;
}

unsigned long long File::getPacketCount() const
{
    Lock const lock(m_mutex);
    return m_impl ? m_impl->getPacketCount() : 0;
}

Rc::Pointer<Packet> File::getPacket(unsigned long long index) const
{
    Lock const lock(m_mutex);
    if (!m_impl)
        throwClosed("getPacket");
    // A count of 1 means that only m_lastPacket holds the object, so it can be pointed at another
    // packet unseen. If a caller still holds it, the count is at least 2 and a new Packet is made
    // below, leaving the caller's one as it was. Reading packets 0, 1 and 2, each dropped before
    // the next, uses one Packet object.
    if (m_lastPacket && m_lastPacket->getRef() == 1) {
        try {
            m_lastPacket->refetch([&] { return m_impl->getPacket(index); });
        } catch (...) {
            // Left empty: no one else holds it.
            m_lastPacket.reset();
            throw;
        }
        return m_lastPacket;
    }
    Rc::Pointer<Packet> packet;
    packet.create(m_impl->getPacket(index), this);
    m_lastPacket = packet;
    return packet;
}

void File::appendItem(CommandDirection const& direction, Rc::Pointer<Command> const& command,
                      System::Time::DateTime const& pcTime, unsigned char subscriptionId, unsigned short processorId)
{
    Lock const lock(m_mutex);
    m_impl->appendItem(direction, command, pcTime, subscriptionId, processorId);
}

void File::appendItem(CommandDirection const& direction, CommandId const& commandId,
                      Rc::Pointer<Buffer> const& payload, System::Time::DateTime const& pcTime,
                      unsigned char subscriptionId, unsigned short processorId)
{
    Lock const lock(m_mutex);
    m_impl->appendItem(direction, commandId, payload, pcTime, subscriptionId, processorId);
}

void File::appendItem(CommandDirection const& direction, CommandId const& commandId, unsigned char const* payload,
                      unsigned long long length, System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                      unsigned short processorId)
{
    Lock const lock(m_mutex);
    m_impl->appendItem(direction, commandId, payload, length, pcTime, subscriptionId, processorId);
}

void File::appendPacket(Record const* record, System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                        unsigned short processorId)
{
    Lock const lock(m_mutex);
    m_impl->appendPacket(record, pcTime, subscriptionId, processorId);
}

void File::appendPacket(Record const* record, unsigned char const* payload, System::Time::DateTime const& pcTime,
                        unsigned char subscriptionId, unsigned short processorId)
{
    Lock const lock(m_mutex);
    m_impl->appendPacket(record, payload, pcTime, subscriptionId, processorId);
}

TimeStamp File::getTimeStamp(unsigned long long n) const
{
    return timeStampOf(n, nullptr);
}

// The cache is read before the closed test, so its range check comes first: with 3 packets at
// construction, n = 3 throws out of range whether the file is open or closed.
TimeStamp File::timeStampOf(unsigned long long n, PacketImpl const* held) const
{
    Lock const lock(m_mutex);
    // The cached entry; n past the cache throws.
    TimeStamp const cached = m_timeStamps.get(n);
    // Cached already.
    if (cached.getValue() != 0)
        return cached;
    // Read from the packet's record as the format presents it: the record
    // the packet holds when fetching it again would present the same, after
    // the check the fetch makes first.
    TimeStamp stamp;
    if (held != nullptr && m_ownFormat) {
        // Reports "getPacket" so that a closed file gives the same error here as in the other
        // branch, where getPacket itself throws.
        if (!m_impl)
            throwClosed("getPacket");
        stamp = held->getRecord()->getTimeStamp();
    } else {
        // The temporary pointer keeps the packet alive until the end of the statement, by which
        // time the stamp has been copied out of its record.
        stamp = getPacket(n)->getRecord()->getTimeStamp();
    }
    // A stamp of 0 is never cached.
    if (stamp.getValue() != 0)
        m_timeStamps.set(n, stamp);
    // The raw value.
    return stamp;
}

// On a closed source the count is 0, so the destination is opened and closed without packets. The
// explicit close at the end lets a failure reach the caller; if copying throws earlier, the
// destination's destructor closes it and swallows any further error. The hashes can be empty
// because only the VMDL formats receive them.
void File::saveAs(System::Path const& path, Lang::String const& toolName, unsigned short majorVersion,
                  unsigned short minorVersion, Lang::String const& version, App::IMessagePublisher* publisher,
                  Progress progress) const
{
    Format const format = getFormat(path);
    if (format == Format::Vmdl || format == Format::Vmdl2)
        throwReadOnlyDestination();
    // The destination, by its extension.
    Rc::Pointer<File> const destination =
        open(path, System::Io::FileAccessMode::ReadWrite, toolName, majorVersion, minorVersion, version,
             Rc::Pointer<VShrink3Hash>(), Rc::Pointer<VShrink4Hash>(), publisher, progress);
    // Every packet, the count asked again each time.
    for (unsigned long long n = 0; n < getPacketCount(); ++n) {
        Rc::Pointer<Packet> const packet = getPacket(n);
        destination->appendPacket(packet->getRecord(), packet->getPcTime(), packet->getSubscriptionId(),
                                  packet->getProcessorId());
    }
    // Finished and dropped.
    destination->close();
}

// The reference keeps the implementation object alive after close, but close has closed that same
// object by then.
Rc::Pointer<FileImpl> File::getImpl() const
{
    Lock const lock(m_mutex);
    return m_impl;
}

void File::close()
{
    Lock const lock(m_mutex);
    if (!m_impl)
        return;
    // Dropped before its close runs, so a close that throws still leaves
    // the facade closed.
    Rc::Pointer<FileImpl> const impl = m_impl;
    m_impl.reset();
    m_lastPacket.reset();
    impl->close();
}

} // namespace Diag::Log
