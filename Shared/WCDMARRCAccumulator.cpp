#include "Shared/WCDMARRCAccumulator.h"

#include <algorithm>
#include <cstring>

#include "Shared/ByteOrder.h"
#include "Shared/DiagLog.h"

namespace {

// Offsets in the input packet.
constexpr u32 kLogCodeOffset = 6;
constexpr u32 kChannelOffset = 16;
constexpr u32 kMessageLengthOffset = 18;
constexpr u32 kMessageOffset = 20;
// The header and at least one message byte.
constexpr u32 kMinItemLength = kMessageOffset + 1;

// Message header fields.
constexpr u32 kBCHSkippedBits = 11; // SFN prime
constexpr u32 kFACHMessageTypeBits = 2;
constexpr u32 kSegmentTypeBits = 4;
constexpr u32 kBCHContentsBit = kBCHSkippedBits + kSegmentTypeBits;
constexpr u32 kFACHContentsBit = kFACHMessageTypeBits + kSegmentTypeBits;

// Content fields.
constexpr u32 kSibTypeBits = 5;
constexpr u32 kCountBits = 4;
constexpr u32 kIndexBits = 4;
constexpr u32 kDataLengthBits = 8;
constexpr u32 kListCountBits = 4;
constexpr u32 kFixedPayloadBits = 222;
constexpr u32 kCompletePayloadBits = 226;

// Output record: channel, identifier, u16 length, SIB type, then payload.
constexpr u32 kRecordHeaderBits = 40;
constexpr u32 kRecordLengthOffset = 2;
constexpr u32 kRecordSibTypeOffset = 4;
// The record length counts from the SIB type byte on.
constexpr u32 kRecordLengthBase = 4;

// What a partial block costs beyond itself and its record: a node in each
// of the two tables and the allocator's headers, about.
constexpr size_t kBlockOverheadBytes = 2 * 64 + 3 * 16;

bool Accepts(const sSharedBuffer* item)
{
    if (!IsUsable(item) || item->length < kMinItemLength)
        return false;
    const u8* d = item->data;
    return GetLE16(d + kLogCodeOffset) == kLogCodeWCDMARRC &&
           GetLE16(d + kMessageLengthOffset) <= item->length - kMessageOffset;
}

// Moves the parser on, never past the end of the message.
void MoveTo(cBitParser& parser, u32 position)
{
    parser.mBitPos = position < parser.mBitCount ? position : parser.mBitCount;
}

// The key of a block: header points at the item's channel type and
// identifier byte.
cWCDMARRCAccumulator::sSIMTag Tag(const u8* header, u8 sibType)
{
    u32 channel = header[0] == kWCDMAChannelBCH    ? kWCDMAChannelReassembledBCH
                  : header[0] == kWCDMAChannelFACH ? kWCDMAChannelReassembledFACH
                                                   : 0xFFFFFFFF;
    return {channel, header[1], sibType};
}

// A packer appending to the record of sim, as far as the record has room
// (sSIM::Reserve).
cBitPacker PackerAt(cWCDMARRCAccumulator::sSIM& sim)
{
    cBitPacker packer(sim.mData.data(), static_cast<unsigned int>(sim.mData.size() * 8));
    packer.mLsbFirst = false;
    packer.mBitPos = sim.mBitPos;
    packer.mBitsUsed = sim.mBitPos;
    return packer;
}

} // namespace

bool cWCDMARRCAccumulator::sSIMTag::operator<(const sSIMTag& other) const
{
    s32 channel = static_cast<s32>(mChannel);
    s32 otherChannel = static_cast<s32>(other.mChannel);
    if (channel != otherChannel)
        return channel < otherChannel;
    if (mByte17 != other.mByte17)
        return mByte17 < other.mByte17;
    return mSibType < other.mSibType;
}

cWCDMARRCAccumulator::sSIM::sSIM(const sSIMTag& tag, unsigned int total)
    : mTag(tag), mTotal(total), mReceived(0), mBitPos(kRecordHeaderBits), mData(kRecordHeaderBits / 8, 0),
      mSerial(0)
{
}

void cWCDMARRCAccumulator::sSIM::Reserve(u32 bits)
{
    // New bytes are zero, as the packer needs; past mBits the packer runs
    // out of room, as it would in a record of the whole capacity.
    u64 needed = (static_cast<u64>(mBitPos) + bits + 7) / 8;
    size_t bytes = static_cast<size_t>(std::min<u64>(needed, mBits / 8));
    if (mData.size() < bytes)
        mData.resize(bytes, 0);
}

size_t cWCDMARRCAccumulator::sSIM::Footprint() const
{
    return sizeof(sSIM) + mData.capacity() + kBlockOverheadBytes;
}

cWCDMARRCAccumulator::cWCDMARRCAccumulator() = default;

