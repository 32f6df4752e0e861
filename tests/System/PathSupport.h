// Helpers of the path tests: paths from and to UTF-8 text, and HOME (or
// another environment variable) set or unset for the length of one test.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "Lang/Platform/Utf16.h"
#include "System/Path.h"

// A path from UTF-8 text that may hold NUL bytes.
inline System::Path PathOf(std::string const& utf8)
{
    return System::Path(Lang::String(utf8.data(), utf8.size()));
}

// The path's text as UTF-8, NUL bytes included.
inline std::string TextOf(System::Path const& path)
{
    return path.toString().str();
}

// Sets an environment variable (or unsets it, given nothing) and restores
// the old value.
class VariableGuard
{
public:
    VariableGuard(char const* name, std::optional<std::string> const& value) : mName(name)
    {
        if (char const* old = std::getenv(name))
            mOld = old;
        Set(value);
    }
    ~VariableGuard() { Set(mOld); }
    VariableGuard(VariableGuard const&) = delete;
    VariableGuard& operator=(VariableGuard const&) = delete;

private:
    void Set(std::optional<std::string> const& value) const
    {
        if (value)
            setenv(mName, value->c_str(), 1);
        else
            unsetenv(mName);
    }

    char const* mName;
    std::optional<std::string> mOld;
};

// HOME set or unset.
class HomeGuard : public VariableGuard
{
public:
    explicit HomeGuard(std::optional<std::string> const& value) : VariableGuard("HOME", value) {}
};
