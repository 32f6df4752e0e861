// ISF files opened for reading through Diag::Log::File and read whole:
// every item and every accessor of its view, and every packet. The file is
// built from the input by fuzz::BuildIsf (IsfSupport.h): a well-formed
// file, then broken as the input asks. Besides not crashing, the reader
// must keep its promises: a count no larger than its blocks, which never
// overlap, can hold, payload pointers inside the item, and each packet,
// fetched in turn through the facade (which makes the last one again), the
// record a fresh packet view over the item makes, or the same failure.
//
// Input: that of fuzz::BuildIsf.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "Diag/Log/File.h"
#include "Diag/Log/IsfItemImpl.h"
#include "Diag/Log/IsfPacketImpl.h"
#include "FuzzSupport.h"
#include "IsfSupport.h"
#include "Lang/Exception.h"

namespace {

// Items at each end of the file read through the facade too, with every
// accessor called; the others get their payload checked only (most
// accessors throw on an item that is not theirs, and a throw costs the
// fuzzer far more than a read).
constexpr std::uint64_t kAccessorItems = 256;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::WorkDir dir;
    FUZZ_CHECK(!dir.Path().empty());
    std::string const path = dir.Path() + "/read.isf";
    fuzz::Input in(data, size);
    std::vector<std::uint8_t> const bytes = fuzz::BuildIsf(in);
    FUZZ_CHECK(fuzz::WriteFile(path, bytes.data(), bytes.size()));

    Rc::Pointer<Diag::Log::File> file;
    try {
        file = Diag::Log::File::open(System::Path(path.c_str()), System::Io::FileAccessMode::Read, "", 0, 0, "", {},
                                     {}, nullptr, nullptr);
    } catch (Lang::Exception const&) {
        return 0;
    }
    unsigned long long const count = file->getItemCount();
    FUZZ_CHECK(count <= (bytes.size() / fuzz::kIsfBlock + 1) * fuzz::kIsfEntries);
    Rc::Pointer<Diag::Log::FileImpl> const impl = file->getImpl();
    for (unsigned long long i = 0; i < count; ++i) {
        try {
            // Through the facade (at the ends), then the format's own view.
            bool const ends = i < kAccessorItems || count - i <= kAccessorItems;
            if (ends)
                FUZZ_CHECK(file->getItem(i)->getFilePosition() == i);
            Rc::Pointer<Diag::Log::ItemImpl> const item = impl->getItem(i);
            auto const& view = dynamic_cast<Diag::Log::IsfItemImpl const&>(*item);
            FUZZ_CHECK(view.getLogIndex() == i);
            unsigned char const* const end = view.getEndPayload();
            int const steps = ends ? 9 : 1;
            for (int step = 0; step < steps; ++step) {
                try {
                    switch (step) {
                    case 0:
                        FUZZ_CHECK(view.getPayload() <= end);
                        FUZZ_CHECK(view.getPayloadLength() == static_cast<unsigned long long>(end - view.getPayload()));
                        break;
                    case 1: view.getSubscriptionId(); break;
                    case 2: view.getProcessorId(); break;
                    case 3: view.getHardwareTimeStamp(); break;
                    case 4: view.isUlogIncluded(); break;
                    case 5: view.getUlogTimeOffsetType(); break;
                    case 6: view.getUlogTimeOffset(); break;
                    case 7: FUZZ_CHECK(view.getUlogName().str().size() <= 255); break;
                    default: view.getCommandId(); break;
                    }
                } catch (Lang::Exception const&) {
                }
            }
        } catch (Lang::Exception const&) {
        }
        // The packet as the capture road fetches it, beside a fresh view.
        // Either may throw what building the record throws: besides the
        // library's own errors, the text conversion of an annotation refuses
        // a lone UTF-16 surrogate with std::invalid_argument.
        std::string fetched;
        std::string fresh;
        try {
            Diag::Log::Record const* const record = file->getPacket(i)->getRecord();
            fetched.assign(reinterpret_cast<char const*>(record), record->getLength());
        } catch (std::exception const& e) {
            fetched = std::string("throws ") + e.what();
        }
        try {
            Rc::Local<Diag::Log::IsfPacketImpl> const view(impl->getItem(i));
            Diag::Log::Record const* const record = view.getRecord();
            fresh.assign(reinterpret_cast<char const*>(record), record->getLength());
        } catch (std::exception const& e) {
            fresh = std::string("throws ") + e.what();
        }
        FUZZ_CHECK(fetched == fresh);
    }
    return 0;
}
