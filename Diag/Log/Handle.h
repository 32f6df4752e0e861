// Diag::Log::Private::Handle<Impl>: what the handles of a log file's
// entries (Diag::Log::Item over an ItemImpl, Diag::Log::Packet over a
// PacketImpl) have in common. Fields, in order:
//
//   the view         Rc::Pointer<Impl>, never empty: building or copying a
//                    handle over an empty one throws
//                    Lang::NullPointerException with the handle's message
//   the owning file  const Diag::Log::File*, plain and uncounted
//
// Every getter asks the view on each call; nothing is cached.
#pragma once

#include "Mem/RefCount.h"
#include "System/Time/DateTime.h"

namespace Diag::Log {

class File;

namespace Private {

// The throw of a handle over an empty view ("Diag/Log/Handle").
[[noreturn]] void throwNoImpl(char const* message, char const* function);

template <class Impl>
class Handle : public Rc::IRefCount
{
public:
    // The entry's index in its file (not a byte offset).
    unsigned long long getFilePosition() const { return m_impl->getLogIndex(); }
    System::Time::DateTime getPcTime() const { return m_impl->getPcTime(); }
    unsigned char getSubscriptionId() const { return m_impl->getSubscriptionId(); }
    unsigned short getProcessorId() const { return m_impl->getProcessorId(); }
    File const* getFile() const { return m_file; }

    virtual ~Handle() = default;

protected:
    Handle(Rc::Pointer<Impl> const& impl, File const* file, char const* message, char const* function)
        : m_impl(impl), m_file(file)
    {
        if (!m_impl)
            throwNoImpl(message, function);
    }

    // Assigning a handle to itself changes nothing.
    Handle& operator=(Handle const& other)
    {
        m_impl = other.m_impl;
        m_file = other.m_file;
        return *this;
    }

    Rc::Pointer<Impl> const& impl() const { return m_impl; }

    // Lets the view go, leaving the handle empty, and takes a new one: for
    // a handle that nothing but its maker holds, made again. An empty view
    // throws as the constructor does, and the handle stays empty.
    template <class Fetch>
    void replaceView(Fetch const& fetch, char const* message, char const* function)
    {
        m_impl.reset();
        m_impl = fetch();
        if (!m_impl)
            throwNoImpl(message, function);
    }

private:
    Rc::Pointer<Impl> m_impl;
    File const* m_file;
};

} // namespace Private
} // namespace Diag::Log
