#include "Diag/Log/IsfFileImpl.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "Diag/Log/EventRecord.h"
#include "Diag/Log/GpsRecord.h"
#include "Diag/Log/IsfItemImpl.h"
#include "Diag/Log/IsfPacketImpl.h"
#include "Diag/Log/StringCommand.h"
#include "Diag/MultiSimResponse.h"
#include "Lang/BufferCast.h"
#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"
#include "Shared/ByteOrder.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/IsfFileImpl";
constexpr System::Io::FileAccessMode::Enum kNoSharing = static_cast<System::Io::FileAccessMode::Enum>(0);
// The throw sites, one per failure: the fixed line numbers that their
// location texts carry, frozen values never to be updated to this source's
// own lines.
constexpr int kInvalidFileLine = 53;
constexpr int kCannotRecoverLine = 58;
constexpr int kReadErrorLine = 63;
constexpr int kInvalidItemLine = 69;
constexpr int kClosedLine = 74;
constexpr int kReadOnlyLine = 79;
constexpr int kTooLongLine = 84;
constexpr int kEmptyItemLine = 89;
constexpr int kWriteErrorLine = 94;
constexpr int kFinalizeErrorLine = 99;
constexpr int kItemRangeLine = 808;
constexpr int kPacketRangeLine = 855;

typedef std::lock_guard<System::Threading::Mutex> Lock;

// A read window is at least this long, so that items read in order share it.
constexpr unsigned long long kWindowSize = IsfFileImpl::kDataBufferCapacity;
constexpr unsigned long long kHalfMsTicks = IsfFileImpl::kTicksPerMs / 2;

// Kinds whose command code byte is not stored, and the byte they get back.
constexpr unsigned char kGpsKind = ITEM_GPS_FIX;
constexpr unsigned char kStringKind = ITEM_ANNOTATION;

[[noreturn]] void throwInvalidFile(char const* function)
{
    LANG_THROW_IN(kSource, kInvalidFileLine, function, Lang::Exception("Invalid ISF file"));
}

[[noreturn]] void throwCannotRecover(char const* function)
{
    LANG_THROW_IN(kSource, kCannotRecoverLine, function, Lang::Exception("Could not recover ISF"));
}

[[noreturn]] void throwReadError(char const* function)
{
    LANG_THROW_IN(kSource, kReadErrorLine, function, Lang::Exception("Error reading ISF"));
}

[[noreturn]] void throwInvalidItem(char const* function, unsigned long long item)
{
    Lang::String const text("Invalid item index: " + std::to_string(item));
    LANG_THROW_IN(kSource, kInvalidItemLine, function, Lang::Exception(text));
}

[[noreturn]] void throwClosed(char const* function)
{
    LANG_THROW_IN(kSource, kClosedLine, function, Lang::Exception("File is closed"));
}

[[noreturn]] void throwReadOnly(char const* function)
{
    LANG_THROW_IN(kSource, kReadOnlyLine, function, Lang::Exception("File is open for reading only"));
}

[[noreturn]] void throwTooLong(char const* function)
{
    LANG_THROW_IN(kSource, kTooLongLine, function, Lang::Exception("Item too long for an ISF file"));
}

[[noreturn]] void throwEmptyItem(char const* function)
{
    LANG_THROW_IN(kSource, kEmptyItemLine, function, Lang::Exception("Empty item cannot be stored in an ISF file"));
}

[[noreturn]] void throwWriteError(char const* function)
{
    LANG_THROW_IN(kSource, kWriteErrorLine, function, Lang::Exception("Error writing ISF"));
}

[[noreturn]] void throwFinalizeError(char const* function)
{
    LANG_THROW_IN(kSource, kFinalizeErrorLine, function, Lang::Exception("Unable to finalize ISF"));
}

// --- Item kinds (bits 0-4 of an entry's flags) ---------------------------

constexpr unsigned char kBadPacketKind = ITEM_BAD_PACKET;
constexpr unsigned char kResponseKind = ITEM_OTHER;
constexpr unsigned char kRequestKind = ITEM_REQUEST;
constexpr unsigned char kEventKind = ITEM_EVENT;
constexpr unsigned char kLogKind = ITEM_LOG;
constexpr unsigned char kMessageKind = ITEM_MESSAGE;
constexpr unsigned char kOverTheAirKind = ITEM_OVER_THE_AIR_LOG;
constexpr unsigned char kSubsystemResponseKind = ITEM_SUBSYS_RESPONSE;
constexpr unsigned char kSubsystemRequestKind = ITEM_SUBSYS_REQUEST;
constexpr unsigned char kImmediateV2ResponseKind = ITEM_SUBSYS_V2_IMMEDIATE;
constexpr unsigned char kDelayedV2ResponseKind = ITEM_SUBSYS_V2_DELAYED;
constexpr unsigned char kV2RequestKind = ITEM_SUBSYS_V2_REQUEST;
constexpr unsigned char kCommand9DKind = ITEM_COMMAND_9D;
constexpr unsigned char kLog19B6Kind = ITEM_LOG_19B6;