cWCDMARRCAccumulator::~cWCDMARRCAccumulator() = default;

cWCDMARRCAccumulator::tPackets cWCDMARRCAccumulator::ProcessItem(sSharedBuffer* item, u64 time)
{
    // Acceptance.
    if (!Accepts(item))
        return {};

    // The header.
    const u8* d = item->data;
    cBitParser parser(d + kMessageOffset, 8 * GetLE16(d + kMessageLengthOffset));
    parser.mLsbFirst = false;
    u8 type = 0;
    switch (d[kChannelOffset]) {
    case kWCDMAChannelBCH:
        MoveTo(parser, kBCHSkippedBits);
        break;
    case kWCDMAChannelFACH: {
        u8 messageType = 0;
        if (parser.Get(kFACHMessageTypeBits, messageType) != kBitOk || messageType != 0)
            return {};
        break;
    }
    default:
        return {};
    }
    if (parser.Get(kSegmentTypeBits, type) != kBitOk)
        return {};

    // The handler of the segment type.
    switch (type) {
    case 1:
        return ProcessSIM1(item, time);
    case 2:
        return ProcessSIM2(item, time);
    case 3:
        return ProcessSIM3(item, time);
    case 4:
        return ProcessSIM4(item, time);
    case 5:
        return ProcessSIM5(item, time);
    case 6:
        return ProcessSIM6(item, time);
    case 7:
        return ProcessSIM7(item, time);
    case 8:
        return ProcessSIM8(item, time);
    case 9:
        return ProcessSIM9(item, time);
    case 10:
        return ProcessSIM10(item, time);
    default:
        return {};
    }
}

const u8* cWCDMARRCAccumulator::InitialProcessing(sSharedBuffer* item, cBitParser& parser, u8& out, bool fourBits)
{
    if (!Accepts(item))
        return nullptr;
    const u8* d = item->data;
    parser.SetData(d + kMessageOffset, 8 * GetLE16(d + kMessageLengthOffset));
    parser.mLsbFirst = false;
    MoveTo(parser, d[kChannelOffset] == kWCDMAChannelBCH ? kBCHContentsBit : kFACHContentsBit);
    if (parser.Get(fourBits ? kListCountBits : kSibTypeBits, out) != kBitOk)
        return nullptr;
    return d + kChannelOffset;
}

bool cWCDMARRCAccumulator::CopyBits(cBitParser& parser, cBitPacker& packer, unsigned int bits)
{
    for (u32 i = 0; i < bits; ++i) {
        unsigned char bit = 0;
        if (parser.Get(1, bit) != kBitOk || packer.Set(1, bit) != kBitOk)
            return false;
    }
    return true;
}

void cWCDMARRCAccumulator::ConvertCompletedSIM(sSIM& sim, u64 time, tPackets& packets)
{
    // The padding bits of the last byte are still zero.
    sim.mBitPos = (sim.mBitPos + 7) / 8 * 8;
    u32 n = sim.mBitPos / 8;
    if (sim.mData.size() < n)
        sim.mData.resize(n, 0);
    sim.mData[0] = static_cast<u8>(sim.mTag.mChannel);
    sim.mData[1] = sim.mTag.mByte17;
    PutLE16(sim.mData.data() + kRecordLengthOffset, static_cast<u16>(n - kRecordLengthBase));
    sim.mData[kRecordSibTypeOffset] = sim.mTag.mSibType;
    std::unique_ptr<sSharedBuffer> packet(sDiagLog::BuildLog(kLogCodeWCDMARRC, time, sim.mData.data(), n));
    if (packet)
        packets.push_back(std::move(packet));
}

// ---- the table ----

// Replaces any block under the same key; the oldest blocks go while the
// table holds more than its bound.
void cWCDMARRCAccumulator::Insert(std::unique_ptr<sSIM> sim)
{
    const sSIMTag tag = sim->mTag;
    auto old = mTable.find(tag);
    if (old != mTable.end())
        Erase(old);
    sim->mSerial = mNextSerial++;
    mAges[sim->mSerial] = tag;
    mTableBytes += sim->Footprint();
    mTable[tag] = std::move(sim);
    DropOldest();
}

void cWCDMARRCAccumulator::Erase(tEntry entry)
{
    mTableBytes -= entry->second->Footprint();
    mAges.erase(entry->second->mSerial);
    mTable.erase(entry);
}

// Makes room for bits more bits in a block of the table.
void cWCDMARRCAccumulator::Grow(sSIM& sim, u32 bits)
{
    size_t before = sim.Footprint();
    sim.Reserve(bits);
    mTableBytes += sim.Footprint() - before;
}

void cWCDMARRCAccumulator::DropOldest()
{
    while (mTableBytes > kMaxTableBytes && !mAges.empty())
        Erase(mTable.find(mAges.begin()->second));
}

