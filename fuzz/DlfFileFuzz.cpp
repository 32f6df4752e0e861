// A DLF log opened from arbitrary bytes through Diag::Log::File::attach over
// a memory stream: the scan, every packet and item read back (event reports
// split into cached packets), then one plain record appended and read back.
// Every record and payload a view hands out lies inside the view's own
// buffer; the appended record comes back byte for byte.
//
// Input: the bytes of the file.
#include <cstring>
#include <vector>

#include "Diag/Log/File.h"
#include "FuzzSupport.h"
#include "Lang/Exception.h"
#include "LogSupport.h"
#include "System/Io/BasicMemoryStream.h"

namespace {

typedef System::Io::BasicMemoryStream<unsigned char> MemoryStream;

// A plain record that no event split or command view touches.
constexpr unsigned char kAppended[] = {14, 0, 0xC0, 0xB0, 1, 2, 3, 4, 5, 6, 7, 8, 0xAA, 0xBB};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Rc::Pointer<MemoryStream::Buffer> buffer;
    buffer.create();
    buffer->resize(size);
    if (size != 0)
        std::memcpy(buffer->data(), data, size);
    Rc::Pointer<MemoryStream> stream;
    stream.create(buffer);
    Rc::Pointer<Diag::Log::File> file;
    try {
        file = Diag::Log::File::attach(Rc::Pointer<Diag::Log::File::Stream>(stream), nullptr);
    } catch (Lang::Exception const&) {
        return 0; // a record of length 0
    }
    fuzz::ReadAll(file);
    unsigned long long const count = file->getPacketCount();
    file->appendPacket(reinterpret_cast<Diag::Log::Record const*>(kAppended), System::Time::DateTime(), 255, 255);
    FUZZ_CHECK(file->getPacketCount() == count + 1);
    Rc::Pointer<Diag::Log::Packet> const appended = file->getPacket(count);
    FUZZ_CHECK(std::memcmp(appended->getRecord(), kAppended, sizeof(kAppended)) == 0);
    file->close();
    return 0;
}
