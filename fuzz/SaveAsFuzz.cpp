// A log copied by Diag::Log::File::saveAs into a new DLF, VLF or ISF file,
// which is then opened and read whole. The log is DLF or VLF of arbitrary
// bytes, an ISF file built by fuzz::BuildIsf, or a VMDL or VMDL2 recording
// of arbitrary bytes. The copy either throws one of the readers' or
// writers' documented errors or gives a file that opens and reads whole.
// A record shorter than its header (an ISF log response may carry one) is
// copied into no format. An ISF copy holds one item per other record (none
// for a command record without its code; with no item at all the copy is
// the ISF magic alone, which opens with no items); a VLF copy each record
// of the log byte for byte, and so does a DLF copy, as its reader presents
// a record (a loopback command takes its own time as its stamp), but for
// the event reports, which a DLF file lists one packet per event it
// decodes.
//
// Input: one byte (bits 0-1: the copy's format, 0 and 3 DLF, 1 VLF, 2 ISF;
// bits 2-4: the log's format, 1 VLF, 2 ISF, 3 VMDL, 4 VMDL2, any other
// DLF), then the bytes of the log, or for ISF the input of fuzz::BuildIsf.
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "CountingPublisher.h"
#include "Diag/Log/File.h"
#include "Diag/Log/StringCommand.h"
#include "FuzzSupport.h"
#include "IsfSupport.h"
#include "Lang/Exception.h"
#include "LogSupport.h"

namespace {

char const* const kCopyExtensions[] = {"dlf", "vlf", "isf", "dlf"};
char const* const kLogExtensions[] = {"dlf", "vlf", "isf", "vmdl", "vmdl2", "dlf", "dlf", "dlf"};
constexpr unsigned kIsfLog = 2;

// The record as a DLF file presents it.
std::vector<unsigned char> AsDlfReadsIt(Diag::Log::Record const* record)
{
    auto const* const bytes = reinterpret_cast<unsigned char const*>(record);
    std::vector<unsigned char> out(bytes, bytes + record->getLength());
    Diag::DiagSvcLoopbackSubsystemCommandRecord::reTimeStampLogItem(reinterpret_cast<Diag::Log::Record*>(out.data()));
    return out;
}

// A record whose length field is shorter than its header (an ISF log
// response may carry one) is not written by any writer.
bool Copied(Rc::Pointer<Diag::Log::Packet> const& packet)
{
    return packet->getLength() >= Diag::Log::Record::HEADER_SIZE;
}

// The packets of a file in order that a copy holds, without the event
// reports when asked.
std::vector<Rc::Pointer<Diag::Log::Packet>> Packets(Rc::Pointer<Diag::Log::File> const& file, bool events)
{
    std::vector<Rc::Pointer<Diag::Log::Packet>> packets;
    for (unsigned long long n = 0; n < file->getPacketCount(); ++n) {
        Rc::Pointer<Diag::Log::Packet> packet = file->getPacket(n);
        if (Copied(packet) && (events || packet->getLogId() != Diag::Log::LogId::EventLogId))
            packets.push_back(packet);
    }
    return packets;
}

Rc::Pointer<Diag::Log::File> Open(std::string const& path, System::Io::FileAccessMode const& access,
                                  App::IMessagePublisher* publisher = nullptr)
{
    return Diag::Log::File::open(System::Path(path.c_str()), access, "", 0, 0, "", {}, {}, publisher, nullptr);
}

// The items an ISF copy of the log holds: one per record, but for the
// records of a command that hold no command code (header only).
unsigned long long IsfItems(Rc::Pointer<Diag::Log::File> const& file)
{
    using Diag::Log::LogId;
    unsigned long long items = 0;
    for (unsigned long long n = 0; n < file->getPacketCount(); ++n) {
        Rc::Pointer<Diag::Log::Packet> const packet = file->getPacket(n);
        if (!Copied(packet))
            continue;
        switch (packet->getLogId()) {
        case LogId::RequestLogId:
        case LogId::ExtendedMessageLogId:
        case LogId::MessageLogId:
        case LogId::ResponseLogId:
        case LogId::ResponseAltLogId:
            if (packet->getLength() == Diag::Log::Record::HEADER_SIZE)
                continue;
            break;
        default: break;
        }
        ++items;
    }
    return items;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::WorkDir dir;
    FUZZ_CHECK(!dir.Path().empty());
    fuzz::Input in(data, size);
    std::uint8_t const control = in.byte();
    char const* const copyExtension = kCopyExtensions[control & 3];
    bool const isf = (control & 3) == 2;
    bool const vlf = (control & 3) == 1;
    unsigned const logFormat = (control >> 2) & 7;
    std::string const source = dir.Path() + "/log." + kLogExtensions[logFormat];
    std::string const copy = dir.Path() + "/copy." + copyExtension;
    std::vector<std::uint8_t> const bytes = logFormat == kIsfLog ? fuzz::BuildIsf(in) : in.rest();
    FUZZ_CHECK(fuzz::WriteFile(source, bytes.data(), bytes.size()));

    fuzz::CountingPublisher publisher;
    Rc::Pointer<Diag::Log::File> log;
    try {
        log = Open(source, System::Io::FileAccessMode::Read, &publisher);
        log->saveAs(System::Path(copy.c_str()), "", 0, 0, "", nullptr, nullptr);
    } catch (Lang::Exception const&) {
        return 0; // a log its reader refuses, or a record a view or writer refuses
    } catch (std::invalid_argument const&) {
        return 0; // an annotation text that is not well-formed UTF-8
    } catch (std::range_error const&) {
        return 0; // an annotation text cut off inside a character
    } catch (std::out_of_range const&) {
        return 0; // a GPS fix whose latitude or longitude text is too short
    }

    Rc::Pointer<Diag::Log::File> written;
    try {
        written = Open(copy, System::Io::FileAccessMode::Read);
    } catch (Lang::Exception const& e) {
        std::fprintf(stderr, "the copy does not open: %s at %s\n", e.what(), e.where());
        FUZZ_CHECK(!"every copy opens");
    }
    fuzz::ReadAll(written);
    if (isf) {
        FUZZ_CHECK(written->getPacketCount() == IsfItems(log));
        return 0;
    }
    std::vector<Rc::Pointer<Diag::Log::Packet>> const original = Packets(log, vlf);
    std::vector<Rc::Pointer<Diag::Log::Packet>> const copied = Packets(written, vlf);
    FUZZ_CHECK(copied.size() == original.size());
    for (std::size_t n = 0; n < original.size(); ++n) {
        FUZZ_CHECK(copied[n]->getLength() == original[n]->getLength());
        std::vector<unsigned char> const expected =
            vlf ? std::vector<unsigned char>(reinterpret_cast<unsigned char const*>(original[n]->getRecord()),
                                             reinterpret_cast<unsigned char const*>(original[n]->getRecord()) +
                                                 original[n]->getLength())
                : AsDlfReadsIt(original[n]->getRecord());
        FUZZ_CHECK(std::memcmp(copied[n]->getRecord(), expected.data(), expected.size()) == 0);
    }
    return 0;
}
