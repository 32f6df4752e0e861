// ISF files opened for reading through Diag::Log::File and read whole:
// every item and every accessor of its view. The file is a well-formed
// ISF file built from the front of the input, overwritten by the input's
// patches and, when asked, cut short at any byte (a directory or trailer
// cut off, a block without its records, a file shorter than its magic), so
// that every check of the opening, the chain walk, the recovery and the
// item lookup is in reach. Besides not crashing, the
// reader must keep its promises: a count no larger than its blocks hold,
// payload pointers inside the item.
//
// Input: u8 flags (bit 0: magic 0xAB603107, bit 1: directory and trailer,
// bit 2: the file is cut), u8 blocks (1 to 3), u16 items in the last block
// (mod 8193), u8 stored bytes per item (mod 32), with bit 2 a u32 length
// the file is cut to (mod its size + 1, after the patches), then patches
// to the end: u32 offset (mod the file size), u8 length and that many
// bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "Diag/Log/File.h"
#include "Diag/Log/IsfItemImpl.h"
#include "FuzzSupport.h"
#include "Lang/Exception.h"

namespace {

constexpr std::uint64_t kBlock = 57360;
constexpr std::uint64_t kEntries = 8192;
// Items at each end of the file read through the facade too, with every
// accessor called; the others get their payload checked only (most
// accessors throw on an item that is not theirs, and a throw costs the
// fuzzer far more than a read).
constexpr std::uint64_t kAccessorItems = 256;

void Put(std::vector<std::uint8_t>& b, std::uint64_t at, std::uint64_t value, unsigned width)
{
    for (unsigned i = 0; i < width; ++i)
        b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> Build(fuzz::Input& in)
{
    std::uint8_t const flags = in.byte();
    unsigned const blocks = 1 + in.byte() % 3;
    unsigned const last = in.u16() % (kEntries + 1);
    unsigned const stored = in.byte() % 32;
    std::uint32_t const cut = (flags & 4) != 0 ? in.u32() : 0;
    std::vector<std::uint8_t> b(4, 0);
    Put(b, 0, (flags & 1) != 0 ? 0xAB603107 : 0xAB603108, 4);
    std::vector<std::uint64_t> offsets;
    std::uint64_t items = 0;
    for (unsigned k = 0; k < blocks; ++k) {
        std::uint64_t const offset = b.size();
        if (k != 0)
            Put(b, offsets.back() + kBlock - 16, offset, 8);
        offsets.push_back(offset);
        unsigned const n = k + 1 == blocks ? last : kEntries;
        b.resize(offset + kBlock + n * (1 + stored), 0);
        Put(b, offset + kBlock - 8, 13'000'000'000'000ull + k, 8);
        for (unsigned j = 0; j < n; ++j) {
            std::uint64_t const record = offset + kBlock + j * (1 + stored);
            b[offset + 7 * j] = static_cast<std::uint8_t>(j % 17);
            Put(b, offset + 7 * j + 1, record - offset - kBlock, 4);
            Put(b, offset + 7 * j + 5, stored, 2);
            b[record] = static_cast<std::uint8_t>(j);
        }
        items += n;
    }
    if ((flags & 2) != 0) {
        for (std::uint64_t offset : offsets) {
            std::uint64_t const at = b.size();
            b.resize(at + 16, 0);
            Put(b, at, offset, 8);
        }
        std::uint64_t const at = b.size();
        b.resize(at + 16, 0);
        Put(b, at + 8, items, 4);
        Put(b, at + 12, 0xAB603107, 4);
    }
    while (!in.empty()) {
        std::uint64_t const at = in.u32() % b.size();
        std::vector<std::uint8_t> const patch = in.bytes(in.byte());
        for (std::size_t i = 0; i < patch.size() && at + i < b.size(); ++i)
            b[at + i] = patch[i];
    }
    if ((flags & 4) != 0)
        b.resize(cut % (b.size() + 1));
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::WorkDir dir;
    FUZZ_CHECK(!dir.Path().empty());
    std::string const path = dir.Path() + "/read.isf";
    fuzz::Input in(data, size);
    std::vector<std::uint8_t> const bytes = Build(in);
    FUZZ_CHECK(fuzz::WriteFile(path, bytes.data(), bytes.size()));

    Rc::Pointer<Diag::Log::File> file;
    try {
        file = Diag::Log::File::open(System::Path(path.c_str()), System::Io::FileAccessMode::Read, "", 0, 0, "", {},
                                     {}, nullptr, nullptr);
    } catch (Lang::Exception const&) {
        return 0;
    }
    unsigned long long const count = file->getItemCount();
    FUZZ_CHECK(count <= (bytes.size() / kBlock + 1) * kEntries);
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
    }
    return 0;
}