// Command codes that decide a kind.
constexpr unsigned char kLogResponseCode = 0x10;
constexpr unsigned char kMessageCode = 0x1F;
constexpr unsigned char kSubsystemCode = 0x4B;
constexpr unsigned char kEventCode = 0x60;
constexpr unsigned char kExtendedMessageCode = 0x79;
constexpr unsigned char kSubsystemV2Code = 0x80;
constexpr unsigned char kVShrink3Code = 0x92;
constexpr unsigned char kVShrink4Code = 0x99;
constexpr unsigned char kCommand9DCode = 0x9D;

constexpr unsigned short kLog19B6 = 0x19B6;

// The over-the-air log codes (kind 8), as ranges of consecutive codes.
struct LogCodeRange
{
    unsigned short first;
    unsigned short last;
};

constexpr LogCodeRange kOverTheAirCodes[] = {
    // first   last
    {0x1004, 0x1008}, {0x1048, 0x1049}, {0x104C, 0x104D}, {0x1052, 0x1053}, {0x1076, 0x1079},
    {0x107C, 0x107C}, {0x1085, 0x1086}, {0x1090, 0x1091}, {0x10D6, 0x10D8}, {0x1388, 0x1389},
    {0x138B, 0x138D}, {0x141B, 0x141C}, {0x149F, 0x149F}, {0x412F, 0x412F}, {0x512F, 0x512F},
    {0x513A, 0x513A}, {0x5226, 0x5226}, {0x5230, 0x5230}, {0x5384, 0x5384}, {0x5B2F, 0x5B2F},
    {0x5B3A, 0x5B3A}, {0x5C26, 0x5C26}, {0x5C30, 0x5C30}, {0x5D84, 0x5D84}, {0x713A, 0x713A},
    {0x7B3A, 0x7B3A}, {0xA000, 0xA000}, {0xA100, 0xA103}, {0xB0C0, 0xB0C0}, {0xB0E2, 0xB0E3},
    {0xB0EC, 0xB0ED}, {0xD0E3, 0xD0E3},
};

constexpr unsigned long long countCodes()
{
    unsigned long long n = 0;
    for (LogCodeRange const& range : kOverTheAirCodes)
        n += range.last - range.first + 1u;
    return n;
}

static_assert(countCodes() == 55, "55 over-the-air log codes");

bool isOverTheAir(unsigned short logCode)
{
    for (LogCodeRange const& range : kOverTheAirCodes) {
        if (logCode >= range.first && logCode <= range.last)
            return true;
    }
    return false;
}

// --- Time fields ----------------------------------------------------------

// The largest delta each narrow width holds, the width code in bits 5-6.
struct TimeWidth
{
    unsigned long long maxDelta;
    unsigned long long width;
    unsigned char code;
};

constexpr TimeWidth kTimeWidths[] = {
    // max delta      bytes  code
    {0xFD, 1, 0x00},
    {0xFFFD, 2, 0x20},
    {0xFFFFFFFD, 4, 0x40},
};
constexpr unsigned long long kAbsoluteWidth = 8;
constexpr unsigned char kAbsoluteCode = 0x60;

// Each width code in bits 5-6 names its width (1 << code bytes), and each
// limit lies two below the all-ones value of its width (the item store's
// one below).
constexpr bool widthsFitTheLayout()
{
    for (TimeWidth const& row : kTimeWidths) {
        unsigned long long const code = (row.code >> kTimeWidthShift) & kTimeWidthMask;
        if ((1ull << code) != row.width || row.maxDelta != (1ull << (8 * row.width)) - 3)
            return false;
    }
    return (1ull << ((kAbsoluteCode >> kTimeWidthShift) & kTimeWidthMask)) == kAbsoluteWidth;
}

static_assert(widthsFitTheLayout(), "the time widths and their codes are the layout's");

// A PC time in ms since 1601, rounded to the nearest (halves up), in
// unsigned arithmetic.
unsigned long long toMs(System::Time::DateTime const& pcTime)
{
    unsigned long long const ticks = static_cast<unsigned long long>(pcTime.toTimeSpan().toTicks());
    return (ticks + kHalfMsTicks) / IsfFileImpl::kTicksPerMs;
}

// The multi-SIM header the writer puts in front of an item with ids.
constexpr unsigned char kMultiSimVersion1 = 1;
constexpr unsigned long long kMultiSimHeaderSize = IsfItemImpl::kMultiSimV1Size;
constexpr unsigned char kNoId = 255;

} // namespace

// --- The layout's structures -------------------------------------------

static_assert(sizeof(IsfFileImpl::FileIndex::m_flags) + sizeof(IsfFileImpl::FileIndex::m_nOffset) +
                      sizeof(IsfFileImpl::FileIndex::m_nLength) ==
                  IsfFileImpl::kEntrySize,
              "an index entry is its three fields");
static_assert(sizeof(IsfFileImpl::IndexBlockInfo::m_nOffset) + sizeof(IsfFileImpl::IndexBlockInfo::m_nBaseTime) ==
                  IsfFileImpl::kBlockInfoSize,
              "a block table record is its two fields");
