#include "Diag/Log/IsfFileImpl.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "Diag/Log/IsfItemImpl.h"
#include "Diag/Log/IsfPacketImpl.h"
#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"
#include "Shared/ByteOrder.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/IsfFileImpl";
constexpr System::Io::FileAccessMode::Enum kNoSharing = static_cast<System::Io::FileAccessMode::Enum>(0);
// The throw sites, one per failure.
constexpr int kInvalidFileLine = 43;
constexpr int kCannotRecoverLine = 48;
constexpr int kReadErrorLine = 53;
constexpr int kInvalidItemLine = 59;
constexpr int kClosedLine = 64;
constexpr int kNotWritableLine = 69;
constexpr int kItemRangeLine = 404;
constexpr int kPacketRangeLine = 451;

typedef std::lock_guard<System::Threading::Mutex> Lock;

// A read window is at least this long, so that items read in order share it.
constexpr unsigned long long kWindowSize = 1ull << 20;

// Kinds read as requests: 2, 10 and 14.
constexpr unsigned int kRequestKinds = (1u << 2) | (1u << 10) | (1u << 14);
// Kinds whose command code byte is not stored, and the byte they get back.
constexpr unsigned char kGpsKind = 3;
constexpr unsigned char kStringKind = 7;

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

[[noreturn]] void throwNotWritable(char const* function)
{
    LANG_THROW_IN(kSource, kNotWritableLine, function, Lang::Exception("ISF log files cannot be written yet"));
}

} // namespace

// --- The layout's structures -------------------------------------------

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

    // The trailer candidate; its position also gives the file's size. A file
    // shorter than the trailer fails here, in the seek.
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
// the first block at 4, offsets strictly increasing, each block inside the
// data. Anything else leaves the block list empty.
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
        bool const placed = i == 0 ? offset == kMagicSize : offset > previous;
        if (!placed || offset > directoryStart - kIndexBlockSize)
            return false;
        previous = offset;
    }
    m_blocks.swap(list);
    return true;
}

// Walks the chain of index blocks from offset 4. Blocks do not overlap, so
// a link must lie at least a block past the block it leaves: the walk reads
// each byte of the file at most once.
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
        if (next <= offset || next - offset < kIndexBlockSize || next >= m_nFileSize)
            throwInvalidFile(__func__);
        if (!readExactly(next, block.data(), kIndexBlockSize))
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

// Appending builds on m_writeIndex and m_writeData: the first appended item
// creates them, and flush writes the block and the records buffered for it.
// Until appending is built, nothing is buffered and a new file keeps its
// 4 bytes of magic.
void IsfFileImpl::flush()
{
    Lock const lock(m_mutex);
    if (!m_writeIndex)
        return;
}

void IsfFileImpl::close()
{
    if (!m_file)
        return;
    flush();
    // With m_writeIndex set, the block directory and the trailer go here.
    m_file->close();
    m_file.reset();
}

void IsfFileImpl::appendItem(CommandDirection const& direction, Rc::Pointer<Command> const& command,
                             System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                             unsigned short processorId)
{
    appendCommandAsItem(direction, command, pcTime, subscriptionId, processorId);
}

void IsfFileImpl::appendItem(CommandDirection const&, CommandId const&, unsigned char const*, unsigned long long,
                             System::Time::DateTime const&, unsigned char, unsigned short)
{
    throwNotWritable(__func__);
}

void IsfFileImpl::appendPacket(Record const*, unsigned char const*, System::Time::DateTime const&, unsigned char,
                               unsigned short)
{
    throwNotWritable(__func__);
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

Rc::Pointer<ItemImpl> IsfFileImpl::getItem(unsigned long long index)
{
    Lock const lock(m_mutex);
    if (!isOpen())
        throwClosed(__func__);
    if (index >= m_nItemCount)
        LANG_THROW(kSource, kItemRangeLine, Lang::OutOfRangeException(Lang::String("nItem"), index));

    unsigned long long const block = index >> kBlockShift;
    IndexBlockInfo const info = m_blocks.at(block);
    FileIndex const entry = readIndex(block, info).getEntry(index & kEntryMask);
    unsigned long long const front = entry.getAuxiliaryIndexSize();
    unsigned long long const length = entry.m_nLength;
    unsigned long long const pos = info.m_nOffset + kIndexBlockSize + entry.m_nOffset;
    unsigned char const* const record = readRecord(index, pos, front + length, getBlockEnd(block));

    // Times past the range of ticks wrap, as the 64-bit product does.
    unsigned long long const ms = entry.readTime(record, info.m_nBaseTime);
    System::Time::DateTime const pcTime =
        System::Time::DateTime::fromTicks(static_cast<long long>(ms * kTicksPerMs));

    unsigned char const* const stored = record + front;
    unsigned char const kind = entry.getKind();
    Rc::Pointer<Buffer> bytes;
    bytes.create();
    if (kind == kGpsKind || kind == kStringKind) {
        // The code byte goes back where the command stands: after the
        // headers in front of it.
        unsigned long long const headers = IsfItemImpl::getHeaderSize(stored, length);
        bytes->resize(length + 1);
        unsigned char* const out = bytes->data();
        if (headers != 0)
            std::memcpy(out, stored, headers);
        out[headers] = kind == kGpsKind ? CommandId::GpsFix : CommandId::AnnotationText;
        if (length != headers)
            std::memcpy(out + headers + 1, stored + headers, length - headers);
    } else if (length != 0) {
        bytes->resize(length);
        std::memcpy(bytes->data(), stored, length);
    }
    CommandDirection const direction = ((kRequestKinds >> kind) & 1) != 0 ? CommandDirection::Request
                                                                          : CommandDirection::Response;
    Rc::Pointer<IsfItemImpl> item;
    item.create(index, pcTime, direction, bytes);
    return item;
}

Rc::Pointer<PacketImpl> IsfFileImpl::getPacket(unsigned long long index)
{
    Lock const lock(m_mutex);
    if (!isOpen())
        throwClosed(__func__);
    if (index >= m_nItemCount)
        LANG_THROW(kSource, kPacketRangeLine, Lang::OutOfRangeException(Lang::String("nPacket"), index));
    // The packet view makes item `index` one log record.
    Rc::Pointer<IsfPacketImpl> packet;
    packet.create(getItem(index));
    return packet;
}

} // namespace Diag::Log
