// Builds WCDMA RRC system-information messages of the broadcast channel
// (BCCH-BCH) and the forward-access channel (BCCH-FACH) for tests, packed
// most-significant-bit first (unaligned PER) with cBitPacker, and wraps them
// in 0x412F log packets as the modem logs them.
//
// Every count, index and length is given as the field value on the wire
// (one less than what it counts), so tests read like the message layout.
#pragma once

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "Shared/BitPacker.h"
#include "Shared/ByteOrder.h"
#include "Shared/DiagLog.h"
#include "Support/Bytes.h"

// Payload bits in wire order.
typedef std::vector<bool> Bits;

// count bits of a fixed pseudo-random pattern.
inline Bits PatternBits(u32 count, u32 seed)
{
    std::mt19937 random(seed);
    Bits bits(count);
    for (u32 i = 0; i < count; ++i)
        bits[i] = (random() & 1) != 0;
    return bits;
}

inline Bits Join(const std::vector<Bits>& parts)
{
    Bits out;
    for (const Bits& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The bytes of bits, most-significant-bit first, zero-padded.
inline Bytes PackBits(const Bits& bits)
{
    Bytes out((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            out[i / 8] |= static_cast<u8>(0x80 >> (i % 8));
    return out;
}

class RRCMessage
{
public:
    static constexpr u32 kFixedBits = 222;
    static constexpr u32 kCompleteBits = 226;

    // BCCH-BCH: an 11-bit SFN prime, then the 4-bit segment type.
    static RRCMessage BCH(u32 segmentType, u32 sfnPrime = 0x2A5)
    {
        return RRCMessage(kWCDMAChannelBCH).Field(11, sfnPrime).Field(4, segmentType);
    }

    // BCCH-FACH: the 2-bit message type (0: system information), then the
    // 4-bit segment type.
    static RRCMessage FACH(u32 segmentType, u32 messageType = 0)
    {
        return RRCMessage(kWCDMAChannelFACH).Field(2, messageType).Field(4, segmentType);
    }

    static RRCMessage On(u8 channel, u32 segmentType)
    {
        return channel == kWCDMAChannelBCH ? BCH(segmentType) : FACH(segmentType);
    }

    RRCMessage& Field(u32 width, u32 value)
    {
        mFields.push_back({width, value});
        return *this;
    }

    RRCMessage& Payload(const Bits& bits)
    {
        for (bool bit : bits)
            Field(1, bit ? 1 : 0);
        return *this;
    }

    // First segment (type 1): SIB type, segment count, 222 payload bits.
    RRCMessage& First(u32 sib, u32 countField, const Bits& fixed)
    {
        return Field(5, sib).Field(4, countField).Payload(fixed);
    }

    // Subsequent or last segment (types 2 and 10): SIB type, segment index,
    // 222 payload bits.
    RRCMessage& Subsequent(u32 sib, u32 indexField, const Bits& fixed)
    {
        return Field(5, sib).Field(4, indexField).Payload(fixed);
    }

    // Short last segment: SIB type, segment index, data length, payload. The
    // length field is the payload's length - 1 in 8 bits.
    RRCMessage& ShortLast(u32 sib, u32 indexField, const Bits& payload)
    {
        return Field(5, sib).Field(4, indexField).Field(8, LengthField(payload)).Payload(payload);
    }

    // Short first segment: SIB type, segment count, data length, payload.
    RRCMessage& ShortFirst(u32 sib, u32 countField, const Bits& payload)
    {
        return Field(5, sib).Field(4, countField).Field(8, LengthField(payload)).Payload(payload);
    }

    // Complete-block list: list count, then SIB type, data length, payload.
    RRCMessage& List(const std::vector<std::pair<u32, Bits>>& entries)
    {
        Field(4, static_cast<u32>(entries.size() - 1));
        for (const auto& [sib, payload] : entries)
            Field(5, sib).Field(8, LengthField(payload)).Payload(payload);
        return *this;
    }

    // Complete block (type 9): SIB type, 226 payload bits.
    RRCMessage& Complete(u32 sib, const Bits& payload) { return Field(5, sib).Payload(payload); }

    // The fields packed in order, padded to whole bytes; empty when they do
    // not fit in 512 bytes.
    Bytes Message() const
    {
        Bytes bytes(512, 0);
        cBitPacker packer(bytes.data(), 8 * 512);
        packer.mLsbFirst = false;
        for (const auto& [width, value] : mFields)
            if (packer.Set(width, value) != 0)
                return {};
        bytes.resize((packer.mBitsUsed + 7) / 8);
        return bytes;
    }

    u8 Channel() const { return mChannel; }

private:
    explicit RRCMessage(u8 channel) : mChannel(channel) {}

    static u32 LengthField(const Bits& payload) { return static_cast<u8>(payload.size() - 1); }

    u8 mChannel;
    std::vector<std::pair<u32, u32>> mFields;
};

// The log data of a 0x412F packet: channel type, identifier, u16 message
// length (as given), message.
inline Bytes WCDMALogData(u8 channel, u8 id, const Bytes& message, u32 lengthField)
{
    Bytes data = {channel, id, 0, 0};
    PutLE16(data.data() + 2, static_cast<u16>(lengthField));
    for (u8 byte : message)
        data.push_back(byte);
    return data;
}

// A logged 0x412F packet carrying message, stamped with time.
inline std::unique_ptr<sSharedBuffer> WCDMAItem(u8 channel, u8 id, const Bytes& message, u64 time)
{
    Bytes data = WCDMALogData(channel, id, message, static_cast<u32>(message.size()));
    return std::unique_ptr<sSharedBuffer>(
        sDiagLog::BuildLog(kLogCodeWCDMARRC, time, data.data(), static_cast<u32>(data.size())));
}

// The record the reassembly hands back for a block: channel mark, identifier,
// u16 length - 4, SIB type, payload bytes.
inline Bytes SIBRecord(u8 mark, u8 id, u8 sib, const Bits& payload)
{
    Bytes packed = PackBits(payload);
    Bytes record = {mark, id, 0, 0, sib};
    PutLE16(record.data() + 2, static_cast<u16>(1 + packed.size()));
    for (u8 byte : packed)
        record.push_back(byte);
    return record;
}
