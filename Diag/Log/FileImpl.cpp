/*
 * Passes append calls between the overloads that the formats implement, and closes the file on the
 * last release. The two helpers at the end call back into the virtual appendItem forms, so a
 * format may route only one form through them; using both would recurse without end. No state is
 * kept here.
 */
#include "Diag/Log/FileImpl.h"

#include <cstring>

#include "Lang/BufferCast.h"

namespace Diag::Log {

void FileImpl::initialize()
{
}

void FileImpl::finalize()
{
    try {
        // Runs while the derived object is still whole, so the virtual call reaches the format's
        // close; from ~FileImpl it no longer could.
        close();
    } catch (...) {
        // The object is deleted next; a failing close must not stop that.
    }
}

void FileImpl::appendItem(CommandDirection const& direction, CommandId const& commandId,
                          Rc::Pointer<Buffer> const& payload, System::Time::DateTime const& pcTime,
                          unsigned char subscriptionId, unsigned short processorId)
{
    appendItem(direction, commandId, payload->data(), payload->size(), pcTime, subscriptionId, processorId);
}

void FileImpl::appendPacket(Record const* record, System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                            unsigned short processorId)
{
    appendPacket(record, record->getPayload(), pcTime, subscriptionId, processorId);
}

void FileImpl::appendItemAsCommand(CommandDirection const& direction, CommandId const& commandId,
                                   unsigned char const* payload, unsigned long long length,
                                   System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                                   unsigned short processorId)
{
    Rc::Pointer<Buffer> buffer;
    buffer.create();
    // One byte more for the code: a 4-byte payload gives 5 bytes, the code at 0 and the payload at
    // 1 to 4.
    buffer->resize(length + 1);
    buffer->data()[0] = static_cast<unsigned char>(static_cast<CommandId::Enum>(commandId));
    // With length 0 the payload pointer is not read and may be null.
    if (length != 0)
        std::memcpy(buffer->data() + 1, payload, length);
    Rc::Pointer<Command> command;
    command.create(buffer);
    appendItem(direction, command, pcTime, subscriptionId, processorId);
}

void FileImpl::appendCommandAsItem(CommandDirection const& direction, Rc::Pointer<Command> const& command,
                                   System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                                   unsigned short processorId)
{
    unsigned char const* const bytes = command->getData();
    unsigned long long const size = command->getSize();
    // This length check must precede the subtraction below, which would wrap for a size of 0.
    CommandRecord const* const record = Lang::buffer_cast<CommandRecord const*>(bytes, size);
    appendItem(direction, static_cast<CommandId::Enum>(record->commandCode), bytes + sizeof(CommandRecord),
               size - sizeof(CommandRecord), pcTime, subscriptionId, processorId);
}

} // namespace Diag::Log
