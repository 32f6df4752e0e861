// The nested frames. A multi-SIM frame (0x98) puts a header with the ids of
// its source in front of one inner response; a compressed frame (0x9B)
// carries a batch of inner responses. Each inner response goes back
// through the dispatch one level deeper, under the log code 0x1FF0, and
// becomes the packets it would have become on its own; a wrapper writes no
// packet of its own.
//
// Bounds that keep the work and memory of one response in proportion to
// one decompression, however the wrappers nest:
//   depth        a wrapper inside more than CompressedFrame::kMaxNestingDepth
//                others is not opened;
//   inflations   inside one outermost compressed frame at most
//                kMaxInflationsPerResponse frames are decompressed, and
//   output       no further one once their entries hold
//                kMaxInflatedPerResponse bytes, so that frames which inflate
//                into further compressed frames cannot multiply the output
//                level by level;
// and one that keeps a whole conversion in proportion to its recording:
//   budget       no compressed frame is decompressed once the entries of
//                those before it hold the bytes of the InflationBudget
//                open on the thread.
// A wrapper that is not opened is stored whole as a raw 0x1FF0 packet, with
// a warning.
#include "Diag/Log/FileCreator.h"

#include "Diag/CompressedFrame.h"
#include "Diag/MultiSimResponse.h"
#include "Lang/BufferCast.h"
#include "Lang/InsufficientBufferException.h"
#include "Lang/Throw.h"
#include "Xtl/Format.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/FileCreatorFrames";
// The fixed line number that the location text of this file's throw
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kUlogNameLine = 175;

constexpr char kMessageSource[] = "VMDL Conversion";
constexpr char kTooDeepSummary[] = "Frame nested too deep";
constexpr char kTooManySummary[] = "Too many compressed frames";

typedef Lang::Containers::BasicSharedBuffer<unsigned char> Buffer;

// Multi-SIM frame, command code first: the version at byte 1, then the
// rest of the header, then (version 2) the ulog name, then the inner frame.
constexpr unsigned long long kVersionOffset = sizeof(CommandRecord);
constexpr unsigned long long kV1InnerOffset = kVersionOffset + sizeof(MultiSimResponseV1);
constexpr unsigned long long kV2NameOffset = kVersionOffset + sizeof(MultiSimResponseV2);
static_assert(kV1InnerOffset == 8 && kV2NameOffset == 14, "the multi-SIM layouts");

constexpr unsigned char kMultiSimV1 = 1;
constexpr unsigned char kMultiSimV2 = 2;

// The ids of a packet that has no multi-SIM source.
constexpr unsigned char kNoSubscription = 255;
constexpr unsigned short kNoProcessor = 255;

// A chain of compressed frames to the full nesting depth still fits.
constexpr unsigned kMaxInflationsPerResponse = CompressedFrame::kMaxNestingDepth + 1;
// The outermost frame's own output and as much again for the frames in it.
constexpr unsigned long long kMaxInflatedPerResponse = 2 * CompressedFrame::kMaxInflatedSize;

// The compressed frames being written on this thread: how many are open
// (nested in each other), and how many the outermost one and those inside
// it have decompressed, with the bytes of their entries.
struct Inflations
{
    unsigned open = 0;
    unsigned count = 0;
    unsigned long long bytes = 0;
};

thread_local Inflations tInflations;

// Open while one compressed frame is written; the outermost one starts the
// counts afresh.
class InflationScope
{
public:
    InflationScope()
    {
        if (tInflations.open++ == 0)
            tInflations = Inflations{1, 0, 0};
    }

    ~InflationScope() { --tInflations.open; }

    InflationScope(InflationScope const&) = delete;
    InflationScope& operator=(InflationScope const&) = delete;

    // Why one more decompression is refused, or empty when it may go ahead.
    static Lang::String refusal()
    {
        if (tInflations.count >= kMaxInflationsPerResponse)
            return Xtl::format("more than %u compressed frames inside one response", kMaxInflationsPerResponse);
        if (tInflations.bytes >= kMaxInflatedPerResponse)
            return Xtl::format("more than %llu decompressed bytes inside one response", kMaxInflatedPerResponse);
        return Lang::String();
    }

