// The WCDMA block accumulator fed a sequence of log packets, through
// ProcessItem and through each segment handler directly. Every packet it
// hands back must be a 0x412F log packet whose record is consistent.
//
// Input: records of one control byte, a u16 length and that many bytes.
// Control bit 0 set: the bytes are a whole packet; clear: they are the log
// data of a 0x412F packet built here. Bits 4-7: 1-10 call that segment
// handler, anything else ProcessItem.
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "QuietLog.h"
#include "Shared/ByteOrder.h"
#include "Shared/DiagLog.h"
#include "Shared/WCDMARRCAccumulator.h"

namespace {

constexpr u64 kTime = 0x0011223344556677ULL;

void CheckOutput(sSharedBuffer* packet)
{
    FUZZ_CHECK(packet != nullptr);
    FUZZ_CHECK(packet->protocolType == kProtocolFromTarget);
    sDiagLog log(packet); // the only reference: frees the packet
    FUZZ_CHECK(log.IsValid());
    FUZZ_CHECK(log.GetLogCode() == kLogCodeWCDMARRC);
    FUZZ_CHECK(log.GetTimestamp() == kTime);
    unsigned int length = 0;
    const u8* data = log.GetLogData(length);
    FUZZ_CHECK(data != nullptr && length >= 5);
    FUZZ_CHECK(data[0] == kWCDMAChannelReassembledBCH || data[0] == kWCDMAChannelReassembledFACH);
    FUZZ_CHECK(GetLE16(data + 2) == length - kWCDMAMessageOffset);
}

cWCDMARRCAccumulator::tPackets Feed(cWCDMARRCAccumulator& accumulator, unsigned handler, sSharedBuffer* item)
{
    switch (handler) {
    case 1: return accumulator.ProcessSIM1(item, kTime);
    case 2: return accumulator.ProcessSIM2(item, kTime);
    case 3: return accumulator.ProcessSIM3(item, kTime);
    case 4: return accumulator.ProcessSIM4(item, kTime);
    case 5: return accumulator.ProcessSIM5(item, kTime);
    case 6: return accumulator.ProcessSIM6(item, kTime);
    case 7: return accumulator.ProcessSIM7(item, kTime);
    case 8: return accumulator.ProcessSIM8(item, kTime);
    case 9: return accumulator.ProcessSIM9(item, kTime);
    case 10: return accumulator.ProcessSIM10(item, kTime);
    default: return accumulator.ProcessItem(item, kTime);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::QuietLog();
    fuzz::Input in(data, size);
    auto accumulator = std::make_unique<cWCDMARRCAccumulator>();
    while (!in.empty()) {
        std::uint8_t control = in.byte();
        std::vector<std::uint8_t> bytes = in.bytes(in.u16());
        std::unique_ptr<sSharedBuffer> item;
        if ((control & 1) != 0)
            item.reset(new sSharedBuffer(bytes.data(), static_cast<u32>(bytes.size()), kProtocolFromTarget));
        else
            item.reset(sDiagLog::BuildLog(kLogCodeWCDMARRC, kTime, bytes.empty() ? nullptr : bytes.data(),
                                          static_cast<unsigned int>(bytes.size())));
        for (std::unique_ptr<sSharedBuffer>& packet : Feed(*accumulator, control >> 4, item.get()))
            CheckOutput(packet.release());
    }
    return 0;
}
