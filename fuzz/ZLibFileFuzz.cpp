// System::ZLibFile::decompress over arbitrary bytes, twice: once from a
// stream that hands out everything at once, once from one that hands out a
// few bytes per read. How the input arrives must not matter: both runs
// fail alike, and when neither fails they write the same bytes.
//
// Input: a byte giving the bytes per read of the second run (0 counts as
// 1), then the zlib stream.
#include "FuzzSupport.h"
#include "Lang/Exception.h"
#include "StreamSupport.h"
#include "System/ZLibFile.h"

namespace {

struct Run
{
    bool failed = false;
    unsigned long long count = 0;
    std::uint64_t hash = 0;
};

Run Decompress(std::vector<std::uint8_t> const& bytes, unsigned long long step)
{
    Rc::Pointer<fuzz::TrickleStream> in;
    in.create(bytes, step);
    Rc::Pointer<fuzz::HashStream> out;
    out.create();
    Run run;
    try {
        System::ZLibFile::decompress(in, out);
    } catch (Lang::Exception const&) {
        run.failed = true; // "Could not decompress data"
    }
    run.count = out->count;
    run.hash = out->hash;
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    unsigned long long const step = in.byte();
    std::vector<std::uint8_t> const bytes = in.rest();
    Run const whole = Decompress(bytes, 0);
    Run const trickled = Decompress(bytes, step == 0 ? 1 : step);
    FUZZ_CHECK(whole.failed == trickled.failed);
    if (!whole.failed) {
        FUZZ_CHECK(whole.count == trickled.count);
        FUZZ_CHECK(whole.hash == trickled.hash);
    }
    return 0;
}
