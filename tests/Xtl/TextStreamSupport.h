// Helpers of the text-stream tests: the three widths as typed-test
// parameters and the conversion of a stream's ASCII text to bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Lang/Platform/Utf16.h"
#include "Lang/Platform/Utf32.h"
#include "Lang/Platform/Utf8.h"
#include "Xtl/StringStream.h"

typedef ::testing::Types<Lang::Platform::Utf8, Lang::Platform::Utf16, Lang::Platform::Utf32> AllEncodings;

// The units of a text whose every unit is below 256, as bytes; a wider unit
// fails the test.
template <class S>
std::string Narrow(S const& text)
{
    std::string out;
    for (auto unit : text) {
        unsigned long long const u = static_cast<unsigned long long>(static_cast<std::make_unsigned_t<decltype(unit)>>(unit));
        EXPECT_LT(u, 256u);
        out.push_back(static_cast<char>(u));
    }
    return out;
}

// Bytes widened to units of E by zero extension.
template <class E>
std::basic_string<typename E::Storage, typename E::Traits> Widen(std::string const& bytes)
{
    std::basic_string<typename E::Storage, typename E::Traits> out;
    for (char c : bytes)
        out.push_back(static_cast<typename E::Storage>(static_cast<unsigned char>(c)));
    return out;
}
