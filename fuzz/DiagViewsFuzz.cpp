// Every DIAG message view over arbitrary bytes: log packets and their
// over-the-air validators, subsystem commands, the debug-buffer views, the
// log masks and the log configuration. Each pointer a getter hands out,
// with the length it gives, must lie inside the packet.
//
// Input: one byte choosing the protocol type (3, 4, or the byte itself),
// then the packet.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "FuzzSupport.h"
#include "QuietLog.h"
#include "Shared/DiagDebugBuffer.h"
#include "Shared/DiagLog.h"
#include "Shared/DiagLogMask.h"
#include "Shared/DiagSubsystemCmd.h"

namespace {

// Holds one reference on the buffer from construction to destruction, while the views built on it
// come and go. Pass it by reference: a copy would share mBuffer and release the same reference a
// second time.
class Packet
{
public:
    Packet(const std::vector<std::uint8_t>& bytes, u32 protocol)
        : mBuffer(new sSharedBuffer(bytes.data(), static_cast<u32>(bytes.size()), protocol))
    {
        mBuffer->AddRef(); // the views' references come on top of this one
    }
    ~Packet() { mBuffer->Release(); }

    sSharedBuffer* get() const { return mBuffer; }

    // [p, p + n) inside the packet (nothing to check for a null pointer).
    void CheckInside(const u8* p, unsigned long long n) const
    {
        if (p == nullptr)
            return;
        const u8* begin = mBuffer->data;
        // A packet without data has no inside, so a getter must answer null for it; any other
        // pointer fails here.
        FUZZ_CHECK(begin != nullptr);
        // A pointer to one past the last byte passes, since a view of zero bytes may start there.
        // This test comes before the next one because a pointer beyond the end would make that
        // subtraction negative and, once cast, huge.
        FUZZ_CHECK(p >= begin && p <= begin + mBuffer->length);
        // Compares n with the bytes left instead of forming p + n, which a huge n could overflow.
        // In a 10-byte packet with p at offset 8, n = 2 passes and n = 3 fails.
        FUZZ_CHECK(n <= static_cast<unsigned long long>(begin + mBuffer->length - p));
    }

private:
    sSharedBuffer* mBuffer;
};

unsigned long long MaskBytes(unsigned int bits)
{
    // Rounds up to whole bytes: 9 bits take 2 bytes, 0 bits take none. Widening comes first
    // because 0xFFFFFFFF + 7 would wrap to 6 in 32 bits and give 0 bytes.
    return (static_cast<unsigned long long>(bits) + 7) / 8;
}

void Codes(const std::set<unsigned int>& codes, unsigned int bits)
{
    // Each code stands for a set bit of the mask, so distinct codes can't outnumber its bits.
    // Unset bits yield no code, which is why this is an upper bound and not an equality.
    FUZZ_CHECK(codes.size() <= bits);
}

void Logs(const Packet& packet)
{
    sDiagLog log(packet.get());
    // The outcome gates nothing: the getters below also run on packets that validation turns down,
    // so they have to do their own bounds checks.
    log.Validate();
    // With a length of 0 only the start of the record is checked, not its extent.
    packet.CheckInside(log.GetLog(), 0);
    unsigned int length = 0;
    packet.CheckInside(log.GetLogData(length), length);
    (void)log.GetLogCode();
    (void)log.GetTimestamp();

    sDiagOTALog ota(packet.get());
    ota.Validate();
    (void)ota.GetOTAType();
    unsigned int dataLength = 0;
    const u8* data = ota.GetLogData(dataLength);
    packet.CheckInside(data, dataLength);
    // Read once and handed to all seven validators and all seven type rules, whatever technology
    // the code belongs to. Their results are dropped; these calls only have to run cleanly.
    unsigned int code = ota.GetLogCode();
    // The validators and type rules also over the data of any code.
    ota.ValidateCDMA(code, data, dataLength);
    ota.ValidateCDMA1xEV(code, data, dataLength);
    ota.ValidateGSM(code, data, dataLength);
    ota.ValidateUMTS(code, data, dataLength);
    ota.ValidateWCDMA(code, data, dataLength);
    ota.ValidateUMB(code, data, dataLength);
    ota.ValidateWLAN(code, data, dataLength);
    ota.GetOTATypeCDMA(code, data, dataLength);
    ota.GetOTATypeCDMA1xEV(code, data, dataLength);
    ota.GetOTATypeGSM(code, data, dataLength);
    ota.GetOTATypeUMTS(code, data, dataLength);
    ota.GetOTATypeWCDMA(code, data, dataLength);
    ota.GetOTATypeUMB(code, data, dataLength);
    ota.GetOTATypeWLAN(code, data, dataLength);
}

void Subsystem(const Packet& packet)
{
    sDiagBuffer diag(packet.get());
    diag.IsErrorResponse();

    sDiagSubsystemCmd cmd(packet.get());
    cmd.Validate();
    // A header pointer must have the full kSubsysHeaderLength bytes behind it, so a shorter packet
    // has to give null.
    packet.CheckInside(cmd.GetHeader(), kSubsysHeaderLength);
    packet.CheckInside(cmd.GetRspHeader(), 0);
    eDiagSubsysID id;
    unsigned int command = 0;
    cmd.GetSubsystemID(id);
    cmd.GetSubsystemCmd(command);
    cmd.GetSubsystemDispatch(id, command);
    unsigned int length = 0;
    packet.CheckInside(cmd.GetData(length), length);
}

// Lays request and response views over the same bytes, whichever direction the protocol type
// gives.
void DebugBuffer(const Packet& packet)
{
    sDiagDbgSSGetInfoRsp info(packet.get());
    info.Validate();
    info.GetStatus();
    std::vector<unsigned long long> stamps;
    info.GetTimestamps(stamps);
    FUZZ_CHECK(stamps.size() <= 255);

    sDiagDbgSSGetRangeReq rangeReq(packet.get());
    rangeReq.Validate();
    sDiagDbgSSGetRangeRsp rangeRsp(packet.get());
    rangeRsp.Validate();
    packet.CheckInside(rangeRsp.GetResponse(), 0);
    rangeRsp.GetStatus();
    unsigned int range = 0;
    rangeRsp.GetRange(range);

    sDiagDbgSSGetItemReq itemReq(packet.get());
    itemReq.Validate();
    sDiagDbgSSGetItemRsp itemRsp(packet.get());
    itemRsp.Validate();
    itemRsp.IsMessage();
    itemRsp.IsLog();
    itemRsp.IsEvent();
    itemRsp.GetStatus();
    std::unique_ptr<sSharedBuffer> item(itemRsp.GetItem());
    // An item is carried inside its response, so it must be strictly shorter: from a 20-byte
    // packet, 19 bytes pass and 20 fail. Null means no item and is accepted.
    if (item != nullptr)
        FUZZ_CHECK(item->length < packet.get()->length);

    sDiagDbgSSClearReq clearReq(packet.get());
    clearReq.Validate();
    sDiagDbgSSClearRsp clearRsp(packet.get());
    clearRsp.Validate();
    clearRsp.GetStatus();
}

void LogMasks(const Packet& packet)
{
    sDiagLogMaskExReq maskReq(packet.get());
    maskReq.Validate();
    maskReq.DoesContainLogMask();
    maskReq.GetRequestedBits();
    packet.CheckInside(maskReq.GetRequest(), 0);
    unsigned int bits = 0;
    packet.CheckInside(maskReq.GetLogMask(bits), MaskBytes(bits));
    std::set<unsigned int> codes;
    if (maskReq.GetRequestedLogCodes(bits, codes))
        Codes(codes, bits);

    sDiagLogMaskExRsp maskRsp(packet.get());
    maskRsp.Validate();
    maskRsp.DoesContainLogMask();
    maskRsp.GetSupportedBits();
    bits = 0;
    packet.CheckInside(maskRsp.GetLogMask(bits), MaskBytes(bits));
    // Emptied so that codes left by the request view can't count against this view's bits.
    codes.clear();
    if (maskRsp.GetValidLogCodes(bits, codes))
        Codes(codes, bits);

    eLogEquipID equipment;
    sDiagLogConfigReq configReq(packet.get());
    configReq.Validate();
    configReq.GetEquipIDForReq(equipment);
    packet.CheckInside(configReq.GetRequest(), 0);
    configReq.GetRequestedOp();
    bits = 0;
    packet.CheckInside(configReq.GetLogMask(bits, equipment), MaskBytes(bits));
    codes.clear();
    if (configReq.GetRequestedLogCodes(bits, equipment, codes))
        Codes(codes, bits);

    sDiagLogConfigRsp configRsp(packet.get());
    configRsp.Validate();
    configRsp.DoesContainBits();
    configRsp.DoesContainLogMask();
    packet.CheckInside(configRsp.GetResponse(), 0);
    std::map<eLogEquipID, unsigned int> supported = configRsp.GetSupportedBits();
    // The map has one entry per equipment ID, and IDs from 0 to LOG_EQUIP_ID_LAST make one more
    // than that last value.
    FUZZ_CHECK(supported.size() <= LOG_EQUIP_ID_LAST + 1);
    bits = 0;
    packet.CheckInside(configRsp.GetLogMask(bits, equipment), MaskBytes(bits));
    codes.clear();
    if (configRsp.GetValidLogCodes(bits, equipment, codes))
        Codes(codes, bits);
    configRsp.GetRequestedOp();
    configRsp.GetStatus();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::QuietLog();
    fuzz::Input in(data, size);
    std::uint8_t selector = in.byte();
    // Selectors 0x00 to 0x7F give kProtocolFromTarget, 0x80 to 0xEF kProtocolToTarget, and 0xF0 to
    // 0xFF stand for themselves. Empty input reads as selector 0, hence an empty packet from the
    // target.
    u32 protocol = selector < 0x80 ? kProtocolFromTarget : selector < 0xF0 ? kProtocolToTarget : selector;
    Packet packet(in.rest(), protocol);
    // All four groups run on every packet with no dispatch on its content, so each view also meets
    // messages of other kinds.
    Logs(packet);
    Subsystem(packet);
    DebugBuffer(packet);
    LogMasks(packet);
    return 0;
}
