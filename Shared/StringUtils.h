// Conversions between C text and integers, command-line and token
// splitting, and printf format checking.
//
// Every function returns true on success, never throws, and leaves its
// output alone on failure unless stated otherwise.
#pragma once

#include <string>
#include <vector>

// Core conversions. Base 16, and base 0 with a "0x" prefix, read the text
// as unsigned (a '-' fails); other texts go through strtol/strtoll. Text
// after the number must be white space. A value outside the result's range
// fails; StringToLONG's unsigned path and StringToULONG take 32-bit values.
// A base other than 0 and 2-36 fails.
bool StringToLONG(const char* text, int base, long& value);
bool StringToULONG(const char* text, int base, unsigned int& value);
bool StringToLONGLONG(const char* text, int base, long long& value);
bool StringToULONGLONG(const char* text, int base, unsigned long long& value);

// Base-0 conversions with the range of the result type. Signed results also
// take a hexadecimal bit pattern of their width ("0xFF" into char).
bool FromString(const char* text, char& value);
bool FromString(const char* text, unsigned char& value);
bool FromString(const char* text, short& value);
bool FromString(const char* text, unsigned short& value);
bool FromString(const char* text, int& value);
bool FromString(const char* text, unsigned int& value);
bool FromString(const char* text, long& value);
bool FromString(const char* text, long long& value);
bool FromString(const char* text, unsigned long long& value);

// Decimal text into a buffer of at least 64 characters.
bool ToString(char value, char* text);
bool ToString(unsigned char value, char* text);
bool ToString(short value, char* text);
bool ToString(unsigned short value, char* text);
bool ToString(int value, char* text);
bool ToString(unsigned int value, char* text);
bool ToString(long value, char* text);
bool ToString(long long value, char* text);
bool ToString(unsigned long long value, char* text);

// Appends the blank-separated words of line; a word in double quotes may
// hold blanks. An unclosed quote ends parsing and drops that word.
bool ParseCommandLine(std::string line, std::vector<std::string>& words);

// Appends pointers to the tokens of text, which is split in place.
bool ParseTokens(const char* delimiters, char* text, std::vector<char*>& tokens);

// Checks a printf format of at most maxLength characters (NUL included) and
// lists what its conversions consume: '*' for each star, then the
// conversion character.
bool ParseFormatSpecifier(const char* format, unsigned int maxLength, std::vector<char>& arguments);
