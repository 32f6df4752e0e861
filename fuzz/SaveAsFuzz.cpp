// A DLF or VLF log of arbitrary bytes copied by Diag::Log::File::saveAs into
// a new DLF, VLF or ISF file, which is then opened and read whole. The copy
// either throws one of the readers' or writers' documented errors or gives
// a file that reads whole: an ISF copy one item per record (none for a
// command record without its code; with no item at all the copy is the
// ISF magic alone, which does not open), a VLF copy each
// record of the log byte for byte, and so does a DLF copy, but for the
// event reports, which a DLF file lists one packet per event it decodes.
//
// Input: one byte (bits 0-1: the copy's format, 0 and 3 DLF, 1 VLF, 2 ISF;
// bit 2: the log is VLF instead of DLF), then the bytes of the log.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "Diag/Log/File.h"
#include "FuzzSupport.h"
#include "Lang/Exception.h"
#include "LogSupport.h"

namespace {

char const* const kCopyExtensions[] = {"dlf", "vlf", "isf", "dlf"};

// The packets of a file in order, without the event reports when asked.
std::vector<Rc::Pointer<Diag::Log::Packet>> Packets(Rc::Pointer<Diag::Log::File> const& file, bool events)
{
    std::vector<Rc::Pointer<Diag::Log::Packet>> packets;
    for (unsigned long long n = 0; n < file->getPacketCount(); ++n) {
        Rc::Pointer<Diag::Log::Packet> packet = file->getPacket(n);
        if (events || packet->getLogId() != Diag::Log::LogId::EventLogId)
            packets.push_back(packet);
    }
    return packets;
}

Rc::Pointer<Diag::Log::File> Open(std::string const& path, System::Io::FileAccessMode const& access)
{
    return Diag::Log::File::open(System::Path(path.c_str()), access, "", 0, 0, "", {}, {}, nullptr, nullptr);
}

// The items an ISF copy of the log holds: one per record, but for the
// records of a command that hold no command code (header only).
unsigned long long IsfItems(Rc::Pointer<Diag::Log::File> const& file)
{
    using Diag::Log::LogId;
    unsigned long long items = 0;
    for (unsigned long long n = 0; n < file->getPacketCount(); ++n) {
        Rc::Pointer<Diag::Log::Packet> const packet = file->getPacket(n);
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
    std::string const source = dir.Path() + ((control & 4) != 0 ? "/log.vlf" : "/log.dlf");
    std::string const copy = dir.Path() + "/copy." + copyExtension;
    std::vector<std::uint8_t> const bytes = in.bytes(size);
    FUZZ_CHECK(fuzz::WriteFile(source, bytes.data(), bytes.size()));

    Rc::Pointer<Diag::Log::File> log;
    try {
        log = Open(source, System::Io::FileAccessMode::Read);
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
    } catch (Lang::Exception const&) {
        // An ISF file closed without items is its magic alone, shorter than
        // the trailer the reader seeks first, so it does not open.
        FUZZ_CHECK(isf && IsfItems(log) == 0);
        return 0;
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
        FUZZ_CHECK(std::memcmp(copied[n]->getRecord(), original[n]->getRecord(), original[n]->getLength()) == 0);
    }
    return 0;
}