// ---- the parts of a message ----

bool cWCDMARRCAccumulator::ReadSegmentIndex(cBitParser& parser, u8& index)
{
    return parser.Get(kIndexBits, index) == kBitOk;
}

bool cWCDMARRCAccumulator::ReadDataLength(cBitParser& parser, u32& bits)
{
    u8 field = 0;
    if (parser.Get(kDataLengthBits, field) != kBitOk)
        return false;
    // Length - 1, computed in 8 bits: 255 stands for 0.
    bits = static_cast<u8>(field + 1);
    return true;
}

// A first segment, full or short: a one-segment block is emitted at once
// (leaving any partial block under the key alone); any other replaces the
// block under its key.
void cWCDMARRCAccumulator::StartBlock(const sSIMTag& tag, u32 countField, cBitParser& parser, u32 bits, u64 time,
                                      tPackets& packets)
{
    auto sim = std::make_unique<sSIM>(tag, static_cast<u8>(countField + 1));
    sim->Reserve(bits);
    cBitPacker packer = PackerAt(*sim);
    if (!CopyBits(parser, packer, bits))
        return;
    sim->mReceived = 1;
    sim->mBitPos += bits;
    if (sim->mReceived == sim->mTotal)
        ConvertCompletedSIM(*sim, time, packets);
    else
        Insert(std::move(sim));
}

// A continuing segment whose index has been read, for the block under tag
// (which must be there). Segments must arrive in order; a failed check
// removes the block, and so does completion or a last segment.
void cWCDMARRCAccumulator::ContinueBlock(const sSIMTag& tag, cBitParser& parser, u8 index, u32 bits, bool last,
                                         u64 time, tPackets& packets)
{
    auto found = mTable.find(tag);
    sSIM& sim = *found->second;
    if (static_cast<u8>(index + 1) != sim.mReceived) {
        Erase(found);
        return;
    }
    Grow(sim, bits);
    cBitPacker packer = PackerAt(sim);
    if (!CopyBits(parser, packer, bits)) {
        Erase(found);
        return;
    }
    sim.mBitPos += bits;
    ++sim.mReceived;
    if (sim.mReceived == sim.mTotal)
        ConvertCompletedSIM(sim, time, packets);
    if (sim.mReceived == sim.mTotal || last)
        Erase(found);
    else
        DropOldest();
}

// A block sent whole: emitted at once, the table untouched. False when its
// payload cannot be read in full.
bool cWCDMARRCAccumulator::CompleteBlock(const sSIMTag& tag, cBitParser& parser, u32 bits, u64 time,
                                         tPackets& packets)
{
    auto sim = std::make_unique<sSIM>(tag, 1);
    sim->Reserve(bits);
    cBitPacker packer = PackerAt(*sim);
    if (!CopyBits(parser, packer, bits))
        return false;
    sim->mReceived = 1;
    sim->mBitPos += bits;
    ConvertCompletedSIM(*sim, time, packets);
    return true;
}

bool cWCDMARRCAccumulator::ReadShortFirst(const u8* header, cBitParser& parser, u64 time, tPackets& packets)
{
    u8 sibType = 0;
    u8 countField = 0;
    u32 bits = 0;
    if (parser.Get(kSibTypeBits, sibType) != kBitOk || parser.Get(kCountBits, countField) != kBitOk ||
        !ReadDataLength(parser, bits))
        return false;
    StartBlock(Tag(header, sibType), countField, parser, bits, time, packets);
    return true;
}

// The list-count field has been read; each entry is a SIB type, a data
// length and the payload. False at the first read that fails.
bool cWCDMARRCAccumulator::ReadCompleteList(const u8* header, cBitParser& parser, u8 countField, u64 time,
                                            tPackets& packets)
{
    for (u32 i = 0; i <= countField; ++i) {
        u8 sibType = 0;
        u32 bits = 0;
        if (parser.Get(kSibTypeBits, sibType) != kBitOk || !ReadDataLength(parser, bits) ||
            !CompleteBlock(Tag(header, sibType), parser, bits, time, packets))
            return false;
    }
    return true;
}

// The short last segment that opens types 4 to 6, its SIB type read. The
// parser ends up after its payload whatever happened to the block; false
// when the index or the length cannot be read.
bool cWCDMARRCAccumulator::ReadShortLast(const u8* header, cBitParser& parser, u8 sibType, u64 time,
                                         tPackets& packets)
{
    u8 index = 0;
    u32 bits = 0;
    if (!ReadSegmentIndex(parser, index) || !ReadDataLength(parser, bits))
        return false;
    u32 payloadStart = parser.mBitPos;
    sSIMTag tag = Tag(header, sibType);
    if (mTable.count(tag) != 0)
        ContinueBlock(tag, parser, index, bits, true, time, packets);
    MoveTo(parser, payloadStart + bits);
    return true;
}

