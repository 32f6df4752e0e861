// sDiagSubsystemCmd: the view of a subsystem-dispatch packet, a DIAG command
// addressed to one subsystem of the target.
//
//   offset  size  field
//   0       1     command code 0x4B, or 0x80 for the second version
//   1       1     subsystem id
//   2       2     subsystem command
//   4       ...   data (0x4B both ways; 0x80 towards the target)
//
// A second-version response (0x80 from the target, protocol type 3) has a
// 12-byte header before its data:
//
//   4       4     status, 0 = success
//   8       2     first response field (1 or 0 when built here)
//   10      2     second response field, equal to the first
//   12      ...   data
#pragma once

#include "Shared/DiagBuffer.h"

// Subsystem ids (byte 1 of a subsystem-dispatch packet).
enum eDiagSubsysID : u32
{
    DIAG_SUBSYS_DEBUG_BUFFER = 37,
    // What the getters answer when there is no id to give.
    DIAG_SUBSYS_NONE = 0xFFFFFFFF,
};

// Headers in front of the data.
constexpr u32 kSubsysHeaderLength = 4;
constexpr u32 kSubsysV2RspHeaderLength = 12;
// The most data bytes BuildCmd copies behind each header: both packets
// stay at 8208 bytes.
constexpr u32 kMaxSubsysData = 8204;
constexpr u32 kMaxSubsysV2RspData = 8196;

class sDiagSubsystemCmd : public sDiagBuffer
{
public:
    explicit sDiagSubsystemCmd(sSharedBuffer* buffer);
    ~sDiagSubsystemCmd() override;

    // Keeps the flag only when it was set and the packet is a 0x4B packet of
    // at least 4 bytes or a 0x80 packet of at least 12 bytes (from the
    // target) or 4 bytes (towards it).
    bool Validate() override;

    // The packet bytes.
    const u8* GetHeader() const;
    // Offset 4 of a packet from the target, else null.
    const u8* GetRspHeader() const;

    // Byte 1 and the u16 at 2. On failure the id is DIAG_SUBSYS_NONE and the
    // command is left as it was.
    bool GetSubsystemID(eDiagSubsysID& id) const;
    bool GetSubsystemCmd(unsigned int& command) const;
    bool GetSubsystemDispatch(eDiagSubsysID& id, unsigned int& command) const;

    // The data behind the header: from offset 4, or from offset 12 of a
    // second-version response whose status is 0. Null, with length
    // untouched, when there is none.
    const u8* GetData(unsigned int& length) const;

    // A new subsystem-dispatch packet (protocol type 4 for a request, else
    // 3), 0x80 when secondVersion is set. A second-version response gets the
    // 12-byte header with status 0 and both response fields 1 when final is
    // set, else 0. Null data counts as none. The caller owns it.
    static sSharedBuffer* BuildCmd(unsigned int subsysID, unsigned int subsysCmd, bool request, const u8* data,
                                   unsigned int length, bool secondVersion, bool final);

protected:
    // A valid view addressed to id and command whose length is within
    // minLength..maxLength.
    bool IsCommand(eDiagSubsysID id, u32 command, u32 minLength, u32 maxLength) const;

private:
    bool IsSubsystemPacket() const;
    bool IsV2Response() const;
};
