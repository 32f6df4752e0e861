// Diag::Log::IsfItemImpl: the view of one item of an ISF file. Its bytes
// run from the first header byte to the end of the payload; every part in
// front of the command byte is optional:
//
//   1. time-stamp prefix (outer)   0xCF, u64 hardware time stamp
//   2. multi-SIM header            0x98, then MultiSimResponseV1 (7 bytes)
//                                  or MultiSimResponseV2 (13 bytes + name)
//   3. time-stamp prefix (inner)   only right after a multi-SIM header
//   4. command byte                a DIAG command code, or 0xFD / 0xFE
//   5. payload                     up to the end of the item
//
// Every accessor parses the headers again from the bytes; nothing is
// cached, and a malformed item throws from the accessor that meets the
// fault ("Invalid item at index <n>", "Unknown header for item <n>"), no
// byte past the item's end being read.
#pragma once

#include "Diag/Log/ItemImpl.h"
#include "Diag/MultiSimResponse.h"
#include "Lang/Containers/BasicSharedBuffer.h"
#include "Lang/String.h"

namespace Diag::Log {

class IsfItemImpl : public ItemImpl
{
public:
    typedef Lang::Containers::BasicSharedBuffer<unsigned char> Buffer;

    static constexpr unsigned char kTimeStampMarker = 0xCF;
    static constexpr unsigned long long kTimeStampPrefixSize = 9;
    static constexpr unsigned long long kMultiSimV1Size = 1 + sizeof(MultiSimResponseV1); // 8
    static constexpr unsigned long long kMultiSimV2Size = 1 + sizeof(MultiSimResponseV2); // 14, then the name
    static constexpr unsigned long long kNoHardwareTimeStamp = ~0ull;

    IsfItemImpl(unsigned long long index, System::Time::DateTime const& pcTime, CommandDirection const& direction,
                Rc::Pointer<Buffer> const& bytes);

    unsigned long long getLogIndex() const override;
    CommandDirection getDirection() const override;
    CommandId getCommandId() const override;
    unsigned long long getPayloadLength() const override;
    unsigned char const* getPayload() const override;
    unsigned char const* getEndPayload() const override;
    unsigned char getSubscriptionId() const override;
    unsigned short getProcessorId() const override;
    System::Time::DateTime getPcTime() const override;

    ~IsfItemImpl() override = default;

    // All ones when the item has no time-stamp prefix.
    virtual unsigned long long getHardwareTimeStamp() const;
    virtual bool isUlogIncluded() const;
    virtual unsigned char getUlogTimeOffsetType() const;
    virtual unsigned long long getUlogTimeOffset() const;
    virtual Lang::String getUlogName() const;

    // The command byte's address.
    unsigned char const* getCommandPayload() const;
    // The version-2 header record after the first byte (past an outer
    // prefix); neither marker nor version is looked at.
    MultiSimResponseV2 const* getUlogInfo() const;

    // The bytes of the headers in front of the command byte among `size`
    // stored bytes, as far as they are complete (0 when there are none):
    // where the reader puts back the code byte an item kind stands for.
    static unsigned long long getHeaderSize(unsigned char const* bytes, unsigned long long size);

private:
    unsigned char const* begin() const;
    unsigned char const* end() const;
    // Past an outer time-stamp prefix; an item that begins with one and is
    // shorter than 10 bytes is invalid, at the caller's throw site.
    unsigned char const* skipOuterPrefix(int line, char const* function) const;

    unsigned long long m_nIndex;
    System::Time::DateTime m_pcTime;
    CommandDirection m_direction;
    Rc::Pointer<Buffer> m_bytes;
};

} // namespace Diag::Log