    // Counts one decompression and returns the bytes of its entries.
    static unsigned long long charge(CompressedFrame& frame, unsigned long long count)
    {
        ++tInflations.count;
        unsigned long long bytes = 0;
        for (unsigned long long n = 0; n < count; ++n)
            bytes += frame.getDecompressedFrame(n)->size();
        tInflations.bytes += bytes;
        return bytes;
    }
};

// The budgets open on this thread: the innermost one.
thread_local InflationBudget* tBudget = nullptr;

// Why a wrapper at this depth is not opened, or empty when it may be.
Lang::String depthRefusal(unsigned depth)
{
    if (depth <= CompressedFrame::kMaxNestingDepth)
        return Lang::String();
    return Xtl::format("nested %u deep, at most %u levels are opened", depth, CompressedFrame::kMaxNestingDepth);
}

} // namespace

unsigned long long InflationBudget::forRecording(unsigned long long recordingBytes)
{
    unsigned long long bytes;
    if (__builtin_mul_overflow(recordingBytes, BYTES_PER_RECORDING_BYTE, &bytes) ||
        __builtin_add_overflow(bytes, BASE_BYTES, &bytes))
        return ~0ull;
    return bytes;
}

InflationBudget::InflationBudget(unsigned long long bytes)
    : m_bytes(bytes), m_spent(0), m_reached(false), m_outer(tBudget)
{
    tBudget = this;
}

InflationBudget::~InflationBudget()
{
    tBudget = m_outer;
}

InflationBudget* InflationBudget::current()
{
    return tBudget;
}

void FileCreator::writeMultiSimFrame(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                     System::Time::DateTime const& pcTime) const
{
    writeMultiSimFrameAt(file, command, pcTime, 0);
}

void FileCreator::writeCompressedFrame(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                       System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                                       unsigned short processorId) const
{
    writeCompressedFrameAt(file, command, pcTime, subscriptionId, processorId, 0);
}

void FileCreator::storeUnopened(FileImpl& file, Command const& command, System::Time::DateTime const& pcTime,
                                unsigned char subscriptionId, unsigned short processorId, char const* summary,
                                Lang::String const& reason) const
{
    m_publisher->send(App::MessageLevel::Warning, kMessageSource, summary,
                      Xtl::format("Frame with command code %u stored unconverted: ",
                                  static_cast<unsigned>(command.getData()[0])) +
                          reason);
    writeRawPacket(file, command, pcTime, LogId::ResponseLogId, subscriptionId, processorId, "storeUnopened");
}

