// Decodes arbitrary bytes as text: the first byte picks a code page (the double-byte ones, a
// single-byte one, UTF-8, UTF-16 and UTF-32, and the numbers that fall back to the ANSI code page),
// the rest is the text. Decoding never fails; the result must encode again and read as code points
// without leaving the text, and UTF-8 must survive the way through UTF-16 and back.
#include "core/TextEncoding.h"
#include "platform/Utf.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const int codePages[] = { 932, 936, 949, 950, 874, 1252, 1200, 12000, 65001, 0, 437 };
    const int codePage = codePages[data[0] % std::size(codePages)];
    const uint8_t* text = data + 1;
    const uint8_t* end = data + size;

    std::u16string decoded = ruvo::util::decodeBytes(text, end, codePage);
    // The terminated form: 7 zero bytes hold a whole zero unit of 4 bytes wherever the text ends.
    std::string copy(reinterpret_cast<const char*>(text), end - text);
    std::string terminated = copy + std::string(7, '\0');
    ruvo::util::decodeBytes(terminated.c_str(), nullptr, codePage);
    std::string encoded = ruvo::util::encodeString(decoded, codePage);
    ruvo::util::decodeString(encoded, codePage);

    const char16_t* cursor = decoded.data();
    const char16_t* const last = decoded.data() + decoded.size();
    while (cursor < last) {
        ruvo::util::readUtf16CodePoint(cursor, last);
        if (cursor > last)
            std::abort();
    }

    // UTF-8 both ways: what comes back from UTF-16 is valid UTF-8 and converts to the same units.
    std::u16string wide = ruvo::platform::utf8ToUtf16(copy);
    std::string narrow = ruvo::platform::utf16ToUtf8(wide);
    if (ruvo::platform::utf8ToUtf16(narrow) != wide)
        std::abort();
    return 0;
}
