/*
 * Locates the parts of one stored item by walking its optional headers from the first byte,
 * stepping past a header only after a length test. The walk to the command byte is the full one,
 * and the command id, payload start and payload length all rest on it. The subscription, processor
 * and ulog accessors step over the outer stamp alone and look at what follows, while the hardware
 * time stamp has a walk of its own. The static header measure applies the same layout to raw
 * bytes, but stops at an incomplete or unknown header instead of throwing.
 */
#include "Diag/Log/IsfItemImpl.h"

#include <string>

#include "Lang/BufferCast.h"
#include "Lang/Throw.h"
#include "Shared/ByteOrder.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/IsfItemImpl";
// The throw sites of each operation: the fixed line numbers that their
// location texts carry, frozen values never to be updated to this source's
// own lines.
constexpr int kSubscriptionPrefixLine = 120;
constexpr int kProcessorPrefixLine = 151;
constexpr int kHardwareV1Line = 205;
constexpr int kHardwareV2Line = 215;
constexpr int kHardwareUnknownLine = 224;
constexpr int kUlogIncludedPrefixLine = 255;
constexpr int kUlogInfoPrefixLine = 311;
constexpr int kCommandPrefixLine = 337;
constexpr int kCommandV1Line = 351;
constexpr int kCommandUnknownLine = 364;
constexpr int kCommandAfterHeaderLine = 375;
constexpr int kUlogNameLine = 257;

constexpr unsigned char kVersion1 = 1;
constexpr unsigned char kVersion2 = 2;
constexpr unsigned char kNoSubscription = 255;
// 255 here too, although the type is 16 bits wide: callers must not test for 0xFFFF.
constexpr unsigned short kNoProcessor = 255;

Lang::String indexText(unsigned long long index)
{
    return Lang::String(std::to_string(index));
}

// Line and function come from the caller, so the error names the accessor that met the fault
// rather than this helper.
[[noreturn]] void throwInvalid(int line, char const* function, unsigned long long index)
{
    LANG_THROW_IN(kSource, line, function, Lang::Exception(Lang::String("Invalid item at index ") + indexText(index)));
}

[[noreturn]] void throwUnknownHeader(int line, char const* function, unsigned long long index)
{
    LANG_THROW_IN(kSource, line, function,
                  Lang::Exception(Lang::String("Unknown header for item ") + indexText(index)));
}

// Needs p <= end: a pointer past the end would wrap to a huge count and let every length test
// pass.
unsigned long long left(unsigned char const* p, unsigned char const* end)
{
    return static_cast<unsigned long long>(end - p);
}

} // namespace

// Nothing is parsed here, so a malformed item is constructed without complaint and throws only
// when an accessor reads it. The pointers that accessors return lead into this buffer.
IsfItemImpl::IsfItemImpl(unsigned long long index, System::Time::DateTime const& pcTime,
                         CommandDirection const& direction, Rc::Pointer<Buffer> const& bytes)
    : m_nIndex(index), m_pcTime(pcTime), m_direction(direction), m_bytes(bytes)
{
}

unsigned char const* IsfItemImpl::begin() const
{
    return m_bytes->data();
}

unsigned char const* IsfItemImpl::end() const
{
    return m_bytes->data() + m_bytes->size();
}

// Returns end() only for an empty item, so callers still have to test for that before reading the
// byte.
unsigned char const* IsfItemImpl::skipOuterPrefix(int line, char const* function) const
{
    unsigned char const* p = begin();
    if (p != end() && *p == kTimeStampMarker) {
        if (left(p, end()) < kTimeStampPrefixSize + 1)
            throwInvalid(line, function, m_nIndex);
        p += kTimeStampPrefixSize;
    }
    return p;
}

unsigned long long IsfItemImpl::getLogIndex() const
{
    return m_nIndex;
}

CommandDirection IsfItemImpl::getDirection() const
{
    return m_direction;
}

System::Time::DateTime IsfItemImpl::getPcTime() const
{
    return m_pcTime;
}

