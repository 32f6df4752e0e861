// The three platform string types of the framework.
#pragma once

#include "Lang/Platform/BasicString.h"

namespace Lang {

// UTF-8: the text of all messages, names and exception texts.
typedef Platform::BasicString<Platform::Utf8> String;
// UTF-16: path text.
typedef Platform::BasicString<Platform::Utf16> StringUtf16;
typedef Platform::BasicString<Platform::Utf32> StringUtf32;

} // namespace Lang
