#pragma once

#include <cstdint>
#include <string>

// Conversions between byte text in a Windows code page and the engine's UTF-16 text, and integer
// formatting into UTF-16. All functions are stateless and may be called from any thread.
namespace ruvo::util {

// The code page numbers that survive normalisation; every other number means the ANSI code page.
constexpr int CodePageShiftJis = 932;
constexpr int CodePageBig5 = 950;
constexpr int CodePageUtf16LE = 1200;
constexpr int CodePageUtf32LE = 12000;
constexpr int CodePageUtf8 = 65001;

// The system ANSI code page: 932 unless the environment variable TYR5_ANSI_CODE_PAGE names another
// code page the system can convert.
int getAnsiCodePage();

// 932, 950, 1200, 12000 and 65001 stay; anything else becomes getAnsiCodePage().
int normalizeCodePage(int codePage);

// Bytes [begin, end) in a code page to UTF-16. A null end means: up to and excluding the terminator
// (a 0 byte; a 0 unit of 2 bytes for 1200, of 4 bytes for 12000). A null begin or an empty range
// gives an empty string. Bad bytes become replacement characters; they never empty the result.
std::u16string decodeBytes(const void* begin, const void* end, int codePage);
std::u16string decodeCString(const char* text, int codePage);
std::u16string decodeString(const std::string& text, int codePage);

// UTF-16 [begin, end) to bytes in a code page (null end: up to the 0 unit). Characters the code
// page lacks become its default character.
std::string encodeChars(const char16_t* begin, const char16_t* end, int codePage);
std::string encodeString(const std::u16string& text, int codePage);
// Terminated UTF-16 text to the ANSI code page; the two names are the same operation.
std::string toAnsiString(const char16_t* text);
std::string toAnsi(const char16_t* text);

// Reads the next code point of UTF-16 text and advances the cursor. `end` may be null (terminated
// text). Returns 0 at the end of the text and for a high surrogate not followed by a low one (the
// units read stay consumed); a lone low surrogate is returned as it is.
uint32_t readUtf16CodePoint(const char16_t*& cursor, const char16_t* end);

// The digits of value in radix 2..36 (lower-case letters), padded on the left with `fill` to
// `width` characters; a negative value gets its minus sign before the fill. At most 65 characters.
std::u16string intToWString(int32_t value, int radix, int width, char16_t fill);
std::u16string toDecimalWString(int32_t value, int width = 0, char16_t fill = u' ');

// Writes the digits of value backwards into [begin, end) and returns the first digit written.
// A radix outside 2..36 or an empty buffer writes nothing and returns end.
char16_t* formatDigits(uint32_t value, int radix, char16_t* begin, char16_t* end);

}
