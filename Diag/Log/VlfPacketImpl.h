// Diag::Log::VlfPacketImpl and Diag::Log::VlfItemImpl: the packet and item
// views of a VLF file, over the packet buffer VlfFileImpl::getPacket fills
// (its layout is drawn in VlfFileImpl.h).
//
// A VLF file holds only log records, so the item derives a DIAG command from
// each record's log code, by the table of RecordFile.h; unlike the DLF
// views, GPS fixes (0x1FEE) and annotations (0x1FFC) are log responses like
// any other code. The response form is the packet buffer from offset 12: a
// zero byte, the u16 length and the whole record (L + 3 bytes). The payload
// ends behind the log record, at the record + 12 + its payload length.
//
// The buffer's count is not atomic: a packet, its item and its buffer stay on
// one thread.
#pragma once

#include "Diag/Log/RecordFile.h"

namespace Diag::Log {

struct VlfHeader;

class VlfPacketImpl : public Private::RecordPacketImpl
{
public:
    VlfPacketImpl(unsigned long long index, Rc::Pointer<System::Memory::SharedBuffer> const& buffer);

    // The log record at buffer offset 15.
    Record const* getRecord() const override;
    unsigned char getSubscriptionId() const override;
    unsigned short getProcessorId() const override;
    System::Time::DateTime getPcTime() const override;

    // The response form at buffer offset 12: the zero byte, the u16 length
    // and the record.
    unsigned char const* getResponsePayload() const;

private:
    VlfHeader const* header() const;
};

class VlfItemImpl : public Private::RecordItemImpl<VlfPacketImpl>
{
public:
    VlfItemImpl(unsigned long long index, Rc::Pointer<VlfPacketImpl> const& packet);

    CommandId getCommandId() const override;
    unsigned char const* getPayload() const override;
    unsigned char const* getEndPayload() const override;
};

} // namespace Diag::Log
