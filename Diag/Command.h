// Diag::Command: one DIAG request or response, its bytes in a shared byte
// buffer. Byte 0 is the command code, the rest is the payload:
//
//   offset  0              1
//           command code   payload (size - 1 bytes)
//
// A command is held as Rc::Pointer<Diag::Command> (an Rc::Heap object), or
// lives for one call as an Rc::Local<Diag::Command> over a buffer it shares
// with somebody else. Diag::CommandRecord is the view of the bytes through
// Lang::buffer_cast, which requires the one byte of the command code.
#pragma once

#include "Lang/Containers/BasicSharedBuffer.h"
#include "Lang/Enumeration.h"
#include "Mem/RefCount.h"
#include "Shared/ByteOrder.h"

namespace Diag {

// Which way a command travels; readers test only for Request against any
// other value.
struct CommandDirectionEnumerationTraits
{
    enum Enum : unsigned char {
        Request = 0,  // to the modem
        Response = 1, // from the modem
    };
};

typedef Lang::Enumeration<CommandDirectionEnumerationTraits> CommandDirection;

// The one-byte DIAG command code. Every byte value is a command id; the
// named ones are the pseudo commands that the logging tool makes itself.
struct CommandIdEnumerationTraits
{
    enum Enum : unsigned char {
        AnnotationText = 0xFD,
        GpsFix = 0xFE,
        BadPacket = 0xFF,
    };
};

typedef Lang::Enumeration<CommandIdEnumerationTraits> CommandId;

// The bytes of a command from its code on.
struct CommandRecord
{
    unsigned char commandCode;
};

static_assert(sizeof(CommandRecord) == 1, "the record is packed");

// Bytes 1 to 3 of a log response (command code 0x10): a zero byte and the
// u16 length of the log record that follows from byte 4.
struct LogResponseRecord
{
    unsigned char reserved;
    unsigned char length[2];
};

static_assert(sizeof(LogResponseRecord) == 3, "the record is packed");

// Bytes 1 to 11 of a version-2 subsystem dispatch response (command code
// 0x80), little-endian:
//
//   +0  u8   subsystem id
//   +1  u16  subsystem command
//   +3  u32  status
//   +7  u16  delayed-response id; 0 in an immediate response
//   +9  u16  response count in bits 0-14; 0 in an immediate response
struct SubsystemV2Record
{
    static constexpr unsigned short RESPONSE_COUNT_MASK = 0x7FFF;

    unsigned char subsystemId;
    unsigned char subsystemCommand[2];
    unsigned char status[4];
    unsigned char delayedResponseId[2];
    unsigned char responseCount[2];

    unsigned short getDelayedResponseId() const { return GetLE16(delayedResponseId); }
    // Bits 0-14.
    unsigned short getResponseCount() const { return GetLE16(responseCount) & RESPONSE_COUNT_MASK; }
    // An immediate response answers at once; the others are delayed ones.
    bool isImmediate() const { return getDelayedResponseId() == 0 || getResponseCount() == 0; }
};

static_assert(sizeof(SubsystemV2Record) == 11, "the record is packed");

class Command : public Rc::IRefCount
{
public:
    typedef Lang::Containers::BasicSharedBuffer<unsigned char> Buffer;

    // Shares the buffer; a null buffer is replaced by a new, empty owned one,
    // so the command always has one.
    explicit Command(Rc::Pointer<Buffer> const& buffer) : m_buffer(buffer)
    {
        if (!m_buffer)
            m_buffer.create();
    }

    Rc::Pointer<Buffer> const& getBuffer() const { return m_buffer; }

    // The command's bytes, code first.
    unsigned char const* getData() const { return m_buffer->data(); }
    unsigned long long getSize() const { return m_buffer->size(); }

    virtual ~Command() = default;

private:
    Rc::Pointer<Buffer> m_buffer;
};

} // namespace Diag
