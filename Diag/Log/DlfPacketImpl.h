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
// The item finds the command by the record's log code:
//
//   log code            command id               payload                direction
//   0x1FEA              first payload byte       payload after it       request
//   0x1FF0, 0x1FFA      (0x10 without payload)   (null without payload) response
//   0x1FEB              0x79                     as 0x1FEA              response
//   0x1FEC, 0x1018      0x1F                     response form          response
//   0x1FEE              0xFE                     built GPS command      response
//   0x1FFB              0x60                     response form          response
//   0x1FFC              0xFD                     built annotation       response
//   any other           0x10                     response form          response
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