static_assert(IsfFileImpl::kTrailerTagOffset + sizeof(unsigned int) == IsfFileImpl::kTrailerSize,
              "the trailer ends with its tag");
static_assert(IsfFileImpl::kMaxStoredLength == 0xFFFF && sizeof(IsfFileImpl::FileIndex::m_nLength) == 2,
              "the entry's u16 length holds the stored bytes");

IsfFileImpl::IndexBlockInfo IsfFileImpl::IndexBlockInfo::decode(unsigned char const* bytes)
{
    return IndexBlockInfo{GetLE64(bytes), GetLE64(bytes + 8)};
}

void IsfFileImpl::IndexBlockInfo::encode(unsigned char* bytes) const
{
    PutLE64(bytes, m_nOffset);
    PutLE64(bytes + 8, m_nBaseTime);
}

IsfFileImpl::FileIndex IsfFileImpl::FileIndex::decode(unsigned char const* bytes)
{
    return FileIndex{bytes[0], GetLE32(bytes + 1), GetLE16(bytes + 5)};
}

void IsfFileImpl::FileIndex::encode(unsigned char* bytes) const
{
    bytes[0] = m_flags;
    PutLE32(bytes + 1, m_nOffset);
    PutLE16(bytes + 5, m_nLength);
}

unsigned long long IsfFileImpl::FileIndex::getTimeSize() const
{
    return 1ull << ((m_flags >> kWidthShift) & kWidthMask);
}

unsigned long long IsfFileImpl::FileIndex::getAuxiliaryIndexSize() const
{
    return getTimeSize() + ((m_flags & kAuxiliaryFlag) != 0 ? kAuxiliarySize : 0);
}

unsigned long long IsfFileImpl::FileIndex::readTime(unsigned char const* bytes, unsigned long long baseTime) const
{
    unsigned long long const width = getTimeSize();
    unsigned long long value = 0;
    for (unsigned long long i = 0; i < width; ++i)
        value |= static_cast<unsigned long long>(bytes[i]) << (8 * i);
    return width == 8 ? value : baseTime + value;
}

IsfFileImpl::FileIndex IsfFileImpl::IndexBuffer::getEntry(unsigned long long entry) const
{
    return FileIndex::decode(m_block + entry * kEntrySize);
}

IsfFileImpl::DataBuffer::DataBuffer()
{
    m_buffer.create();
    m_buffer->reserve(kDataBufferCapacity);
}

bool IsfFileImpl::DataBuffer::holds(unsigned long long pos, unsigned long long n) const
{
    unsigned long long const size = m_buffer->size();
    return pos >= m_nStart && n <= size && pos - m_nStart <= size - n;
}

// --- Opening -----------------------------------------------------------

Rc::Pointer<FileImpl> IsfFileImpl::open(System::Path const& path, Lang::String const&, unsigned short, unsigned short,
                                        Lang::String const&, System::Io::FileAccessMode const& access)
{
    Rc::Pointer<IsfFileImpl> file;
    file.create(path, access);
    return file;
}

IsfFileImpl::IsfFileImpl(System::Path const& path, System::Io::FileAccessMode const& access)
{
    using System::Io::FileAccessMode;
    using System::Io::FileOpenMode;
    m_file.create();

    if (access != FileAccessMode::Read) {
        m_file->open(path, FileOpenMode::CreateAlways, FileAccessMode::ReadWrite, kNoSharing,
                     System::Io::File::Flags::Enum(0));
        unsigned char magic[kMagicSize];
        PutLE32(magic, m_nMagic);
        m_file->write(magic, kMagicSize);
        m_nFileSize = kMagicSize;
        return;
    }

    m_file->open(path, FileOpenMode::OpenExisting, FileAccessMode::Read, FileAccessMode::Read,
                 System::Io::File::Flags::Enum(0));
    unsigned char magic[kMagicSize];
    if (m_file->read(magic, kMagicSize) != kMagicSize)
        throwInvalidFile(__func__);
    m_nMagic = GetLE32(magic);

    // The magic alone: a writer closed or stopped before its first item
    // reached the file. It holds no items.
    if ((m_nMagic == kMagic || m_nMagic == kChainMagic) &&
        m_file->seek(0, System::Io::SeekFrom::End) == kMagicSize) {
        m_nFileSize = kMagicSize;
        return;
    }

    // The trailer candidate; its position also gives the file's size. Any
    // other file shorter than the trailer fails here, in the seek.
    m_nFileSize = m_file->seek(-static_cast<long long>(kTrailerSize), System::Io::SeekFrom::End) + kTrailerSize;
    unsigned char trailer[kTrailerSize] = {};
    bool const hasTrailer = m_file->read(trailer, kTrailerSize) == kTrailerSize &&
                            GetLE32(trailer + kTrailerTagOffset) == kChainMagic;
    unsigned long long const count = GetLE32(trailer + kTrailerCountOffset);

    bool closed = false;
    if (m_nMagic == kChainMagic) {
        loadBlockIndex();
        closed = hasTrailer;
    } else if (m_nMagic != kMagic) {
        throwInvalidFile(__func__);
    } else if (hasTrailer && loadBlockDirectory(count)) {
        closed = true;
    } else {
        loadBlockIndex();
    }
    if (m_blocks.empty())
        throwInvalidFile(__func__);

    // A count the blocks cannot hold is no trailer's: the file is recovered.
    if (closed && count <= m_blocks.size() * kEntriesPerBlock)
        m_nItemCount = count;
    else
        recover();
}

