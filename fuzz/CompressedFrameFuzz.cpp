// Diag::CompressedFrame over arbitrary frames: the 6-byte header, then a
// zlib or LZ4 payload holding HDLC or marked frames. Only a frame shorter
// than its header fails a request; every other problem becomes an invalid
// entry (the payload or the whole frame) and a warning. Valid entries hold
// no more than the decompressed bytes can, and asking again gives the same
// entries.
//
// Input: the frame after its command byte.
#include <algorithm>
#include <stdexcept>

#include "CountingPublisher.h"
#include "Diag/CompressedFrame.h"
#include "FuzzSupport.h"
#include "Lang/InsufficientBufferException.h"

namespace {

typedef Diag::CompressedFrame::Buffer Buffer;

constexpr unsigned long long kHeaderSize = sizeof(Diag::CompressedFrameRecord);

bool Same(Buffer const& buffer, std::uint8_t const* data, unsigned long long size)
{
    return buffer.size() == size && (size == 0 || std::equal(data, data + size, buffer.data()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Rc::Pointer<Buffer> frame;
    frame.create();
    frame->assign(data, size);
    fuzz::CountingPublisher publisher;
    Diag::CompressedFrame compressed(frame, &publisher);
    unsigned long long count = 0;
    try {
        count = compressed.getDecompressedFrameCount();
    } catch (Lang::InsufficientBufferException const&) {
        FUZZ_CHECK(size < kHeaderSize);
        return 0;
    }
    FUZZ_CHECK(size >= kHeaderSize);

    unsigned long long invalid = 0;
    for (unsigned long long i = 0; i < count; ++i) {
        Rc::Pointer<Buffer> const entry = compressed.getDecompressedFrame(i);
        FUZZ_CHECK(entry);
        if (compressed.isDecompressedFrameValid(i)) {
            FUZZ_CHECK(entry->size() <= Diag::CompressedFrame::kMaxInflatedSize);
            continue;
        }
        // Handed on unsplit: the payload, or the whole frame.
        ++invalid;
        unsigned long long const length = data[0] | (data[1] << 8);
        FUZZ_CHECK(Same(*entry, data, size) || Same(*entry, data + kHeaderSize, length));
    }
    // An invalid entry is the last one, and a warning says why.
    FUZZ_CHECK(invalid <= 1);
    FUZZ_CHECK(invalid == 0 || !compressed.isDecompressedFrameValid(count - 1));
    FUZZ_CHECK(invalid <= publisher.count);

    FUZZ_CHECK(compressed.getDecompressedFrameCount() == count);
    bool thrown = false;
    try {
        compressed.getDecompressedFrame(count);
    } catch (std::out_of_range const&) {
        thrown = true;
    }
    FUZZ_CHECK(thrown);
    return 0;
}
