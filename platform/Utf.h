#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ruvo::platform {

// UTF-16 to UTF-8, as the file system and SDL want it. An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16. Each byte that does not start a well-formed sequence becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);

// UTF-16 surrogates: a high unit followed by a low one stands for one code point above U+FFFF.
constexpr bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr uint32_t combineSurrogates(uint32_t high, uint32_t low) { return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00); }

}