bool IsfFileImpl::readExactly(unsigned long long offset, unsigned char* data, unsigned long long n)
{
    return m_file->seek(static_cast<long long>(offset), System::Io::SeekFrom::Begin) == offset &&
           m_file->read(data, n) == n;
}

// The directory of a closed file, taken only when it describes a plain
// alternation of blocks and data that ends where the directory begins:
// the first block at 4, each next one at least a block further on (blocks
// never overlap, so the count a directory can claim is bounded by the
// file's size), each block inside the data. Anything else leaves the
// block list empty.
bool IsfFileImpl::loadBlockDirectory(unsigned long long count)
{
    unsigned long long const blocks = (count + kEntriesPerBlock - 1) >> kBlockShift;
    unsigned long long const directorySize = blocks * kBlockInfoSize;
    if (blocks == 0 || m_nFileSize < kMagicSize + kIndexBlockSize + directorySize + kTrailerSize)
        return false;
    unsigned long long const directoryStart = m_nFileSize - kTrailerSize - directorySize;

    std::vector<unsigned char> bytes(directorySize);
    if (!readExactly(directoryStart, bytes.data(), directorySize))
        return false;

    std::vector<IndexBlockInfo> list(blocks);
    unsigned long long previous = 0;
    for (unsigned long long i = 0; i < blocks; ++i) {
        list[i] = IndexBlockInfo::decode(bytes.data() + i * kBlockInfoSize);
        unsigned long long const offset = list[i].m_nOffset;
        bool const placed = i == 0 ? offset == kMagicSize : offset > previous && offset - previous >= kIndexBlockSize;
        if (!placed || offset > directoryStart - kIndexBlockSize)
            return false;
        previous = offset;
    }
    m_blocks.swap(list);
    return true;
}

// Walks the chain of index blocks from offset 4. Blocks do not overlap, so
// a link must lie at least a block past the block it leaves: the walk reads
// each byte of the file at most once. A link at or past the end of the
// file ends the walk, as a block that cannot be read whole does: a writer
// links a block to the place of the next one before that reaches the
// file, and a file cut short loses the blocks behind the cut.
void IsfFileImpl::loadBlockIndex()
{
    m_blocks.clear();
    std::vector<unsigned char> block(kIndexBlockSize);
    unsigned long long offset = kMagicSize;
    if (!readExactly(offset, block.data(), kIndexBlockSize))
        return;
    for (;;) {
        m_blocks.push_back(IndexBlockInfo{offset, GetLE64(block.data() + kBaseTimeOffset)});
        unsigned long long const next = GetLE64(block.data() + kLinkOffset);
        if (next == 0)
            return;
        if (next <= offset || next - offset < kIndexBlockSize)
            throwInvalidFile(__func__);
        if (next >= m_nFileSize || !readExactly(next, block.data(), kIndexBlockSize))
            return;
        offset = next;
    }
}

// Counts the items of a file that was not closed: up to the first entry
// that was never filled or whose record does not lie within the file.
void IsfFileImpl::recover()
{
    Rc::Local<IndexBuffer> buffer;
    for (unsigned long long i = 0; i < m_blocks.size(); ++i) {
        std::memset(buffer.m_block, 0, kIndexBlockSize);
        if (!readExactly(m_blocks[i].m_nOffset, buffer.m_block, kIndexBlockSize))
            throwCannotRecover(__func__);
        unsigned long long const data = m_blocks[i].m_nOffset + kIndexBlockSize;
        for (unsigned long long j = 0; j < kEntriesPerBlock; ++j) {
            FileIndex const entry = buffer.getEntry(j);
            unsigned long long const end = data + entry.m_nOffset + entry.getAuxiliaryIndexSize() + entry.m_nLength;
            if (entry.m_nLength != 0 && end <= m_nFileSize)
                continue;
            if (i + 1 != m_blocks.size())
                throwCannotRecover(__func__);
            m_nItemCount = i * kEntriesPerBlock + j;
            return;
        }
    }
    m_nItemCount = m_blocks.size() * kEntriesPerBlock;
}

// --- Small queries and closing -----------------------------------------

bool IsfFileImpl::isOpen() const
{
    return m_file && m_file->isOpen();
}

unsigned long long IsfFileImpl::getSize() const
{
    return m_nFileSize;
}

unsigned long long IsfFileImpl::getItemCount()
{
    return isOpen() ? m_nItemCount : 0;
}

unsigned long long IsfFileImpl::getPacketCount()
{
    return getItemCount();
}

// --- Writing -----------------------------------------------------------

