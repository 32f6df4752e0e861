// sDiagLog: the view of a DIAG log packet (command 0x10), and sDiagOTALog,
// which narrows it to over-the-air signalling logs.
//
//   offset  size      field
//   0       1         command code 0x10
//   1       1         0 when built here (not checked)
//   2       2         L1 = bytes from offset 4 to the end
//   4       2         L2, equal to L1
//   6       2         log code
//   8       8         DIAG time stamp (48 bits of 1.25 ms, 16-bit fraction)
//   16      L1 - 12   log data
//
// A 4-byte packet with L1 = 0 is an empty log: no code, time or data.
#pragma once

#include <vector>

#include "Shared/DiagBuffer.h"

// The log code of WCDMA RRC signalling messages. Their log data:
//
//   offset  size  field
//   0       1     channel type (4 broadcast, 5 forward access; 254 and 255
//                 mark a block reassembled from segments of 4 and 5)
//   1       1     identifier byte
//   2       2     message length m
//   4       m     the message, a PER bit string
constexpr u32 kLogCodeWCDMARRC = 0x412F;
constexpr u32 kWCDMAMessageOffset = 4;
constexpr u32 kWCDMAChannelBCH = 4;
constexpr u32 kWCDMAChannelFACH = 5;
constexpr u32 kWCDMAChannelReassembledBCH = 254;
constexpr u32 kWCDMAChannelReassembledFACH = 255;

// The header in front of the log data.
constexpr u32 kLogHeaderLength = 16;
// The most data bytes BuildLog copies.
constexpr u32 kMaxLogData = 8192;

class sDiagLog : public sDiagBuffer
{
public:
    explicit sDiagLog(sSharedBuffer* buffer);
    ~sDiagLog() override;

    // Keeps the flag only when it was set and the log-packet rule holds.
    bool Validate() override;

    // The packet bytes.
    const u8* GetLog() const;
    // The u16 at offset 6, or 0xFFFFFFFF.
    unsigned int GetLogCode() const;
    // The data from offset 16 and its length L1 - 12; null and 0 when there is none.
    const u8* GetLogData(unsigned int& length) const;
    // The time stamp at offset 8, or 0.
    u64 GetTimestamp() const;

    // A new log packet of protocol type 3 with at most kMaxLogData bytes of
    // data (none when data is null); only the low 16 bits of logCode are
    // kept. The caller owns it; it is never null.
    static sSharedBuffer* BuildLog(unsigned int logCode, u64 time, const u8* data, unsigned int length);

protected:
    // A valid view of at least the full header.
    bool HasHeader() const { return IsValid() && Size() >= kLogHeaderLength; }

private:
    bool IsLogPacket() const;
};

// Over-the-air logs of seven radio technologies. Only the log codes of the
// table in DiagLog.cpp are valid, each checked by its technology's
// validator. GetOTAType describes the message's over-the-air type as a short
// list of numbers; every rule reads only bytes inside the log data, and one
// that needs a byte beyond it gives an empty list.
class sDiagOTALog : public sDiagLog
{
public:
    explicit sDiagOTALog(sSharedBuffer* buffer);
    ~sDiagOTALog() override;

    bool Validate() override;

    // Checks of the log data (null, or length 0, fails each of them).
    virtual bool ValidateCDMA(unsigned int code, const unsigned char* data, unsigned int length) const;
    virtual bool ValidateCDMA1xEV(unsigned int code, const unsigned char* data, unsigned int length) const;
    virtual bool ValidateGSM(unsigned int code, const unsigned char* data, unsigned int length) const;
    virtual bool ValidateUMTS(unsigned int code, const unsigned char* data, unsigned int length) const;
    virtual bool ValidateWCDMA(unsigned int code, const unsigned char* data, unsigned int length) const;
    virtual bool ValidateUMB(unsigned int code, const unsigned char* data, unsigned int length) const;
    virtual bool ValidateWLAN(unsigned int code, const unsigned char* data, unsigned int length) const;

    // Empty when not valid, without log data, or for a code with no technology.
    std::vector<u32> GetOTAType() const;

    // Each is empty unless the view is valid and the code is of its technology.
    std::vector<u32> GetOTATypeCDMA(unsigned int code, const unsigned char* data, unsigned int length) const;
    std::vector<u32> GetOTATypeCDMA1xEV(unsigned int code, const unsigned char* data, unsigned int length) const;
    std::vector<u32> GetOTATypeGSM(unsigned int code, const unsigned char* data, unsigned int length) const;
    std::vector<u32> GetOTATypeUMTS(unsigned int code, const unsigned char* data, unsigned int length) const;
    std::vector<u32> GetOTATypeWCDMA(unsigned int code, const unsigned char* data, unsigned int length) const;
    std::vector<u32> GetOTATypeUMB(unsigned int code, const unsigned char* data, unsigned int length) const;
    std::vector<u32> GetOTATypeWLAN(unsigned int code, const unsigned char* data, unsigned int length) const;
};
