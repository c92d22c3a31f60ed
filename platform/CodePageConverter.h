#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ruvo::platform {

// True when the system has a converter for this Windows code page (932, 936, 949, 950, 874,
// 1250 to 1258 and 65001). UTF-16 and UTF-32 are converted by the engine itself and are not listed.
bool hasCodePageConverter(int codePage);

// Converts bytes in a code page to UTF-16. It never fails on bad text: a byte that does not start
// a character becomes U+FFFD in UTF-8, U+30FB in the double-byte code pages and U+0080..U+00FF (the
// byte itself) in the single-byte ones, and the conversion goes on with the next byte. A code page
// without a converter gives an empty result.
std::u16string decodeCodePage(int codePage, const uint8_t* bytes, size_t count);

// Converts UTF-16 to bytes in a code page. A character the code page cannot hold, or an unpaired
// surrogate, becomes '?' (U+FFFD in UTF-8). A code page without a converter gives an empty result.
std::string encodeCodePage(int codePage, const char16_t* units, size_t count);

}