void IsfFileImpl::checkWritable(char const* function) const
{
    if (!isOpen())
        throwClosed(function);
    // The records would only fail at the next flush.
    if (m_file->getAccess() == System::Io::FileAccessMode::Read)
        throwReadOnly(function);
}

// The kind by the command and, for some commands, the payload; the views
// are length-tested, so a payload too short for its view throws here,
// before anything changes. So does an item whose stored length the entry
// cannot hold, or one of no stored bytes at all: recovery reads a zero
// length as an entry never filled.
IsfFileImpl::ItemForm IsfFileImpl::classify(CommandDirection const& direction, unsigned char commandId,
                                            unsigned char const* payload, unsigned long long length,
                                            unsigned char subscriptionId, unsigned short processorId)
{
    bool const request = direction == CommandDirection::Request;
    unsigned char kind = request ? kRequestKind : kResponseKind;
    bool codeStored = true;
    switch (commandId) {
    case CommandId::BadPacket:
        kind = kBadPacketKind;
        codeStored = false;
        break;
    case CommandId::GpsFix:
        Lang::buffer_cast<GpsCommand const*>(payload, length);
        kind = kGpsKind;
        codeStored = false;
        break;
    case CommandId::AnnotationText:
        Lang::buffer_cast<StringCommand const*>(payload, length);
        kind = kStringKind;
        codeStored = false;
        break;
    case kMessageCode:
    case kExtendedMessageCode:
    case kVShrink3Code:
    case kVShrink4Code:
        kind = kMessageKind;
        break;
    case kCommand9DCode:
        kind = kCommand9DKind;
        break;
    case kLogResponseCode: {
        Lang::buffer_cast<LogResponseRecord const*>(payload, length);
        Record const* const record =
            Lang::buffer_cast<Record const*>(payload + sizeof(LogResponseRecord), length - sizeof(LogResponseRecord));
        unsigned short const logCode = record->getLogId();
        kind = isOverTheAir(logCode) ? kOverTheAirKind : logCode == kLog19B6 ? kLog19B6Kind : kLogKind;
        break;
    }
    case kSubsystemCode:
        kind = request ? kSubsystemRequestKind : kSubsystemResponseKind;
        break;
    case kSubsystemV2Code:
        if (request)
            kind = kV2RequestKind;
        else
            kind = Lang::buffer_cast<SubsystemV2Record const*>(payload, length)->isImmediate()
                       ? kImmediateV2ResponseKind
                       : kDelayedV2ResponseKind;
        break;
    case kEventCode:
        if (!request && length >= EventPayload::LENGTH_SIZE &&
            Lang::buffer_cast<EventPayload const*>(payload, length)->getLength() != 0)
            kind = kEventKind;
        break;
    default:
        break;
    }

    bool const hasIds = subscriptionId != kNoId || processorId != kNoId;
    unsigned long long const front = (hasIds ? kMultiSimHeaderSize : 0) + (codeStored ? sizeof(CommandRecord) : 0);
    if (length > kMaxStoredLength - front)
        throwTooLong("appendItem");
    unsigned long long const storedLength = front + length;
    if (storedLength == 0)
        throwEmptyItem("appendItem");
    return ItemForm{kind, hasIds, codeStored, storedLength};
}

void IsfFileImpl::startBlock(unsigned long long baseTime)
{
    IndexBuffer& index = *m_writeIndex;
    index.m_nBlock = static_cast<unsigned int>(m_nItemCount >> kBlockShift);
    index.m_nOffset = m_nFileSize;
    PutLE64(index.m_block + kLinkOffset, 0);
    PutLE64(index.m_block + kBaseTimeOffset, baseTime);
    std::memset(index.m_block, 0, kLinkOffset);
    m_blocks.push_back(IndexBlockInfo{m_nFileSize, baseTime});
    // The block's place, in front of its data area.
    m_nFileSize += kIndexBlockSize;
    m_writeData->m_nBase = m_writeData->m_nStart = m_nFileSize;
    m_writeData->m_buffer->resize(0);
}

void IsfFileImpl::appendToBuffer(unsigned char const* data, unsigned long long n)
{
    Buffer& buffer = *m_writeData->m_buffer;
    unsigned long long const size = buffer.size();
    buffer.resize(size + n);
    if (n != 0)
        std::memcpy(buffer.data() + size, data, n);
}

void IsfFileImpl::appendItem(CommandDirection const& direction, Rc::Pointer<Command> const& command,
                             System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                             unsigned short processorId)
{
    appendCommandAsItem(direction, command, pcTime, subscriptionId, processorId);
}

