// System::Lz4File::decompress over arbitrary blocks and sizes. A size the
// stream cannot give fails; a block that decodes writes at most 256 KiB in
// one write.
//
// Input: a byte giving how many bytes the size asks for beyond the block
// (0..3, the rest of the byte ignored), then the block.
#include "FuzzSupport.h"
#include "Lang/Exception.h"
#include "StreamSupport.h"
#include "System/Lz4File.h"

namespace {

// The most one block may decode to.
constexpr unsigned long long kOutputLimit = 262144;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    unsigned long long const beyond = in.byte() & 3;
    std::vector<std::uint8_t> const block = in.rest();
    Rc::Pointer<fuzz::TrickleStream> input;
    input.create(block, 0);
    Rc::Pointer<fuzz::HashStream> output;
    output.create();
    bool failed = false;
    try {
        System::Lz4File::decompress(input, output, block.size() + beyond);
    } catch (Lang::Exception const&) {
        failed = true; // "Error decompressing LZ4 data"
    }
    FUZZ_CHECK(beyond == 0 || failed);
    FUZZ_CHECK(output->count <= kOutputLimit);
    FUZZ_CHECK(!failed || output->count == 0);
    return 0;
}