// Types 2, 3 and 10: look the block up, then read the index (and the data
// length of a short segment); a field that cannot be read removes the block.
cWCDMARRCAccumulator::tPackets cWCDMARRCAccumulator::ProcessContinuing(sSharedBuffer* item, u64 time,
                                                                      bool shortSegment, bool last)
{
    tPackets packets;
    cBitParser parser;
    u8 sibType = 0;
    const u8* header = InitialProcessing(item, parser, sibType, false);
    if (header == nullptr)
        return packets;
    sSIMTag tag = Tag(header, sibType);
    if (mTable.count(tag) == 0)
        return packets;
    u8 index = 0;
    u32 bits = kFixedPayloadBits;
    if (!ReadSegmentIndex(parser, index) || (shortSegment && !ReadDataLength(parser, bits)))
        Erase(mTable.find(tag));
    else
        ContinueBlock(tag, parser, index, bits, last, time, packets);
    return packets;
}

// Types 4 to 8, made of a short last segment, a complete-block list and a
// short first segment, in that order, as present. The first field is the
// SIB type of the short last segment, else the list count. A part that
// cannot be read ends the message.
cWCDMARRCAccumulator::tPackets cWCDMARRCAccumulator::ProcessParts(sSharedBuffer* item, u64 time, bool shortLast,
                                                                 bool list, bool shortFirst)
{
    tPackets packets;
    cBitParser parser;
    u8 firstField = 0;
    const u8* header = InitialProcessing(item, parser, firstField, !shortLast);
    if (header == nullptr)
        return packets;
    if (shortLast && !ReadShortLast(header, parser, firstField, time, packets))
        return packets;
    if (list) {
        u8 countField = firstField;
        if (shortLast && parser.Get(kListCountBits, countField) != kBitOk)
            return packets;
        if (!ReadCompleteList(header, parser, countField, time, packets))
            return packets;
    }
    if (shortFirst)
        ReadShortFirst(header, parser, time, packets);
    return packets;
}

// ---- the handlers ----

cWCDMARRCAccumulator::tPackets cWCDMARRCAccumulator::ProcessSIM1(sSharedBuffer* item, u64 time)
{
    tPackets packets;
    cBitParser parser;
    u8 sibType = 0;
    u8 countField = 0;
    const u8* header = InitialProcessing(item, parser, sibType, false);
    if (header == nullptr || parser.Get(kCountBits, countField) != kBitOk)
        return packets;
    StartBlock(Tag(header, sibType), countField, parser, kFixedPayloadBits, time, packets);
    return packets;
}

cWCDMARRCAccumulator::tPackets cWCDMARRCAccumulator::ProcessSIM2(sSharedBuffer* item, u64 time)
{
    return ProcessContinuing(item, time, false, false);
}

cWCDMARRCAccumulator::tPackets cWCDMARRCAccumulator::ProcessSIM3(sSharedBuffer* item, u64 time)
{
    return ProcessContinuing(item, time, true, true);
}

cWCDMARRCAccumulator::tPackets cWCDMARRCAccumulator::ProcessSIM4(sSharedBuffer* item, u64 time)
{
    return ProcessParts(item, time, true, false, true);
}

cWCDMARRCAccumulator::tPackets cWCDMARRCAccumulator::ProcessSIM5(sSharedBuffer* item, u64 time)
{
    return ProcessParts(item, time, true, true, false);
}

cWCDMARRCAccumulator::tPackets cWCDMARRCAccumulator::ProcessSIM6(sSharedBuffer* item, u64 time)
{
    return ProcessParts(item, time, true, true, true);
}

cWCDMARRCAccumulator::tPackets cWCDMARRCAccumulator::ProcessSIM7(sSharedBuffer* item, u64 time)
{
    return ProcessParts(item, time, false, true, false);
}

cWCDMARRCAccumulator::tPackets cWCDMARRCAccumulator::ProcessSIM8(sSharedBuffer* item, u64 time)
{
    return ProcessParts(item, time, false, true, true);
}

cWCDMARRCAccumulator::tPackets cWCDMARRCAccumulator::ProcessSIM9(sSharedBuffer* item, u64 time)
{
    tPackets packets;
    cBitParser parser;
    u8 sibType = 0;
    const u8* header = InitialProcessing(item, parser, sibType, false);
    if (header != nullptr)
        CompleteBlock(Tag(header, sibType), parser, kCompletePayloadBits, time, packets);
    return packets;
}

cWCDMARRCAccumulator::tPackets cWCDMARRCAccumulator::ProcessSIM10(sSharedBuffer* item, u64 time)
{
    return ProcessContinuing(item, time, false, true);
}
