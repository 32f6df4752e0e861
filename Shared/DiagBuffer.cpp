/*
 * Manages the buffer reference behind a message view and applies the first DIAG-level checks.
 * Constructors and assignment take a reference only on a buffer that passes IsUsable, and the
 * destructor gives it back, so a non-null mBuffer stands for one reference held. sDiagBuffer then
 * narrows the flag by protocol type, and its methods test that flag before they touch the buffer.
 */
#include "Shared/DiagBuffer.h"

#include <cstring>

namespace {

struct tm ZeroTime()
{
    struct tm t;
    memset(&t, 0, sizeof t);
    return t;
}

struct tm NowUtc()
{
    struct tm t = ZeroTime();
    time_t now = time(nullptr);
    if (gmtime_r(&now, &t) == nullptr)
        t = ZeroTime();
    return t;
}

} // namespace

sProtocolBuffer::sProtocolBuffer() : mBuffer(nullptr), mCreationTime(ZeroTime()), mValid(false) {}

sProtocolBuffer::sProtocolBuffer(sSharedBuffer* buffer)
    : mBuffer(nullptr), mCreationTime(NowUtc()), mValid(false)
{
    if (IsUsable(buffer)) {
        buffer->AddRef();
        mBuffer = buffer;
        mValid = true;
    }
}

sProtocolBuffer::sProtocolBuffer(const sProtocolBuffer& other)
    : mBuffer(nullptr), mCreationTime(other.mCreationTime), mValid(false)
{
    if (IsUsable(other.mBuffer)) {
        other.mBuffer->AddRef();
        mBuffer = other.mBuffer;
        mValid = other.mValid;
    }
}

sProtocolBuffer& sProtocolBuffer::operator=(const sProtocolBuffer& other)
{
    // Compared before mBuffer is overwritten, because both the Release and the AddRef below depend
    // on it. Self-assignment thus leaves the reference count alone; releasing first could free the
    // buffer that is about to be kept.
    bool same = mBuffer == other.mBuffer;
    if (!same && IsUsable(mBuffer))
        mBuffer->Release();

    mCreationTime = other.mCreationTime;
    if (IsUsable(other.mBuffer)) {
        // The same buffer already carries our reference.
        if (!same)
            other.mBuffer->AddRef();
        mBuffer = other.mBuffer;
        mValid = other.mValid;
    } else {
        mBuffer = nullptr;
        mValid = false;
    }
    return *this;
}

sProtocolBuffer::~sProtocolBuffer()
{
    if (IsUsable(mBuffer))
        mBuffer->Release();
    mBuffer = nullptr;
    mValid = false;
}

bool sProtocolBuffer::IsValid() const
{
    return mValid;
}

bool sProtocolBuffer::Validate()
{
    mValid = IsUsable(mBuffer);
    return mValid;
}

sDiagBuffer::sDiagBuffer() = default;

sDiagBuffer::sDiagBuffer(sSharedBuffer* buffer) : sProtocolBuffer(buffer)
{
    if (mValid && !IsDiagProtocol(mBuffer->protocolType))
        mValid = false;
}

sDiagBuffer::~sDiagBuffer() = default;

bool sDiagBuffer::IsValid() const
{
    return mValid;
}

bool sDiagBuffer::Validate()
{
    // IsValid comes first because mBuffer may be null when the flag is clear.
    mValid = IsValid() && IsDiagProtocol(mBuffer->protocolType);
    return mValid;
}

bool sDiagBuffer::IsErrorResponse() const
{
    if (!IsValid())
        return false;
    switch (Bytes()[0]) {
    case DIAG_BAD_CMD_F:
    case DIAG_BAD_PARM_F:
    case DIAG_BAD_LEN_F:
    case DIAG_BAD_DEV_F:
    case DIAG_BAD_VOC_F:
    case DIAG_BAD_MODE_F:
    case DIAG_BAD_SPC_MODE_F:
    case DIAG_BAD_SEC_MODE_F:
        return true;
    default:
        return false;
    }
}

sSharedBuffer* sDiagBuffer::BuildBuffer(eDiagCommand command, bool toTarget, const u8* data, u32 length)
{
    // Null data counts as no data whatever length says, which leaves a one-byte packet. Longer
    // input is cut without notice: 9000 bytes give n = 8207 and a buffer of 8208.
    u32 n = data == nullptr ? 0 : (length < kMaxBuildData ? length : kMaxBuildData);
    u8* bytes = new u8[n + 1];
    bytes[0] = command;
    if (n != 0)
        memcpy(bytes + 1, data, n);
    return new sSharedBuffer(n + 1, bytes, toTarget ? kProtocolToTarget : kProtocolFromTarget);
}
