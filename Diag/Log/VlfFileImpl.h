// Diag::Log::VlfFileImpl: VLF log files, read and written; every entry is one
// log record with the PC time and the multi-SIM ids of its source.
//
// A VLF file has no header, index or trailer: records lie back to back from
// offset 0 to the end. Each is a 24-byte header (VlfHeader) and the payload
// of its log record, little-endian and packed:
//
//   offset  0      1         2          4          12   14     16          24
//           subId  reserved  processor  PC time    L    log    DIAG time   payload
//           (u8)   (u8, 0)   id (u16)   (i64 tick) u16  code   stamp (u64) (L - 12)
//                                                  |<- the log record (Record) ->
//
// From offset 12 on a stored record is the complete log record, so a record
// of length L occupies L + 12 bytes. Records with L below 12 are never
// written.
//
// Opening scans the records once, in order and without seeking, into a
// file-backed index of the offset of each packet followed by one end entry,
// the length of the file, as every record file is scanned
// (Private::RecordFileImpl, RecordFile.h); packet n spans the bytes from
// entry n to entry n + 1. The scan stops at the first bad record (L below 12, a record running
// past the end of the file, or a short read); it and everything after it are
// left out, silently, and fall into the span of the last indexed packet.
//
// getPacket reads packet n into a buffer of its own (VlfPacketImpl), in the
// form the item views rest on:
//
//   offset  0                   12   13              15            15 + span - 12
//           header bytes 0-11   0    span - 12 (u16) log record    zero ... (at
//           (ids and PC time)   (the response form: 0, length, record)   least 4096)
//
// The span read is capped at the largest record and its header, so the u16
// at 13 never wraps. The bytes of the last packet read are kept
// (Private::PacketSpanReader): the facade's second fetch of a packet, for its
// time stamp, is served from them instead of seeking the stream back. The
// class takes no lock: the facade serialises its calls.
#pragma once

#include <cstddef>

#include "Diag/Log/RecordFile.h"
#include "System/Path.h"

namespace Diag::Log {

struct VlfHeader
{
    static constexpr unsigned long long HEADER_SIZE = 24;
    static constexpr unsigned long long SUBSCRIPTION_ID_OFFSET = 0;
    static constexpr unsigned long long PROCESSOR_ID_OFFSET = 2;
    static constexpr unsigned long long PC_TIME_OFFSET = 4;
    static constexpr unsigned long long RECORD_OFFSET = 12;

    unsigned char subscriptionId;
    unsigned char reserved;
    unsigned char processorId[2];
    unsigned char pcTime[8];
    Record record;

    unsigned short getProcessorId() const { return GetLE16(processorId); }
    void setProcessorId(unsigned short value) { PutLE16(processorId, value); }

    long long getPcTicks() const { return static_cast<long long>(GetLE64(pcTime)); }
    void setPcTicks(long long value) { PutLE64(pcTime, static_cast<unsigned long long>(value)); }
};

static_assert(sizeof(VlfHeader) == VlfHeader::HEADER_SIZE && alignof(VlfHeader) == 1, "the header is packed");
static_assert(offsetof(VlfHeader, subscriptionId) == VlfHeader::SUBSCRIPTION_ID_OFFSET &&
                  offsetof(VlfHeader, processorId) == VlfHeader::PROCESSOR_ID_OFFSET &&
                  offsetof(VlfHeader, pcTime) == VlfHeader::PC_TIME_OFFSET &&
                  offsetof(VlfHeader, record) == VlfHeader::RECORD_OFFSET,
              "the fields lie at their offsets");

class VlfFileImpl : public Private::RecordFileImpl
{
public:
    // The packet buffer: the header's first 12 bytes, then the response form
    // (a zero byte, the u16 span - 12, the log record).
    static constexpr unsigned long long PACKET_HEAD_SIZE = VlfHeader::RECORD_OFFSET;
    static constexpr unsigned long long PACKET_RESPONSE_OFFSET = PACKET_HEAD_SIZE;
    static constexpr unsigned long long PACKET_LENGTH_OFFSET = PACKET_RESPONSE_OFFSET + 1;
    static constexpr unsigned long long PACKET_RECORD_OFFSET = PACKET_LENGTH_OFFSET + 2;
    // The largest span read for one packet: the largest record and the
    // 12 header bytes before it.
    static constexpr unsigned long long MAX_PACKET_SPAN = MAX_RECORD_LENGTH + PACKET_HEAD_SIZE;

    // Read access opens an existing file; any other access deletes the file
    // and starts an empty one. A file opened for reading refuses appends.
    static Rc::Pointer<FileImpl> open(System::Path const& path, System::Io::FileAccessMode const& access,
                                      Progress progress);
    // Reads (and appends to) a byte stream the caller opened.
    static Rc::Pointer<FileImpl> attach(Rc::Pointer<Stream> const& stream, Progress progress);

    Rc::Pointer<ItemImpl> getItem(unsigned long long index) override;
    Rc::Pointer<PacketImpl> getPacket(unsigned long long index) override;

    using FileImpl::appendPacket;
    void appendPacket(Record const* record, unsigned char const* payload, System::Time::DateTime const& pcTime,
                      unsigned char subscriptionId, unsigned short processorId) override;

    VlfFileImpl();
    ~VlfFileImpl() override;

private:
    // Every good record is indexed.
    void scanRecord(unsigned char const* bytes, unsigned long long size, unsigned long long position) override;
};

} // namespace Diag::Log
