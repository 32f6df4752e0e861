// Extended messages and their hashed forms:
//
//   command  written as
//   0x79     the whole command, code 0x1FEB
//   0x92     rewritten into the extended-message layout, code 0x1FEB:
//              command bytes 0-19 (code and header), the arguments,
//              the format text, NUL, the file name, NUL
//            the texts come from the VShrink3 table (a hash it does not
//            hold gives the not-found text and "UnknownFile")
//   0x99     the whole command, code 0x1FF0, as any other response
//
// A hashed message that cannot be converted (shorter than its fixed part,
// an argument count past the command's end, a rewritten message past the
// 16-bit record length) is reported to the publisher and stored whole under
// log code 0; the conversion goes on. The texts are copied, never used as a
// format here.
#include "Diag/Log/FileCreator.h"

#include <exception>

#include "Diag/Log/ExtendedMessage.h"
#include "Diag/Log/VShrinkMessage.h"
#include "Lang/BufferCast.h"
#include "Lang/InsufficientBufferException.h"
#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"
#include "System/Io/BasicMemoryStream.h"
#include "Xtl/Format.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/FileCreatorMessages";
// The fixed line numbers that the locations of this file's reports carry:
// frozen values, never to be updated to this source's own lines.
constexpr int kArgumentsLine = 133;
constexpr int kVShrink3CaughtLine = 125;
constexpr int kVShrink4CaughtLine = 180;

// A hashed message that could not be converted.
constexpr LogIdEnumerationTraits::Enum kUnconvertedLogId = static_cast<LogIdEnumerationTraits::Enum>(0);

// Offsets in the command, its code at 0.
constexpr unsigned long long kCodeSize = sizeof(CommandRecord);
// Code and extended-message header: kept as they came in a rewritten message.
constexpr unsigned long long kMessageHeadSize = kCodeSize + ExtendedMessageResponseRecord::FIXED_SIZE;
constexpr unsigned long long kVShrink3ArgumentsOffset = kCodeSize + VShrink3ExtendedMessageResponseRecord::FIXED_SIZE;
constexpr unsigned char kTextEnd = 0;

// The location text of a site in this source, as a throw builds it.
Lang::String locationOf(int line, char const* function)
{
    char buffer[Lang::Private::kLocationSize];
    return Lang::String(Lang::Private::buildLocation(buffer, kSource, line, function));
}

// Reports the exception being handled: a Lang::Exception unchanged, any
// other as a Lang::Exception with its text (or the default message) and the
// default location.
void reportCaught(App::IMessagePublisher& publisher, Lang::String const& context)
{
    try {
        throw;
    } catch (Lang::Exception const& e) {
        publisher.report(e, context);
    } catch (std::exception const& e) {
        publisher.report(Lang::Exception(e, Lang::Exception::defaultLocation()), context);
    } catch (...) {
        publisher.report(Lang::Exception(Lang::Exception::defaultMessage(), Lang::Exception::defaultLocation()),
                         context);
    }
}

// The message view behind the command code, after the code's own cast:
// Lang::InsufficientBufferException when either is too short.
template <class Message>
Message const* messageOf(Command const& command)
{
    unsigned char const* const data = command.getData();
    unsigned long long const size = command.getSize();
    Lang::buffer_cast<CommandRecord const*>(data, size);
    return Lang::buffer_cast<Message const*>(data + kCodeSize, size - kCodeSize);
}

} // namespace

void FileCreator::writeUnconvertedMessage(FileImpl& file, Command const& command, System::Time::DateTime const& pcTime,
                                          unsigned char subscriptionId, unsigned short processorId,
                                          char const* function)
{
    Record const header = makeHeader(command.getSize(), kUnconvertedLogId, toTimeStamp(pcTime), function);
    appendStamped(file, header, command.getData(), subscriptionId, processorId);
}

void FileCreator::writeExtendedMessage(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                       System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                                       unsigned short processorId) const
{
    ExtendedMessageResponseRecord const* const message = messageOf<ExtendedMessageResponseRecord>(*command);
    // The message's own time stamp, or the PC time's when there is one.
    TimeStamp const stamp = pcTime.isZero() ? message->getTimeStamp() : toTimeStamp(pcTime);
    Record const header = makeHeader(command->getSize(), LogId::ExtendedMessageLogId, stamp, "writeExtendedMessage");
    appendStamped(*file, header, command->getData(), subscriptionId, processorId);
}

