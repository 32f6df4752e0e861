#include "Diag/Log/FileCreator.h"

#include "Lang/Throw.h"
#include "messaging/MessagePublisher.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/FileCreator";
constexpr int kNotBuiltLine = 15;

[[noreturn]] void throwNotBuilt(char const* function)
{
    LANG_THROW_IN(kSource, kNotBuiltLine, function, Lang::Exception("This response cannot be converted yet"));
}

// The DIAG command codes that the dispatch converts.
struct DispatchCode
{
    enum : unsigned char {
        LogResponse = 0x10,
        EventResponse = 0x60,
        ExtendedMessage = 0x79,
        VShrink3Message = 0x92,
        MultiSimFrame = 0x98,
        VShrink4Message = 0x99,
        CompressedFrame = 0x9B,
    };
};

} // namespace

FileCreator::FileCreator()
    : FileCreator(Lang::String(), 0, 0, Lang::String(), Rc::Pointer<VShrink3Hash>(), Rc::Pointer<VShrink4Hash>(),
                  nullptr)
{
}

FileCreator::FileCreator(Lang::String const& toolName, unsigned short majorVersion, unsigned short minorVersion,
                         Lang::String const& version, Rc::Pointer<VShrink3Hash> const& vshrink3,
                         Rc::Pointer<VShrink4Hash> const& vshrink4, App::IMessagePublisher* publisher)
    : m_toolName(toolName), m_majorVersion(majorVersion), m_minorVersion(minorVersion), m_version(version),
      m_vshrink3(vshrink3), m_vshrink4(vshrink4), m_publisher(publisher)
{
    if (!m_vshrink3)
        m_vshrink3.create();
    if (!m_vshrink4)
        m_vshrink4.create();
    if (m_publisher == nullptr)
        m_publisher = &App::MessagePublisher::getInstance();
}

FileCreator::~FileCreator() = default;

void FileCreator::writeResponse(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                System::Time::DateTime const& pcTime, LogId const& logId,
                                unsigned char subscriptionId, unsigned short processorId) const
{
    writeResponseAt(file, command, pcTime, logId, subscriptionId, processorId, 0);
}

void FileCreator::writeResponseAt(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                  System::Time::DateTime const& pcTime, LogId const& logId,
                                  unsigned char subscriptionId, unsigned short processorId, unsigned depth) const
{
    (void)file;
    (void)command;
    (void)pcTime;
    (void)logId;
    (void)subscriptionId;
    (void)processorId;
    (void)depth;
    (void)DispatchCode::LogResponse;
    throwNotBuilt("writeResponse");
}

void FileCreator::writeRequest(Rc::Pointer<FileImpl> const&, Rc::Pointer<Command> const&,
                               System::Time::DateTime const&, LogId const&) const
{
    throwNotBuilt("writeRequest");
}

void FileCreator::writeLogResponse(Rc::Pointer<FileImpl> const&, Rc::Pointer<Command> const&,
                                   System::Time::DateTime const&, unsigned char, unsigned short) const
{
    throwNotBuilt("writeLogResponse");
}

void FileCreator::writeEventResponse(Rc::Pointer<FileImpl> const&, Rc::Pointer<Command> const&,
                                     System::Time::DateTime const&, unsigned char, unsigned short) const
{
    throwNotBuilt("writeEventResponse");
}

} // namespace Diag::Log
