// Diag::Log::IsfPacketImpl: an ISF item seen as one log record. ISF files
// store DIAG command items; the constructor turns the item into the record
// the log model reads, by the item's command id c (L its payload length,
// the bytes after the command byte):
//
//   c       condition         record                                  time stamp           buffer
//   0x10    -                 the log record in the payload from       its own              padded
//                             payload offset 3, copied unchanged but
//                             for a length field past the item's end,
//                             cut to the bytes there
//   0x1D    response          command record, 0x1FF0                   payload bytes 0-7    padded
//   0x1D    request           command record, 0x1FEA                   0                    padded
//   0x1F    -                 command record, 0x1FEC                   the message's        padded
//   0x79    -                 command record, 0x1FEB                   the message's        padded
//   0x60    L < 4             command record, 0x1FF0 / 0x1FEA          0                    padded
//   0x60    L >= 4            event record, 0x1FFB (payload, no code)  the first event's    padded
//   0xFD    -                 the annotation record of the text        0                    exact
//   0xFE    -                 the GPS record of the fix                0                    exact
//   0xFF    -                 0x1FFC "Error: Bad packet" and a NUL     0                    exact
//   other   -                 command record, 0x1FF0 / 0x1FEA          0                    padded
//
// A command record is the 12-byte header, then c, then the L payload
// bytes (length L + 13). A padded buffer is at least 4096 bytes, zero after
// the record; an exact one is as long as the record. Time stamps are raw:
// no mode is applied. An item whose command or event record would pass the
// 16-bit length throws Lang::Exception "Item too long for a log record".
//
// The view keeps the item's index, PC time and multi-SIM ids, not the item.
// A view that nothing else holds any more can be made again over another
// item (assign); its buffer is kept when it is large enough for the new
// record, and only the bytes the record before left past the new one's end
// are zeroed again.
#pragma once

#include "Diag/Log/ItemImpl.h"
#include "Diag/Log/PacketImpl.h"
#include "Lang/Containers/BasicSharedBuffer.h"

namespace Diag::Log {

class IsfPacketImpl : public PacketImpl
{
public:
    typedef Lang::Containers::BasicSharedBuffer<unsigned char> Buffer;

    // The smallest buffer a padded record gets.
    static constexpr unsigned long long PADDED_SIZE = 4096;

    explicit IsfPacketImpl(Rc::Pointer<ItemImpl> const& item);
    explicit IsfPacketImpl(ItemImpl const& item);

    // Makes this view the one the constructor would make over item; the
    // caller holds the only reference. A throw leaves the view unusable
    // until it is made again.
    void assign(ItemImpl const& item);

    unsigned long long getLogIndex() const override;
    Record const* getRecord() const override;
    unsigned char getSubscriptionId() const override;
    unsigned short getProcessorId() const override;
    System::Time::DateTime getPcTime() const override;

    ~IsfPacketImpl() override = default;

private:
    unsigned long long m_nIndex = 0;
    Rc::Pointer<Buffer> m_buffer;
    // The buffer's storage is zero from here to its capacity.
    unsigned long long m_zeroFrom = 0;
    System::Time::DateTime m_pcTime;
    unsigned char m_nSubscriptionId = 0;
    unsigned short m_nProcessorId = 0;
};

} // namespace Diag::Log