void IsfFileImpl::appendItem(CommandDirection const& direction, CommandId const& commandId,
                             unsigned char const* payload, unsigned long long length,
                             System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                             unsigned short processorId)
{
    // Refusals first, then the item's form; nothing has changed yet.
    checkWritable(__func__);
    unsigned char const code = static_cast<unsigned char>(static_cast<CommandId::Enum>(commandId));
    ItemForm const form = classify(direction, code, payload, length, subscriptionId, processorId);

    Lock const lock(m_mutex);
    unsigned long long const ms = toMs(pcTime);

    // The first item of a block starts it; the block before is linked
    // to it and written out.
    if ((m_nItemCount & kEntryMask) == 0) {
        if (!m_writeIndex) {
            m_writeIndex.create();
            m_writeData.create();
        } else {
            PutLE64(m_writeIndex->m_block + kLinkOffset, m_nFileSize);
            flush();
        }
        startBlock(ms);
    }

    // The time field against the block's base time.
    unsigned long long const base = m_blocks.back().m_nBaseTime;
    unsigned long long width = kAbsoluteWidth;
    unsigned char widthCode = kAbsoluteCode;
    unsigned long long timeValue = ms;
    if (ms >= base) {
        for (TimeWidth const& row : kTimeWidths) {
            if (ms - base <= row.maxDelta) {
                width = row.width;
                widthCode = row.code;
                timeValue = ms - base;
                break;
            }
        }
    }

    // The entry.
    unsigned long long const dataArea = m_writeIndex->m_nOffset + kIndexBlockSize;
    FileIndex const entry{static_cast<unsigned char>(form.kind | widthCode),
                          static_cast<unsigned int>(m_nFileSize - dataArea),
                          static_cast<unsigned short>(form.storedLength)};
    entry.encode(m_writeIndex->m_block + (m_nItemCount & kEntryMask) * kEntrySize);

    // A buffer that would fill is written first.
    if (m_writeData->m_buffer->size() + width + form.storedLength >= kDataBufferCapacity)
        flush();

    // The record: time field, multi-SIM header, code byte, payload.
    unsigned char front[kAbsoluteWidth + kMultiSimHeaderSize + sizeof(CommandRecord)];
    unsigned long long n = 0;
    for (unsigned long long i = 0; i < width; ++i)
        front[n++] = static_cast<unsigned char>(timeValue >> (8 * i));
    if (form.hasIds) {
        front[n++] = kMultiSimMarker;
        front[n++] = kMultiSimVersion1;
        PutLE16(front + n, processorId);
        n += 2;
        PutLE32(front + n, subscriptionId);
        n += 4;
    }
    if (form.codeStored)
        front[n++] = code;
    appendToBuffer(front, n);
    appendToBuffer(payload, length);

    ++m_nItemCount;
    m_nFileSize += width + form.storedLength;
}

void IsfFileImpl::appendPacket(Record const* record, System::Time::DateTime const& pcTime,
                               unsigned char subscriptionId, unsigned short processorId)
{
    Lock const lock(m_mutex);
    appendPacket(record, record->getPayload(), pcTime, subscriptionId, processorId);
}

// Each record becomes the DIAG command it was made from:
//
//   log code                  direction  command  payload
//   0x1FEA                    request    p[0]     L - 13 bytes from p + 1 (none when L is 12)
//   0x1FEC, 0x1FF0, 0x1FFA    response   p[0]     as 0x1FEA
//   0x1FEB                    response   0x79     as 0x1FEA
//   0x1FEE                    response   0xFE     the GPS command of the record
//   0x1FFB                    response   0x60     L - 12 bytes from p
//   0x1FFC                    response   0xFD     the string command of the record
//   any other                 response   0x10     0, u16 L, the header, L - 12 bytes from p
//
// An extended message record's first byte may be the 0x92 of a rewritten
// hashed message; stored as it stands it would come back a plain response.
void IsfFileImpl::appendPacket(Record const* record, unsigned char const* payload,
                               System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                               unsigned short processorId)
{
    unsigned long long const length = record->getLength();
    if (length < Record::HEADER_SIZE)
        return;
    checkWritable(__func__);
    unsigned long long const payloadLength = length - Record::HEADER_SIZE;

    CommandDirection direction = CommandDirection::Response;
    switch (static_cast<unsigned short>(record->getLogId())) {
    case LogId::RequestLogId:
        direction = CommandDirection::Request;
        [[fallthrough]];
    case LogId::ExtendedMessageLogId:
    case LogId::MessageLogId:
    case LogId::ResponseLogId:
    case LogId::ResponseAltLogId: {
        if (payloadLength == 0)
            return;
        bool const message = record->getLogId() == LogId::ExtendedMessageLogId;
        unsigned char const code = message ? kExtendedMessageCode : payload[0];
        appendItem(direction, static_cast<CommandId::Enum>(code), payload + 1, payloadLength - 1, pcTime,
                   subscriptionId, processorId);
        return;
    }
    case LogId::GpsLogId: {
        std::vector<unsigned char> command;
        GpsCommand::fromLogPacket(record, payload, command);
        appendItem(direction, CommandId::GpsFix, command.data(), command.size(), pcTime, subscriptionId,
                   processorId);
        return;
    }
    case LogId::EventLogId:
        appendItem(direction, static_cast<CommandId::Enum>(kEventCode), payload, payloadLength, pcTime,
                   subscriptionId, processorId);
        return;
    case LogId::AnnotationLogId: {
        std::vector<unsigned char> command;
        StringCommand::fromLogPacket(record, payload, command);
        appendItem(direction, CommandId::AnnotationText, command.data(), command.size(), pcTime, subscriptionId,
                   processorId);
        return;
    }
    default:
        break;
    }
    // The log response that carried the record.
    std::vector<unsigned char> response(sizeof(LogResponseRecord) + length);
    response[0] = 0;
    PutLE16(response.data() + 1, static_cast<unsigned short>(length));
    std::memcpy(response.data() + sizeof(LogResponseRecord), record, Record::HEADER_SIZE);
    if (payloadLength != 0)
        std::memcpy(response.data() + sizeof(LogResponseRecord) + Record::HEADER_SIZE, payload, payloadLength);
    appendItem(direction, static_cast<CommandId::Enum>(kLogResponseCode), response.data(), response.size(), pcTime,
               subscriptionId, processorId);
}

