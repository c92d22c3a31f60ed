/*
 * Converts between byte text and UTF-16. UTF-16LE and UTF-32LE are handled by the local routines
 * below; every other code page goes to the platform converter after normalizeCodePage folds
 * unknown numbers into the ANSI code page. That code page is read from the environment once per
 * process and then cached. Decoding and encoding first fix the unit count, from an end pointer or
 * by scanning to a terminator, and then convert exactly that many units. Integer formatting writes
 * digits backwards into a fixed buffer and puts fill and sign in front of them.
 */
#include "core/TextEncoding.h"

#include "core/LittleEndian.h"
#include "platform/CodePageConverter.h"
#include "platform/Utf.h"

#include <cstdlib>
#include <cstring>

namespace ruvo::util {

namespace {

// Same number as CodePageShiftJis; used whenever the setting is absent or rejected.
constexpr int DefaultAnsiCodePage = 932;

int readAnsiCodePageSetting()
{
    // An unset or empty variable falls back to the default.
    const char* setting = std::getenv("TYR5_ANSI_CODE_PAGE");
    if (!setting || !*setting)
        return DefaultAnsiCodePage;
    char* rest = nullptr;
    // Base 10 only; rest points at the first byte strtol did not use.
    long value = std::strtol(setting, &rest, 10);
    // The whole string must be a number in 1..65535 that the platform can convert: "1252" passes
    // only if a converter exists, while "12x" and "0" are rejected.
    if (*rest != '\0' || value <= 0 || value > 65535 || !platform::hasCodePageConverter(int(value)))
        return DefaultAnsiCodePage;
    return int(value);
}

const uint8_t* asBytes(const void* p)
{
    return static_cast<const uint8_t*>(p);
}

// Number of complete units of `unitSize` bytes in [begin, end); a null end scans for a zero unit.
size_t countUnits(const uint8_t* begin, const uint8_t* end, size_t unitSize)
{
    // With an end, a partial trailing unit is dropped: 5 bytes in units of 2 give 2. An end before
    // begin gives 0.
    if (end)
        return end > begin ? size_t(end - begin) / unitSize : 0;
    size_t count = 0;
    // Without an end the scan has no bound, so the text must contain a unit whose bytes are all
    // zero.
    for (const uint8_t* p = begin;; p += unitSize, ++count) {
        bool zero = true;
        for (size_t k = 0; k < unitSize; ++k)
            zero = zero && p[k] == 0;
        if (zero)
            return count;
    }
}

std::u16string decodeUtf16LE(const uint8_t* begin, const uint8_t* end)
{
    size_t count = countUnits(begin, end, 2);
    // Low byte first: the bytes 0x41 0x00 give u'A'.
    std::u16string out(count, u'\0');
    for (size_t i = 0; i < count; ++i)
        out[i] = char16_t(begin[2 * i] | (begin[2 * i + 1] << 8));
    return out;
}

std::u16string decodeUtf32LE(const uint8_t* begin, const uint8_t* end)
{
    size_t count = countUnits(begin, end, 4);
    std::u16string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = begin + 4 * i;
        uint32_t v = core::loadLe32(p);
        // Above the BMP the value becomes a surrogate pair: 0x1F600 gives 0xD800 + (0xF600 >> 10)
        // = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (v > 0xFFFF) {
            // Values beyond U+10FFFF are not rejected; their high unit simply leaves the surrogate range.
            out += char16_t(0xD800 + ((v - 0x10000) >> 10));
            out += char16_t(0xDC00 + (v & 0x3FF));
        } else {
            out += char16_t(v);
        }
    }
    return out;
}

std::string encodeUtf16LE(const char16_t* begin, size_t count)
{
    std::string out(count * 2, '\0');
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = char(begin[i] & 0xFF);
        out[2 * i + 1] = char(begin[i] >> 8);
    }
    return out;
}

std::string encodeUtf32LE(const char16_t* begin, size_t count)
{
    std::string out;
    out.reserve(count * 4);
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = begin[i];
        // Only a high surrogate directly followed by a low one is combined; a lone surrogate of
        // either kind is written as its own 4-byte value.
        if (platform::isHighSurrogate(v) && i + 1 < count && platform::isLowSurrogate(begin[i + 1])) {
            v = platform::combineSurrogates(v, begin[i + 1]);
            ++i;
        }
        // Four bytes per code point, low byte first.
        for (int shift = 0; shift < 32; shift += 8)
            out += char((v >> shift) & 0xFF);
    }
    return out;
}

}

int getAnsiCodePage()
{
    // The function-local static is set on the first call only, so later changes to the environment
    // are not seen.
    static const int codePage = readAnsiCodePageSetting();
    return codePage;
}