// The longest form has the outer stamp at 0, a version 1 header at 9, the inner stamp at 17 and
// the command byte at 26, so it needs at least 27 bytes. Each length test asks for one byte more
// than the header it covers; that is what makes the next read of *p valid and guarantees a command
// byte on return.
unsigned char const* IsfItemImpl::getCommandPayload() const
{
    unsigned char const* const e = end();
    unsigned char const* p = begin();
    // An empty item has no command byte.
    if (p == e)
        throwInvalid(kCommandPrefixLine, __func__, m_nIndex);
    if (*p == kTimeStampMarker) {
        if (left(p, e) < kTimeStampPrefixSize + 1)
            throwInvalid(kCommandPrefixLine, __func__, m_nIndex);
        p += kTimeStampPrefixSize;
    }
    if (*p == kMultiSimMarker) {
        unsigned char const version = left(p, e) > 1 ? p[1] : 0;
        // A marker that is the item's last byte has no version to read; it takes this branch so
        // that it is reported as an invalid item, not as an unknown header.
        if (left(p, e) < 2 || version == kVersion1) {
            if (left(p, e) < kMultiSimV1Size + 1)
                throwInvalid(kCommandV1Line, __func__, m_nIndex);
            p += kMultiSimV1Size;
        } else if (version == kVersion2) {
            // The cast tests that the fixed record fits before its name length is read. With a
            // 5-byte name the header takes 14 + 5 = 19 bytes, and 20 must remain.
            MultiSimResponseV2 const* const header = Lang::buffer_cast<MultiSimResponseV2 const*>(p + 1, e);
            unsigned long long const size = kMultiSimV2Size + header->ulogNameLength;
            if (left(p, e) < size + 1)
                throwInvalid(kCommandAfterHeaderLine, __func__, m_nIndex);
            p += size;
        } else {
            throwUnknownHeader(kCommandUnknownLine, __func__, m_nIndex);
        }
        // A second stamp is recognised only behind a multi-SIM header; directly after the outer
        // stamp the same byte value would be taken as the command byte.
        if (*p == kTimeStampMarker) {
            if (left(p, e) < kTimeStampPrefixSize + 1)
                throwInvalid(kCommandAfterHeaderLine, __func__, m_nIndex);
            p += kTimeStampPrefixSize;
        }
    }
    return p;
}

// The command byte may be absent from these bytes, so a header may end exactly at `size`. A stamp
// and a complete version 1 header in 17 bytes give 17; cut to 12 bytes, they give 9, the stamp
// alone.
unsigned long long IsfItemImpl::getHeaderSize(unsigned char const* bytes, unsigned long long size)
{
    unsigned long long n = 0;
    if (n < size && bytes[n] == kTimeStampMarker && size - n >= kTimeStampPrefixSize)
        n += kTimeStampPrefixSize;
    if (n < size && bytes[n] == kMultiSimMarker && size - n >= 2) {
        unsigned char const version = bytes[n + 1];
        if (version == kVersion1 && size - n >= kMultiSimV1Size) {
            // The tests subtract from `size` only what earlier conditions have shown to fit, so
            // the unsigned differences cannot wrap.
            n += kMultiSimV1Size;
        } else if (version == kVersion2 && size - n >= kMultiSimV2Size &&
                   size - n - kMultiSimV2Size >= bytes[n + 4]) {
            n += kMultiSimV2Size + bytes[n + 4];
        } else {
            return n;
        }
        if (n < size && bytes[n] == kTimeStampMarker && size - n >= kTimeStampPrefixSize)
            n += kTimeStampPrefixSize;
    }
    return n;
}

CommandId IsfItemImpl::getCommandId() const
{
    return static_cast<CommandId::Enum>(*getCommandPayload());
}

unsigned long long IsfItemImpl::getPayloadLength() const
{
    return static_cast<unsigned long long>(getEndPayload() - getPayload());
}

// At most end(), since a command byte is known to exist; an item without payload therefore has
// length 0.
unsigned char const* IsfItemImpl::getPayload() const
{
    return getCommandPayload() + 1;
}

unsigned char const* IsfItemImpl::getEndPayload() const
{
    return end();
}

// Only a version 1 header supplies the id; a version 2 header gives 255, just like no header.
unsigned char IsfItemImpl::getSubscriptionId() const
{
    unsigned char const* const p = skipOuterPrefix(kSubscriptionPrefixLine, __func__);
    unsigned char const* const e = end();
    if (left(p, e) < 2 || p[0] != kMultiSimMarker || p[1] != kVersion1)
        return kNoSubscription;
    return static_cast<unsigned char>(Lang::buffer_cast<MultiSimResponseV1 const*>(p + 1, e)->getSubscriptionId());
}