void IsfFileImpl::flush()
{
    Lock const lock(m_mutex);
    // Once closed, everything was written by close.
    if (!m_writeIndex || !m_file)
        return;
    IndexBuffer const& index = *m_writeIndex;
    if (m_file->seek(static_cast<long long>(index.m_nOffset), System::Io::SeekFrom::Begin) != index.m_nOffset ||
        m_file->write(index.m_block, kIndexBlockSize) != kIndexBlockSize)
        throwWriteError(__func__);
    Buffer& buffer = *m_writeData->m_buffer;
    if (m_file->seek(static_cast<long long>(m_writeData->m_nStart), System::Io::SeekFrom::Begin) !=
            m_writeData->m_nStart ||
        m_file->write(buffer.data(), buffer.size()) != buffer.size())
        throwWriteError(__func__);
    m_writeData->m_nStart = m_nFileSize;
    buffer.resize(0);
}

void IsfFileImpl::close()
{
    if (!m_file)
        return;
    flush();
    if (m_writeIndex) {
        // The block directory and the trailer, unlocked: nobody appends
        // while the file closes.
        std::vector<unsigned char> directory(m_blocks.size() * kBlockInfoSize);
        for (unsigned long long i = 0; i < m_blocks.size(); ++i)
            m_blocks[i].encode(directory.data() + i * kBlockInfoSize);
        if (m_file->seek(static_cast<long long>(m_nFileSize), System::Io::SeekFrom::Begin) != m_nFileSize ||
            m_file->write(directory.data(), directory.size()) != directory.size())
            throwFinalizeError(__func__);
        m_nFileSize += directory.size();
        unsigned char trailer[kTrailerSize] = {};
        PutLE32(trailer + kTrailerCountOffset, static_cast<unsigned int>(m_nItemCount));
        PutLE32(trailer + kTrailerTagOffset, kChainMagic);
        if (m_file->write(trailer, kTrailerSize) != kTrailerSize)
            throwFinalizeError(__func__);
    }
    // Closing flushes the file's own buffer. The file is released first, so
    // that a close which fails still leaves this object closed; the failure
    // (bytes that never reached the file) goes on to the caller.
    Rc::Pointer<System::Io::File> const file = m_file;
    m_file.reset();
    m_lastPacket.reset();
    file->close();
}

// --- Reading -----------------------------------------------------------

unsigned long long IsfFileImpl::getBlockEnd(unsigned long long block) const
{
    return block + 1 < m_blocks.size() ? m_blocks[block + 1].m_nOffset : m_nFileSize;
}

IsfFileImpl::IndexBuffer const& IsfFileImpl::readIndex(unsigned long long block, IndexBlockInfo const& info)
{
    if (m_readIndex && m_readIndex->m_nBlock == block)
        return *m_readIndex;
    // The block being written, with the entries filled since its last flush.
    if (m_writeIndex && m_writeIndex->m_nBlock == block) {
        m_readIndex = m_writeIndex;
        return *m_readIndex;
    }
    if (!m_readIndex || m_readIndex.get() == m_writeIndex.get())
        m_readIndex.create();
    if (!readExactly(info.m_nOffset, m_readIndex->m_block, kIndexBlockSize)) {
        // Part of the block may have been read over the one held.
        m_readIndex.reset();
        throwReadError(__func__);
    }
    m_readIndex->m_nBlock = static_cast<unsigned int>(block);
    m_readIndex->m_nOffset = info.m_nOffset;
    return *m_readIndex;
}

unsigned char const* IsfFileImpl::readRecord(unsigned long long item, unsigned long long pos, unsigned long long need,
                                             unsigned long long blockEnd)
{
    // Records not yet flushed are served from the writer's buffer, which is
    // never replaced or refilled here.
    if (m_writeData && m_writeData->holds(pos, need))
        return m_writeData->m_buffer->data() + (pos - m_writeData->m_nStart);
    if (m_readData && m_readData->holds(pos, need))
        return m_readData->m_buffer->data() + (pos - m_readData->m_nStart);

    if (blockEnd > m_nFileSize || pos >= blockEnd || need > blockEnd - pos)
        throwInvalidItem(__func__, item);
    unsigned long long const size = std::min(std::max(need, kWindowSize), blockEnd - pos);
    if (!m_readData)
        m_readData.create();
    Buffer& buffer = *m_readData->m_buffer;
    // Marked empty first: a failed read leaves no window behind.
    m_readData->m_nBase = m_readData->m_nStart = ~0ull;
    buffer.resize(size);
    if (m_file->seek(static_cast<long long>(pos), System::Io::SeekFrom::Begin) != pos)
        throwReadError(__func__);
    unsigned long long const read = m_file->read(buffer.data(), size);
    buffer.resize(read);
    m_readData->m_nBase = m_readData->m_nStart = pos;
    if (read < need)
        throwInvalidItem(__func__, item);
    return buffer.data();
}