void FileCreator::writeVShrink3ExtendedMessage(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                               System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                                               unsigned short processorId) const
{
    static constexpr char kFunction[] = "writeVShrink3ExtendedMessage";
    unsigned char const* const data = command->getData();
    unsigned long long const size = command->getSize();
    // Reported, then the command stored whole.
    auto const refuse = [&](Lang::Exception const& e) {
        m_publisher->report(e, locationOf(kVShrink3CaughtLine, kFunction));
        writeUnconvertedMessage(*file, *command, pcTime, subscriptionId, processorId, kFunction);
    };

    // The guarded casts.
    VShrink3ExtendedMessageResponseRecord const* message = nullptr;
    try {
        message = messageOf<VShrink3ExtendedMessageResponseRecord>(*command);
    } catch (...) {
        reportCaught(*m_publisher, locationOf(kVShrink3CaughtLine, kFunction));
        writeUnconvertedMessage(*file, *command, pcTime, subscriptionId, processorId, kFunction);
        return;
    }
    // The arguments are read only when the command holds them all.
    unsigned long long const argumentsSize = message->getArgumentsSize();
    if (argumentsSize > size - kVShrink3ArgumentsOffset) {
        Lang::InsufficientBufferException e(Xtl::format("Insufficient bytes (%llu) for %u arguments (%llu)", size,
                                                        message->getArgumentCount(),
                                                        kVShrink3ArgumentsOffset + argumentsSize));
        e.where(locationOf(kArgumentsLine, kFunction));
        refuse(e);
        return;
    }

    // The format and the file name that the hash stands for.
    Rc::Pointer<VShrink3Hash::Entry> const entry = m_vshrink3->getEntry(message->getHash());
    Lang::String const format = entry->getFormat();
    Lang::String const fileName = entry->getFileName();

    // A message past the 16-bit length is refused like a short one.
    unsigned long long const payloadLength =
        kMessageHeadSize + argumentsSize + format.size() + sizeof(kTextEnd) + fileName.size() + sizeof(kTextEnd);
    TimeStamp const stamp = pcTime.isZero() ? message->header.getTimeStamp() : toTimeStamp(pcTime);
    Record header;
    try {
        header = makeHeader(payloadLength, LogId::ExtendedMessageLogId, stamp, kFunction);
    } catch (Lang::OutOfRangeException const& e) {
        refuse(e);
        return;
    }

    // The message with its texts: the head, the arguments, the format and
    // the file name, each text with its terminating zero.
    Rc::Local<System::Io::BasicMemoryStream<unsigned char>> stream;
    stream.write(data, kMessageHeadSize);
    stream.write(data + kVShrink3ArgumentsOffset, argumentsSize);
    stream.write(reinterpret_cast<unsigned char const*>(format.data()), format.size());
    stream.write(&kTextEnd, sizeof(kTextEnd));
    stream.write(reinterpret_cast<unsigned char const*>(fileName.data()), fileName.size());
    stream.write(&kTextEnd, sizeof(kTextEnd));

    appendStamped(*file, header, stream.getBuffer()->data(), subscriptionId, processorId);
}

void FileCreator::writeVShrink4ExtendedMessage(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                               System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                                               unsigned short processorId) const
{
    static constexpr char kFunction[] = "writeVShrink4ExtendedMessage";

    // The guarded casts.
    try {
        messageOf<VShrink4ExtendedMessageResponseRecord>(*command);
    } catch (...) {
        reportCaught(*m_publisher, locationOf(kVShrink4CaughtLine, kFunction));
        writeUnconvertedMessage(*file, *command, pcTime, subscriptionId, processorId, kFunction);
        return;
    }
    // Nothing of the message is converted: it is kept as the modem sent it,
    // as any other response is.
    writeRawPacket(*file, *command, pcTime, LogId::ResponseLogId, subscriptionId, processorId, kFunction);
}

} // namespace Diag::Log
