// App::Message: a human-readable report of the diagnostic library, made
// once and never changed:
//
//   level    Info, Warning or Exception
//   source   who or what reports ("Compressed Frame", a throw location)
//   summary  the short message
//   details  the explanation or context
//
// Messages are App::Events (reference counted), made by create() as
// Rc::Heap<App::Message> and handed around as Rc::Pointer<App::Message>.
#pragma once

#include "Lang/Enumeration.h"
#include "Lang/String.h"
#include "Mem/RefCount.h"
#include "Xtl/Ostream.h"

namespace App {

struct MessageLevelEnumerationTraits
{
    enum Enum
    {
        Info = 0,
        Warning = 1,
        Exception = 2
    };

    // "Info", "Warning", "Exception"; "Invalid Level" for any other value.
    static char const* toString(Enum value);
};

typedef Lang::Enumeration<MessageLevelEnumerationTraits> MessageLevel;

class Event : public Rc::IRefCount
{
public:
    virtual ~Event() = default;
};

class Message : public Event
{
public:
    static Rc::Pointer<Message> create(MessageLevel const& level, Lang::String const& source,
                                       Lang::String const& summary, Lang::String const& details);

    Message(MessageLevel const& level, Lang::String const& source, Lang::String const& summary,
            Lang::String const& details);

    // Three lines, each ended by a newline and a flush:
    //   <level>: <summary>
    //      <details>
    //      <source>
    // The level is printed by Lang::Enumeration::print, so a stream with
    // showpoint set also gets " (<number>)" after the name. A text-mode
    // string stream turns each newline into CR LF as it always does.
    Xtl::BasicOstream<char>& print(Xtl::BasicOstream<char>& out) const;

    // What print writes, the last newline included: written to a binary
    // string stream, so the newlines stay single line feeds.
    Lang::String toString() const;

    MessageLevel getLevel() const { return m_level; }
    Lang::String const& getSource() const { return m_source; }
    Lang::String const& getSummary() const { return m_summary; }
    Lang::String const& getDetails() const { return m_details; }

    ~Message() override;

private:
    MessageLevel const m_level;
    Lang::String const m_source;
    Lang::String const m_summary;
    Lang::String const m_details;
};

} // namespace App
