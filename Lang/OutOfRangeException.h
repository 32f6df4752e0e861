// A value outside its bounds. The name, the value and the bounds live only
// as text in the message: "<name> (<value>) out of range" or
// "<name> (<value>) out of range [<minimum>, <maximum>]". Values are written
// by standard stream insertion with default flags; an enumeration as its
// integer value.
#pragma once

#include <sstream>
#include <type_traits>

#include "Lang/Exception.h"

namespace Lang {

class OutOfRangeException : public Exception
{
public:
    template <class T>
    OutOfRangeException(String const& name, T const& value, String const& location = defaultLocation())
        : Exception(defaultMessage(), location)
    {
        std::ostringstream text;
        text << name.str() << " (";
        insert(text, value);
        text << ") out of range";
        what(String(text.str()));
    }

    template <class T>
    OutOfRangeException(String const& name, T const& value, T const& minimum, T const& maximum,
                        String const& location = defaultLocation())
        : Exception(defaultMessage(), location)
    {
        std::ostringstream text;
        text << name.str() << " (";
        insert(text, value);
        text << ") out of range [";
        insert(text, minimum);
        text << ", ";
        insert(text, maximum);
        text << "]";
        what(String(text.str()));
    }

    ~OutOfRangeException() override;

private:
    template <class T>
    static void insert(std::ostream& text, T const& value)
    {
        if constexpr (std::is_enum_v<T>)
            text << +static_cast<std::underlying_type_t<T>>(value);
        else
            text << value;
    }
};

} // namespace Lang
