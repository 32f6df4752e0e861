// Diag::Log::FileImpl: one open log file of some format, the contract that
// every format (ISF, DLF, VLF, VMDL, VMDL2) implements, in this order of
// operations:
//
//   initialize      empty hook; nothing calls it
//   finalize        close, any exception swallowed; called once, by the
//                   last release, before the object is deleted
//   close           finishes the file and releases it; reads and appends
//                   fail afterwards as the format says; a second close
//                   does nothing
//   getItemCount    the DIAG command items, indexed from 0
//   getItem(n)      n at or past the count: Lang::OutOfRangeException
//   getPacketCount  the log packets, indexed from 0, in file order
//   getPacket(n)    n at or past the count: Lang::OutOfRangeException
//   appendItem      three forms, one request or response each:
//     command form  a ready command
//     buffer form   a command id and the payload in a shared buffer
//     pointer form  a command id, a payload pointer and its length
//   appendPacket    two forms, one log record each:
//     record form   the payload right behind the record's 12-byte header
//     separate-payload form
//                   the payload at a pointer of its own
//
// A separate payload is the command's bytes after its code. In every format
// one appendItem form and one appendPacket form do the work and the others
// pass their arguments on: the buffer form calls the pointer form with the
// buffer's data and size, and the record form calls the separate-payload
// form with the record's byte 12; both are done here. Of the command and
// pointer forms a format does the work in one and has the other call it:
// appendItemAsCommand builds the command for pointer -> command, and
// appendCommandAsItem splits one for command -> pointer. A format that
// overrides only some forms brings the others into view with
// `using FileImpl::appendItem;` and `using FileImpl::appendPacket;`.
//
// A format has no open here: each offers a static open (or attach) that
// makes its implementation in an Rc::Heap with the count 1 and hands it out
// as Rc::Pointer<FileImpl>. It is never deleted directly: the last release
// finalizes it (so a file that nobody closed is closed then) and deletes it,
// and nothing thrown on the way escapes. The contract takes no lock.
#pragma once

#include "Diag/Command.h"
#include "Diag/Log/ItemImpl.h"
#include "Diag/Log/PacketImpl.h"
#include "Diag/Log/Record.h"
#include "Lang/Containers/BasicSharedBuffer.h"
#include "Mem/RefCount.h"
#include "System/Time/DateTime.h"

namespace Diag::Log {

class FileImpl : public Rc::IRefCountEx
{
public:
    typedef Lang::Containers::BasicSharedBuffer<unsigned char> Buffer;

    void initialize() override;
    void finalize() override;

    virtual void close() = 0;

    virtual unsigned long long getItemCount() = 0;
    virtual Rc::Pointer<ItemImpl> getItem(unsigned long long index) = 0;
    virtual unsigned long long getPacketCount() = 0;
    virtual Rc::Pointer<PacketImpl> getPacket(unsigned long long index) = 0;

    virtual void appendItem(CommandDirection const& direction, Rc::Pointer<Command> const& command,
                            System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                            unsigned short processorId) = 0;
    // Calls the pointer form with the buffer's data and size.
    virtual void appendItem(CommandDirection const& direction, CommandId const& commandId,
                            Rc::Pointer<Buffer> const& payload, System::Time::DateTime const& pcTime,
                            unsigned char subscriptionId, unsigned short processorId);
    virtual void appendItem(CommandDirection const& direction, CommandId const& commandId,
                            unsigned char const* payload, unsigned long long length,
                            System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                            unsigned short processorId) = 0;

    // Calls the separate-payload form with the bytes behind the header.
    virtual void appendPacket(Record const* record, System::Time::DateTime const& pcTime,
                              unsigned char subscriptionId, unsigned short processorId);
    virtual void appendPacket(Record const* record, unsigned char const* payload,
                              System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                              unsigned short processorId) = 0;

    virtual ~FileImpl() = default;

protected:
    // The pointer form done through the command form: a new command of the
    // command id followed by a copy of the payload's length bytes.
    void appendItemAsCommand(CommandDirection const& direction, CommandId const& commandId,
                             unsigned char const* payload, unsigned long long length,
                             System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                             unsigned short processorId);
    // The command form done through the pointer form: the command's first
    // byte is the command id and the rest the payload; a command without
    // bytes throws Lang::InsufficientBufferException.
    void appendCommandAsItem(CommandDirection const& direction, Rc::Pointer<Command> const& command,
                             System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                             unsigned short processorId);
};

} // namespace Diag::Log
