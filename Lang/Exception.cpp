/*
 * Keeps an exception's message and location as owned strings and hands them out as C strings
 * through virtual accessors, which the copy constructor also reads.
 */
#include "Lang/Exception.h"

namespace Lang {

Exception::Exception(String const& message, String const& location) : m_message(message), m_location(location) {}

Exception::Exception(std::exception const& e, String const& location) : m_location(location)
{
    char const* const text = e.what();
    if (text != nullptr)
        m_message = String(text);
}

// Read through the virtual operations, so a class that keeps its texts
// elsewhere is copied by what it reports.
Exception::Exception(Exception const& other)
    : std::exception(other), m_message(other.what()), m_location(other.where())
{
}

Exception::~Exception() = default;

char const* Exception::what() const noexcept
{
    // Points into m_message, so replacing the message or destroying the exception invalidates it.
    return m_message.c_str();
}

void Exception::what(String const& message)
{
    // Only this setter substitutes the placeholder; the constructors store an empty message
    // unchanged.
    m_message = message.empty() ? String("(null message)") : message;
}

char const* Exception::where() const noexcept
{
    return m_location.c_str();
}

Exception& Exception::where(String const& location)
{
    m_location = location;
    return *this;
}

String const& Exception::defaultMessage()
{
    // Being function-local, it is ready even for exceptions constructed during static
    // initialisation.
    static String const UNKNOWN("Unknown Exception");
    return UNKNOWN;
}

String const& Exception::defaultLocation()
{
    static String const UNKNOWN("Unknown Location");
    return UNKNOWN;
}

} // namespace Lang
