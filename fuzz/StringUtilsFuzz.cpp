// The string conversions, the command-line and token splitters and the
// printf format checker over arbitrary text.
//
// Input: a base byte (taken modulo 37), a format-length byte, a delimiter
// count byte (0-3 delimiters follow), then the text.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Shared/StringUtils.h"

namespace {

// A value read back from its own decimal text is the same value.
template <typename T>
void FromAndTo(const char* text)
{
    T value{};
    if (!FromString(text, value))
        return;
    char decimal[64];
    FUZZ_CHECK(ToString(value, decimal));
    FUZZ_CHECK(std::strlen(decimal) < sizeof decimal);
    T again{};
    FUZZ_CHECK(FromString(decimal, again));
    FUZZ_CHECK(again == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    int base = in.byte() % 37;
    unsigned int maxLength = in.byte();
    std::vector<std::uint8_t> delimiterBytes = in.bytes(in.byte() % 4);
    std::string delimiters(delimiterBytes.begin(), delimiterBytes.end());
    std::vector<std::uint8_t> bytes = in.rest();
    std::string text(bytes.begin(), bytes.end());
    const char* c = text.c_str(); // up to the first NUL

    long l;
    unsigned int u;
    long long ll;
    unsigned long long ull;
    StringToLONG(c, base, l);
    StringToULONG(c, base, u);
    StringToLONGLONG(c, base, ll);
    StringToULONGLONG(c, base, ull);

    FromAndTo<char>(c);
    FromAndTo<unsigned char>(c);
    FromAndTo<short>(c);
    FromAndTo<unsigned short>(c);
    FromAndTo<int>(c);
    FromAndTo<unsigned int>(c);
    FromAndTo<long>(c);
    FromAndTo<long long>(c);
    FromAndTo<unsigned long long>(c);

    std::vector<std::string> words;
    ParseCommandLine(text, words);
    for (const std::string& word : words)
        FUZZ_CHECK(word.size() <= text.size());

    std::string splittable(c);
    std::vector<char*> tokens;
    ParseTokens(delimiters.c_str(), splittable.data(), tokens);
    for (char* token : tokens)
        FUZZ_CHECK(token >= splittable.data() && token <= splittable.data() + splittable.size());

    std::vector<char> arguments;
    if (ParseFormatSpecifier(c, maxLength, arguments))
        FUZZ_CHECK(arguments.size() <= std::strlen(c));
    return 0;
}
