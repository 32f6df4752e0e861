/*
 * Turns a report's level and three texts into one object and back into text. create() makes it
 * under a reference-counted pointer, and toString() runs print() over a string stream, so both
 * renderings share one layout.
 */
#include "messaging/Message.h"

#include "Xtl/StringStream.h"

namespace App {

namespace {

// Lines after the first start with this indentation.
constexpr char kIndent[] = "   ";

} // namespace

char const* MessageLevelEnumerationTraits::toString(Enum value)
{
    switch (value) {
    case Info:
        return "Info";
    case Warning:
        return "Warning";
    case Exception:
        return "Exception";
    }
    // Reached only by a value that is not an enumerator, such as 3 cast to Enum; without this line
    // the function would then end without a result.
    return "Invalid Level";
}

Rc::Pointer<Message> Message::create(MessageLevel const& level, Lang::String const& source,
                                     Lang::String const& summary, Lang::String const& details)
{
    Rc::Pointer<Message> message;
    message.create(level, source, summary, details);
    return message;
}

Message::Message(MessageLevel const& level, Lang::String const& source, Lang::String const& summary,
                 Lang::String const& details)
    : m_level(level), m_source(source), m_summary(summary), m_details(details)
{
}

Message::~Message() = default;

Xtl::BasicOstream<char>& Message::print(Xtl::BasicOstream<char>& out) const
{
    m_level.print(out);
    out << ": " << m_summary.str() << std::endl;
    out << kIndent << m_details.str() << std::endl;
    out << kIndent << m_source.str() << std::endl;
    return out;
}

Lang::String Message::toString() const
{
    Xtl::OstringStream text(std::ios_base::out | std::ios_base::binary);
    print(text);
    return text.str();
}

} // namespace App