IsfFileImpl::StoredItem IsfFileImpl::readStored(unsigned long long index)
{
    unsigned long long const block = index >> kBlockShift;
    IndexBlockInfo const info = m_blocks.at(block);
    FileIndex const entry = readIndex(block, info).getEntry(index & kEntryMask);
    unsigned long long const front = entry.getAuxiliaryIndexSize();
    unsigned long long const length = entry.m_nLength;
    unsigned long long const pos = info.m_nOffset + kIndexBlockSize + entry.m_nOffset;
    unsigned char const* const record = readRecord(index, pos, front + length, getBlockEnd(block));

    // Times past the range of ticks wrap, as the 64-bit product does.
    unsigned long long const ms = entry.readTime(record, info.m_nBaseTime);
    return StoredItem{record + front, length, entry.getKind(),
                      System::Time::DateTime::fromTicks(static_cast<long long>(ms * kTicksPerMs))};
}

namespace {

// Whether the item's code byte goes back in front of its stored bytes.
bool codeRestored(unsigned char kind)
{
    return kind == kGpsKind || kind == kStringKind;
}

// The item's bytes into `bytes`, owned: the stored bytes, with the code
// byte back where the command stands (after the headers in front of it)
// for the kinds that leave it out.
void putItemBytes(unsigned char const* stored, unsigned long long length, unsigned char kind,
                  Lang::Containers::BasicSharedBuffer<unsigned char>& bytes)
{
    if (codeRestored(kind)) {
        unsigned long long const headers = IsfItemImpl::getHeaderSize(stored, length);
        bytes.resize(length + 1);
        unsigned char* const out = bytes.data();
        if (headers != 0)
            std::memcpy(out, stored, headers);
        out[headers] = kind == kGpsKind ? CommandId::GpsFix : CommandId::AnnotationText;
        if (length != headers)
            std::memcpy(out + headers + 1, stored + headers, length - headers);
    } else if (length != 0) {
        bytes.resize(length);
        std::memcpy(bytes.data(), stored, length);
    }
}

CommandDirection directionOf(unsigned char kind)
{
    return ((kRequestKinds >> kind) & 1) != 0 ? CommandDirection::Request : CommandDirection::Response;
}

} // namespace

Rc::Pointer<ItemImpl> IsfFileImpl::getItem(unsigned long long index)
{
    Lock const lock(m_mutex);
    if (!isOpen())
        throwClosed(__func__);
    if (index >= m_nItemCount)
        LANG_THROW(kSource, kItemRangeLine, Lang::OutOfRangeException(Lang::String("nItem"), index));

    StoredItem const stored = readStored(index);
    Rc::Pointer<Buffer> bytes;
    bytes.create();
    putItemBytes(stored.bytes, stored.length, stored.kind, *bytes);
    Rc::Pointer<IsfItemImpl> item;
    item.create(index, stored.pcTime, directionOf(stored.kind), bytes);
    return item;
}

Rc::Pointer<PacketImpl> IsfFileImpl::getPacket(unsigned long long index)
{
    Lock const lock(m_mutex);
    if (!isOpen())
        throwClosed(__func__);
    if (index >= m_nItemCount)
        LANG_THROW(kSource, kPacketRangeLine, Lang::OutOfRangeException(Lang::String("nPacket"), index));

    // The packet view makes item `index` one log record. The item is seen
    // where the reader holds its bytes (borrowed: the view only reads
    // them), or, for the kinds whose code byte goes back in, as the bytes
    // getItem would give it, put together in a buffer kept for that.
    StoredItem const stored = readStored(index);
    Rc::Local<Buffer> inPlace(const_cast<unsigned char*>(stored.bytes), stored.length);
    Buffer* bytes = &inPlace;
    if (codeRestored(stored.kind)) {
        putItemBytes(stored.bytes, stored.length, stored.kind, m_packetItem);
        bytes = &m_packetItem;
    }
    Rc::Local<IsfItemImpl> const item(index, stored.pcTime, directionOf(stored.kind), Rc::Pointer<Buffer>(bytes));

    // The packet handed out last is made again when only this file holds
    // it; one that fails to be made again is dropped.
    if (m_lastPacket && m_lastPacket->getRef() == 1) {
        try {
            m_lastPacket->assign(item);
        } catch (...) {
            m_lastPacket.reset();
            throw;
        }
        return m_lastPacket;
    }
    Rc::Pointer<IsfPacketImpl> packet;
    packet.create(item);
    m_lastPacket = packet;
    return packet;
}

} // namespace Diag::Log
