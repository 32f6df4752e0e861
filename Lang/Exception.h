// The root of the framework's exception family. Every exception carries two
// texts: the message (what went wrong) and the location (where it was
// thrown). The location starts as "Unknown Location"; the throw convention
// of Lang/Throw.h replaces it with the source, line and function of the
// throw site.
#pragma once

#include <exception>

#include "Lang/String.h"

namespace Lang {

class Exception : public std::exception
{
public:
    // Copies both texts; an empty message stays empty.
    Exception(String const& message, String const& location = defaultLocation());

    // Passes a standard exception on: its what() becomes the message (a
    // null what() the empty message).
    Exception(std::exception const& e, String const& location = defaultLocation());

    // Copies the texts that the other exception's what() and where() return,
    // each up to its first NUL. A derived class's copy runs this one.
    Exception(Exception const& other);
    Exception& operator=(Exception const&) = default;

    ~Exception() override;

    char const* what() const noexcept override;

    // Replaces the message; an empty text stores "(null message)".
    virtual void what(String const& message);

    virtual char const* where() const noexcept;

    // Replaces the location with the text, empty or not.
    virtual Exception& where(String const& location);

    // "Unknown Exception" and "Unknown Location", made on first use.
    static String const& defaultMessage();
    static String const& defaultLocation();

private:
    String m_message;
    String m_location;
};

} // namespace Lang
