// Diag::Log::DlfPacketImpl and Diag::Log::DlfItemImpl: a DLF packet and the
// same packet seen as a DIAG command item. The packet owns its buffer:
//
//   data offset  0    1              3                   3 + L
//                0    record length  the record (L bytes) zeros to the data size
//
// Offsets 0 to 2 and the record are the payload of a DIAG log response
// (command code 0x10) after its command byte: the response form. DLF stores
// no PC time and no multi-SIM ids: every packet and item reports
// subscription id 255, processor id 255 and PC time tick 0.
//
// The item finds the command by the record's log code, by the table of
// RecordFile.h and two rows of its own, whose payload it builds on first
// use:
//
//   log code            command id               payload
//   0x1FEE              0xFE                     the GPS command of the record
//   0x1FFC              0xFD                     the annotation of the record
//
// The payload of every other record ends at the end of the record or of
// the buffer's data, whichever comes first.
//
// The buffer's count is not atomic: a packet and its items stay on one
// thread.
#pragma once

#include <vector>

#include "Diag/Log/RecordFile.h"

namespace Diag::Log {

class DlfPacketImpl : public Private::RecordPacketImpl
{
public:
    DlfPacketImpl(unsigned long long index, Rc::Pointer<System::Memory::SharedBuffer> const& buffer);

    Record const* getRecord() const override;
    unsigned char getSubscriptionId() const override;
    unsigned short getProcessorId() const override;
    System::Time::DateTime getPcTime() const override;

    // Data offset 0, the start of the response form.
    unsigned char const* getResponsePayload() const;
    // One past the last byte of the buffer's data.
    unsigned char const* getEndData() const;
};

class DlfItemImpl : public Private::RecordItemImpl<DlfPacketImpl>
{
public:
    DlfItemImpl(unsigned long long index, Rc::Pointer<DlfPacketImpl> const& packet);

    CommandId getCommandId() const override;
    unsigned char const* getPayload() const override;
    unsigned char const* getEndPayload() const override;

private:
    // The built payload of a GPS or annotation record, made on first use.
    std::vector<unsigned char> const& builtPayload() const;

    mutable std::vector<unsigned char> m_payload;
    mutable bool m_built;
};

} // namespace Diag::Log
