// Helpers of the path tests: paths from and to UTF-8 text, and HOME set or
// unset for the length of one test.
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

// Sets HOME (or unsets it, given nothing) and restores the old value.
class HomeGuard
{
public:
    explicit HomeGuard(std::optional<std::string> const& value)
    {
        if (char const* old = std::getenv("HOME"))
            mOld = old;
        if (value)
            setenv("HOME", value->c_str(), 1);
        else
            unsetenv("HOME");
    }
    ~HomeGuard()
    {
        if (mOld)
            setenv("HOME", mOld->c_str(), 1);
        else
            unsetenv("HOME");
    }
    HomeGuard(HomeGuard const&) = delete;
    HomeGuard& operator=(HomeGuard const&) = delete;

private:
    std::optional<std::string> mOld;
};