unsigned short IsfItemImpl::getProcessorId() const
{
    unsigned char const* const p = skipOuterPrefix(kProcessorPrefixLine, __func__);
    unsigned char const* const e = end();
    if (left(p, e) < 2 || p[0] != kMultiSimMarker)
        return kNoProcessor;
    if (p[1] == kVersion2)
        return Lang::buffer_cast<MultiSimResponseV2 const*>(p + 1, e)->getProcessorId();
    if (p[1] == kVersion1)
        return Lang::buffer_cast<MultiSimResponseV1 const*>(p + 1, e)->getProcessorId();
    return kNoProcessor;
}

// An item that starts with a stamp skips the multi-SIM step, so the outer stamp wins over an inner
// one. No command byte is required behind the stamp: a 9-byte item yields its time here, though
// its command id throws.
unsigned long long IsfItemImpl::getHardwareTimeStamp() const
{
    unsigned char const* const b = begin();
    unsigned char const* const e = end();
    unsigned char const* p = b;
    unsigned long long const size = left(b, e);
    if (size != 0 && *p == kMultiSimMarker) {
        unsigned char const version = size > 1 ? p[1] : 0;
        if (size < 2 || version == kVersion1) {
            if (size < kMultiSimV1Size + 1)
                throwInvalid(kHardwareV1Line, __func__, m_nIndex);
            p += kMultiSimV1Size;
        } else if (version == kVersion2) {
            // The first comparison must stay in front: it proves that p[4], the name length, lies
            // inside the item.
            if (size < kMultiSimV2Size + 1 || size < kMultiSimV2Size + 1 + p[4])
                throwInvalid(kHardwareV2Line, __func__, m_nIndex);
            p += kMultiSimV2Size + p[4];
        } else {
            throwUnknownHeader(kHardwareUnknownLine, __func__, m_nIndex);
        }
    }
    if (p != e && *p == kTimeStampMarker)
    {
        // The length test of the stamp; its bytes are read one by one.
        static_cast<void>(Lang::buffer_cast<unsigned long long const*>(p + 1, e));
        return GetLE64(p + 1);
    }
    return kNoHardwareTimeStamp;
}

bool IsfItemImpl::isUlogIncluded() const
{
    unsigned char const* const p = skipOuterPrefix(kUlogIncludedPrefixLine, __func__);
    unsigned char const* const e = end();
    if (p == e || *p != kMultiSimMarker)
        return false;
    return Lang::buffer_cast<MultiSimResponseV2 const*>(p + 1, e)->version == kVersion2;
}

// On an item without a version 2 header the result overlays unrelated bytes, so ask
// isUlogIncluded() first. An empty item passes an empty range, which keeps the pointer from
// stepping past the end.
MultiSimResponseV2 const* IsfItemImpl::getUlogInfo() const
{
    unsigned char const* const p = skipOuterPrefix(kUlogInfoPrefixLine, __func__);
    unsigned char const* const e = end();
    return Lang::buffer_cast<MultiSimResponseV2 const*>(p == e ? p : p + 1, e);
}

unsigned char IsfItemImpl::getUlogTimeOffsetType() const
{
    return getUlogInfo()->ulogTimeOffsetType;
}

unsigned long long IsfItemImpl::getUlogTimeOffset() const
{
    return getUlogInfo()->getUlogTimeOffset();
}

Lang::String IsfItemImpl::getUlogName() const
{
    MultiSimResponseV2 const* const header = getUlogInfo();
    unsigned char const* const name = reinterpret_cast<unsigned char const*>(header) + sizeof(MultiSimResponseV2);
    // The cast covered only the fixed record; the name behind it needs its own test against the
    // item's end. Its length comes from the header, not from a terminator, and may be 0.
    if (left(name, end()) < header->ulogNameLength)
        throwInvalid(kUlogNameLine, __func__, m_nIndex);
    return Lang::String(std::string(reinterpret_cast<char const*>(name), header->ulogNameLength));
}

} // namespace Diag::Log
