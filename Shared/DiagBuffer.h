// Message views over sSharedBuffer.
//
// A view never copies the packet: it holds one counted reference to the
// buffer (released by its destructor) and a validity flag. Derived views
// read fields out of the buffer and tighten the validity test; once a view
// is not valid nothing sets it valid again, and every getter of an invalid
// view answers null, 0 or false.
//
// A DIAG packet, as sDiagBuffer sees it:
//
//   +---------+------------------------------+
//   | command | command-specific fields ...  |   little-endian fields
//   +---------+------------------------------+
//     byte 0
//
// with protocol type 3 (from the target) or 4 (to the target).
#pragma once

#include <ctime>

#include "Shared/SharedBuffer.h"

// DIAG command codes: the first byte of a packet.
enum eDiagCommand : u8
{
    DIAG_LOG_F = 0x10,
    DIAG_BAD_CMD_F = 0x13,
    DIAG_BAD_PARM_F = 0x14,
    DIAG_BAD_LEN_F = 0x15,
    DIAG_BAD_DEV_F = 0x16,
    DIAG_BAD_VOC_F = 0x17,
    DIAG_BAD_MODE_F = 0x18,
    DIAG_BAD_SPC_MODE_F = 0x42,
    DIAG_BAD_SEC_MODE_F = 0x47,
    DIAG_SUBSYS_CMD_F = 0x4B,
    DIAG_EXT_LOGMASK_F = 0x5D,
    DIAG_LOG_CONFIG_F = 0x73,
    DIAG_SUBSYS_CMD_VER_2_F = 0x80,
};

// The most data bytes BuildBuffer puts behind the command byte.
constexpr u32 kMaxBuildData = 8207;

class sProtocolBuffer
{
public:
    sProtocolBuffer();
    explicit sProtocolBuffer(sSharedBuffer* buffer);
    sProtocolBuffer(const sProtocolBuffer& other);
    sProtocolBuffer& operator=(const sProtocolBuffer& other);
    virtual ~sProtocolBuffer();

    virtual bool IsValid() const;
    // Sets the flag to whether a usable buffer is held.
    virtual bool Validate();

    // UTC calendar time at which the view was built from a buffer.
    const struct tm& GetCreationTime() const { return mCreationTime; }

protected:
    // The viewed bytes; only meaningful while mBuffer is non-null.
    const u8* Bytes() const { return mBuffer->data; }
    u32 Size() const { return mBuffer->length; }

    sSharedBuffer* mBuffer;
    struct tm mCreationTime;
    bool mValid;
};

class sDiagBuffer : public sProtocolBuffer
{
public:
    sDiagBuffer();
    explicit sDiagBuffer(sSharedBuffer* buffer);
    ~sDiagBuffer() override;

    bool IsValid() const override;
    // Keeps the flag only when it was set and the protocol type is 3 or 4.
    bool Validate() override;

    // True for a valid view of one of the DIAG error responses.
    bool IsErrorResponse() const;

    // A new buffer holding the command byte and at most kMaxBuildData bytes
    // of data; protocol type 4 towards the target, else 3. The caller owns it.
    static sSharedBuffer* BuildBuffer(eDiagCommand command, bool toTarget, const u8* data, u32 length);

protected:
    static bool IsDiagProtocol(u32 protocolType)
    {
        return protocolType == kProtocolFromTarget || protocolType == kProtocolToTarget;
    }
};

// Defines the constructor, destructor and Validate of a view that adds one
// rule of its own, `bool Fits() const`, to its base view's rule: the view is
// valid when its base takes the buffer and Fits() holds, at construction and
// on every Validate.
#define DIAG_VIEW_WITH_RULE(View, Base)                \
    View::View(sSharedBuffer* buffer) : Base(buffer)   \
    {                                                  \
        if (mValid && !Fits())                         \
            mValid = false;                            \
    }                                                  \
                                                       \
    View::~View() = default;                           \
                                                       \
    bool View::Validate()                              \
    {                                                  \
        mValid = Base::Validate() && Fits();           \
        return mValid;                                 \
    }