int normalizeCodePage(int codePage)
{
    switch (codePage) {
    case CodePageShiftJis:
    case CodePageBig5:
    case CodePageUtf16LE:
    case CodePageUtf32LE:
    case CodePageUtf8:
        return codePage;
    default:
        // This includes 0, which the formatter passes to mean the ANSI code page.
        return getAnsiCodePage();
    }
}

std::u16string decodeBytes(const void* begin, const void* end, int codePage)
{
    // A null begin gives an empty string even when end is set.
    if (!begin)
        return {};
    const uint8_t* first = asBytes(begin);
    const uint8_t* last = asBytes(end);
    // Normalised first, so an unknown number reaches the platform converter as the ANSI code page.
    codePage = normalizeCodePage(codePage);
    if (codePage == CodePageUtf16LE)
        return decodeUtf16LE(first, last);
    if (codePage == CodePageUtf32LE)
        return decodeUtf32LE(first, last);
    // For byte code pages a null end means a C string ended by a 0 byte; the 2-byte and 4-byte
    // terminators are found by countUnits instead.
    size_t count = last ? (last > first ? size_t(last - first) : 0) : std::strlen(reinterpret_cast<const char*>(first));
    return platform::decodeCodePage(codePage, first, count);
}

std::u16string decodeCString(const char* text, int codePage)
{
    return decodeBytes(text, nullptr, codePage);
}

std::u16string decodeString(const std::string& text, int codePage)
{
    return decodeBytes(text.data(), text.data() + text.size(), codePage);
}

std::string encodeChars(const char16_t* begin, const char16_t* end, int codePage)
{
    if (!begin)
        return {};
    // An end before begin counts 0 units; a null end scans to the 0 unit.
    size_t count = 0;
    if (end)
        count = end > begin ? size_t(end - begin) : 0;
    else
        while (begin[count] != 0)
            ++count;
    codePage = normalizeCodePage(codePage);
    if (codePage == CodePageUtf16LE)
        return encodeUtf16LE(begin, count);
    if (codePage == CodePageUtf32LE)
        return encodeUtf32LE(begin, count);
    return platform::encodeCodePage(codePage, begin, count);
}

std::string encodeString(const std::u16string& text, int codePage)
{
    return encodeChars(text.data(), text.data() + text.size(), codePage);
}

std::string toAnsiString(const char16_t* text)
{
    return encodeChars(text, nullptr, getAnsiCodePage());
}

std::string toAnsi(const char16_t* text)
{
    return toAnsiString(text);
}

uint32_t readUtf16CodePoint(const char16_t*& cursor, const char16_t* end)
{
    // With a null end there is no bound check: a terminator is read as the value 0, and the cursor
    // moves past it.
    if (end && cursor >= end)
        return 0;
    uint32_t high = *cursor++;
    if (!platform::isHighSurrogate(high))
        return high;
    // A high surrogate that is the last unit before end is consumed, and 0 is returned.
    if (end && cursor == end)
        return 0;
    uint32_t low = *cursor++;
    // Both units stay consumed, so the caller does not see the bad low unit again.
    if (!platform::isLowSurrogate(low))
        return 0;
    return platform::combineSurrogates(high, low);
}

char16_t* formatDigits(uint32_t value, int radix, char16_t* begin, char16_t* end)
{
    if (radix < 2 || radix > 36 || begin == end)
        return end;
    char16_t* p = end;
    // A do-while, so that 0 still writes one digit. Writing stops at begin, so a buffer that is
    // too short keeps only the lowest digits. Example: 255 in radix 16 writes 'f' twice and
    // returns end - 2.
    do {
        uint32_t digit = value % uint32_t(radix);
        *--p = char16_t(digit < 10 ? u'0' + digit : u'a' + digit - 10);
        value /= uint32_t(radix);
    } while (value != 0 && p != begin);
    return p;
}

std::u16string intToWString(int32_t value, int radix, int width, char16_t fill)
{
    // The fill and sign steps also stop at the start of the buffer, so larger widths are capped at
    // 65 units.
    char16_t buffer[65];
    char16_t* const end = buffer + 65;
    bool negative = value < 0;
    // The magnitude as unsigned, so that the most negative value has one too.
    uint32_t magnitude = negative ? 0u - uint32_t(value) : uint32_t(value);
    // The sign counts toward the width: -5 with width 4 and fill '0' pads the digits to 3 and
    // gives "-005".
    int digitsWidth = negative ? width - 1 : width;

    char16_t* p = formatDigits(magnitude, radix, buffer, end);
    while (end - p < digitsWidth && p != buffer)
        *--p = fill;
    if (negative && p != buffer)
        *--p = u'-';
    return std::u16string(p, end);
}

std::u16string toDecimalWString(int32_t value, int width, char16_t fill)
{
    return intToWString(value, 10, width, fill);
}

}
