/*
 * Reads and builds subsystem-dispatch packets in one shared byte layout. A view settles its
 * validity when it is constructed and again in Validate, by adding a length check per command code
 * to the base class's verdict. The getters test that verdict first and then index the header bytes
 * without further bounds checks. BuildCmd is static and needs no view: it allocates a packet and
 * hands it to a new buffer.
 */
#include "Shared/DiagSubsystemCmd.h"

#include <cstring>

#include "Shared/ByteOrder.h"

namespace {

constexpr u32 kIDOffset = 1;
constexpr u32 kCommandOffset = 2;
constexpr u32 kStatusOffset = 4;
constexpr u32 kFirstFieldOffset = 8;
constexpr u32 kSecondFieldOffset = 10;

} // namespace

sDiagSubsystemCmd::sDiagSubsystemCmd(sSharedBuffer* buffer) : sDiagBuffer(buffer)
{
    // The flag is tested first because IsSubsystemPacket reads byte 0 without checking the size.
    if (mValid && !IsSubsystemPacket())
        mValid = false;
}

sDiagSubsystemCmd::~sDiagSubsystemCmd() = default;

bool sDiagSubsystemCmd::IsSubsystemPacket() const
{
    switch (Bytes()[0]) {
    case DIAG_SUBSYS_CMD_F:
        return Size() >= kSubsysHeaderLength;
    case DIAG_SUBSYS_CMD_VER_2_F:
        // Direction decides the minimum: an 8-byte 0x80 packet passes towards the target but fails
        // from it. GetData relies on this when it reads the status at offset 4.
        return Size() >= (mBuffer->protocolType == kProtocolFromTarget ? kSubsysV2RspHeaderLength
                                                                       : kSubsysHeaderLength);
    default:
        return false;
    }
}

bool sDiagSubsystemCmd::IsV2Response() const
{
    return Bytes()[0] == DIAG_SUBSYS_CMD_VER_2_F && mBuffer->protocolType == kProtocolFromTarget;
}

bool sDiagSubsystemCmd::Validate()
{
    mValid = sDiagBuffer::Validate() && IsSubsystemPacket();
    return mValid;
}

const u8* sDiagSubsystemCmd::GetHeader() const
{
    return IsValid() ? Bytes() : nullptr;
}

const u8* sDiagSubsystemCmd::GetRspHeader() const
{
    if (!IsValid() || mBuffer->protocolType != kProtocolFromTarget)
        return nullptr;
    return Bytes() + kStatusOffset;
}

bool sDiagSubsystemCmd::GetSubsystemID(eDiagSubsysID& id) const
{
    if (!IsValid()) {
        id = DIAG_SUBSYS_NONE;
        return false;
    }
    id = static_cast<eDiagSubsysID>(Bytes()[kIDOffset]);
    return true;
}

bool sDiagSubsystemCmd::GetSubsystemCmd(unsigned int& command) const
{
    if (!IsValid())
        return false;
    command = GetLE16(Bytes() + kCommandOffset);
    return true;
}

bool sDiagSubsystemCmd::GetSubsystemDispatch(eDiagSubsysID& id, unsigned int& command) const
{
    // When the id fails, the command getter is not run.
    return GetSubsystemID(id) && GetSubsystemCmd(command);
}

const u8* sDiagSubsystemCmd::GetData(unsigned int& length) const
{
    if (!IsValid())
        return nullptr;
    u32 header = kSubsysHeaderLength;
    if (IsV2Response()) {
        if (GetLE32(Bytes() + kStatusOffset) != 0)
            return nullptr;
        header = kSubsysV2RspHeaderLength;
    }
    // Also keeps the unsigned subtraction below from wrapping. A 12-byte second-version response
    // gives null, a 13-byte one gives length 1.
    if (Size() <= header)
        return nullptr;
    length = Size() - header;
    return Bytes() + header;
}

bool sDiagSubsystemCmd::IsCommand(eDiagSubsysID id, u32 command, u32 minLength, u32 maxLength) const
{
    // Both length limits are inclusive. A command above 0xFFFF never matches, since the packet
    // holds only 16 bits of it.
    return IsValid() && Size() >= minLength && Size() <= maxLength && Bytes()[kIDOffset] == id &&
           GetLE16(Bytes() + kCommandOffset) == command;
}

sSharedBuffer* sDiagSubsystemCmd::BuildCmd(unsigned int subsysID, unsigned int subsysCmd, bool request,
                                           const u8* data, unsigned int length, bool secondVersion, bool final)
{
    // Header and data cap.
    bool v2Response = secondVersion && !request;
    u32 header = v2Response ? kSubsysV2RspHeaderLength : kSubsysHeaderLength;
    u32 cap = v2Response ? kMaxSubsysV2RspData : kMaxSubsysData;
    // Longer data is cut without notice: 9000 bytes for a second-version response become 8196.
    u32 n = data == nullptr ? 0 : (length < cap ? length : cap);

    // Command, subsystem and subsystem command.
    u8* bytes = new u8[header + n];
    bytes[0] = secondVersion ? DIAG_SUBSYS_CMD_VER_2_F : DIAG_SUBSYS_CMD_F;
    // Only the low byte of the id is kept, so DIAG_SUBSYS_NONE would be written as 0xFF.
    bytes[kIDOffset] = static_cast<u8>(subsysID);
    PutLE16(bytes + kCommandOffset, static_cast<u16>(subsysCmd));

    // The response header of the second version.
    if (v2Response) {
        PutLE32(bytes + kStatusOffset, 0);
        PutLE16(bytes + kFirstFieldOffset, final ? 1 : 0);
        PutLE16(bytes + kSecondFieldOffset, final ? 1 : 0);
    }

    // Data.
    if (n != 0)
        memcpy(bytes + header, data, n);
    // The buffer takes ownership of bytes. At most 8208 bytes long, the packet stays below
    // kMaxItemLength, so the buffer is not left empty.
    return new sSharedBuffer(header + n, bytes, request ? kProtocolToTarget : kProtocolFromTarget);
}