void FileCreator::writeMultiSimFrameAt(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                       System::Time::DateTime const& pcTime, unsigned depth) const
{
    unsigned long long const size = command->getSize();
    unsigned char* const bytes = command->getBuffer()->data();
    Lang::buffer_cast<CommandRecord const*>(bytes, size);
    Lang::String const tooDeep = depthRefusal(depth);
    if (!tooDeep.empty()) {
        // The header is not read this deep: its ids stay inside the record.
        storeUnopened(*file, *command, pcTime, kNoSubscription, kNoProcessor, kTooDeepSummary, tooDeep);
        return;
    }
    // The version is byte 1; a frame without one is too short for any header.
    unsigned char const version = *Lang::buffer_cast<unsigned char const*>(bytes + kVersionOffset, size - kVersionOffset);
    unsigned long long innerOffset;
    unsigned char subscriptionId;
    unsigned short processorId;
    switch (version) {
    case kMultiSimV1: {
        // The ids from the header; the inner frame follows it.
        MultiSimResponseV1 const* const header =
            Lang::buffer_cast<MultiSimResponseV1 const*>(bytes + kVersionOffset, size - kVersionOffset);
        innerOffset = kV1InnerOffset;
        subscriptionId = static_cast<unsigned char>(header->getSubscriptionId());
        processorId = header->getProcessorId();
        break;
    }
    case kMultiSimV2: {
        // No subscription id; the ulog name lies between the header and
        // the inner frame.
        MultiSimResponseV2 const* const header =
            Lang::buffer_cast<MultiSimResponseV2 const*>(bytes + kVersionOffset, size - kVersionOffset);
        if (header->ulogNameLength > size - kV2NameOffset)
            LANG_THROW_IN(kSource, kUlogNameLine, "writeMultiSimFrame",
                          Lang::InsufficientBufferException(Xtl::format(
                              "Insufficient bytes (%llu) for the ulog name (%u)", size - kV2NameOffset,
                              static_cast<unsigned>(header->ulogNameLength))));
        innerOffset = kV2NameOffset + header->ulogNameLength;
        subscriptionId = kNoSubscription;
        processorId = header->getProcessorId();
        break;
    }
    default:
        m_publisher->send(App::MessageLevel::Warning, kMessageSource, "Unknown Version",
                          Xtl::format("Unknown version for command code 152, version: %u",
                                      static_cast<unsigned>(version)));
        return;
    }
    // The inner frame is a view of the outer command's bytes for this call.
    Rc::Local<Buffer> innerBytes(bytes + innerOffset, size - innerOffset);
    Rc::Local<Command> inner{Rc::Pointer<Buffer>(&innerBytes)};
    writeResponseAt(file, Rc::Pointer<Command>(&inner), pcTime, LogId::ResponseLogId, subscriptionId, processorId,
                    depth + 1);
}

void FileCreator::writeCompressedFrameAt(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                         System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                                         unsigned short processorId, unsigned depth) const
{
    unsigned long long const size = command->getSize();
    unsigned char* const bytes = command->getBuffer()->data();
    Lang::buffer_cast<CommandRecord const*>(bytes, size);
    Lang::String const tooDeep = depthRefusal(depth);
    if (!tooDeep.empty()) {
        storeUnopened(*file, *command, pcTime, subscriptionId, processorId, kTooDeepSummary, tooDeep);
        return;
    }
    InflationScope inflations;
    Lang::String tooMany = InflationScope::refusal();
    InflationBudget* const budget = InflationBudget::current();
    if (tooMany.empty() && budget != nullptr && budget->m_spent >= budget->m_bytes) {
        budget->m_reached = true;
        tooMany = Xtl::format("the conversion's %llu decompressed bytes are spent", budget->m_bytes);
    }
    if (!tooMany.empty()) {
        storeUnopened(*file, *command, pcTime, subscriptionId, processorId, kTooManySummary, tooMany);
        return;
    }
    // The bytes after the command code, read where they lie.
    Rc::Local<Buffer> frameBytes(bytes + sizeof(CommandRecord), size - sizeof(CommandRecord));
    CompressedFrame compressed(Rc::Pointer<Buffer>(&frameBytes), m_publisher);
    // Every entry, its decompressed bytes charged to the conversion's budget
    // first.
    unsigned long long const count = compressed.getDecompressedFrameCount();
    unsigned long long const inflated = InflationScope::charge(compressed, count);
    if (budget != nullptr)
        budget->m_spent += inflated;
    for (unsigned long long n = 0; n < count; ++n) {
        Rc::Pointer<Buffer> const entryBytes = compressed.getDecompressedFrame(n);
        if (compressed.isDecompressedFrameValid(n)) {
            // A valid entry is a response of its own, one level deeper.
            Rc::Pointer<Command> entry;
            entry.create(entryBytes);
            writeResponseAt(file, entry, pcTime, LogId::ResponseLogId, subscriptionId, processorId, depth + 1);
        } else {
            // The bytes that could not be split, stored as the whole
            // compressed command, so that the record starts with a command
            // code as every 0x1FF0 record does.
            writeRawPacket(*file, *command, pcTime, LogId::ResponseLogId, subscriptionId, processorId,
                           "writeCompressedFrame");
        }
    }
    // The decompressed entries go with the frame.
}

} // namespace Diag::Log
