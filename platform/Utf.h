#pragma once

#include <string>
#include <string_view>

namespace ruvo::platform {

// UTF-16 to UTF-8, as the file system and SDL want it. An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16. Each byte that does not start a well-formed sequence becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);

}
