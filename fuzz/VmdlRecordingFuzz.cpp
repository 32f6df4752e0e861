// A VMDL or VMDL2 recording of arbitrary bytes, written to a file and opened
// through Diag::Log::File::open: the header (VMDL2), the frames cut HDLC or
// unframed, each converted into the temporary VLF file, then every packet
// and item of the reader read back. Damaged frames never fail the open;
// the reader starts with the tool header's annotation, every record and
// payload a view hands out lies inside its packet, appends change
// nothing, and the temporary file is gone with the reader.
//
// Input: one byte whose lowest bit picks the format (0 VMDL, 1 VMDL2), then
// the bytes of the file.
#include <unistd.h>

#include <cstring>
#include <string>

#include "CountingPublisher.h"
#include "Diag/Log/File.h"
#include "Diag/Log/Packet.h"
#include "Diag/Log/VmdlFileImpl.h"
#include "FuzzSupport.h"
#include "Lang/Exception.h"
#include "LogSupport.h"
#include "System/FileSystem.h"

namespace {

constexpr char kAnnotation[] = "Vellicor Memory-Device Log converted by Fuzz";

void CheckHeader(Rc::Pointer<Diag::Log::File> const& file)
{
    FUZZ_CHECK(file->getPacketCount() >= 1);
    Rc::Pointer<Diag::Log::Packet> const header = file->getPacket(0);
    FUZZ_CHECK(header->getLogId() == Diag::Log::LogId::AnnotationLogId);
    FUZZ_CHECK(header->getPayloadLength() == sizeof(kAnnotation) - 1);
    FUZZ_CHECK(std::memcmp(header->getPayload(), kAnnotation, sizeof(kAnnotation) - 1) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    bool const vmdl2 = (input.byte() & 1) != 0;
    std::uint8_t const* const content = data + (size - input.remaining());
    std::string const path = System::FileSystem::getInstance().getTempDirectory().toString().str() +
                             "/fuzz-recording-" + std::to_string(getpid()) + (vmdl2 ? ".vmdl2" : ".vmdl");
    FUZZ_CHECK(fuzz::WriteFile(path, content, input.remaining()));
    fuzz::CountingPublisher publisher;
    {
        Rc::Pointer<Diag::Log::File> file;
        try {
            file = Diag::Log::File::open(System::Path(path.c_str()), System::Io::FileAccessMode::Read,
                                         Lang::String("Fuzz"), 1, 0, Lang::String("1.0"), {}, {}, &publisher, nullptr);
        } catch (Lang::Exception const& e) {
            std::fprintf(stderr, "open threw: %s at %s\n", e.what(), e.where());
            FUZZ_CHECK(!"damaged frames fail the open");
        }
        CheckHeader(file);
        fuzz::ReadAll(file);
        unsigned long long const count = file->getPacketCount();
        FUZZ_CHECK(file->getItemCount() == count);
        Rc::Pointer<Diag::Log::Packet> const header = file->getPacket(0);
        file->appendPacket(header->getRecord(), System::Time::DateTime(), 255, 255);
        FUZZ_CHECK(file->getPacketCount() == count);
    }
    // The reader took its temporary VLF file with it.
    FUZZ_CHECK(::access(Diag::Log::Private::temporaryVlfPath().toString().c_str(), F_OK) != 0);
    ::unlink(path.c_str());
    return 0;
}
