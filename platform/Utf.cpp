/*
 * Converts between UTF-16 and UTF-8 without ever failing. Ill-formed input becomes U+FFFD, one
 * unpaired surrogate or one bad byte at a time, so the output is always well-formed. The encoders
 * receive only code points the callers have already checked: at most U+10FFFF and never a
 * surrogate.
 */
#include "platform/Utf.h"

#include <cstdint>

namespace ruvo::platform {

namespace {

void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

void appendUtf16(std::u16string& out, uint32_t cp)
{
    if (cp < 0x10000) {
        out += char16_t(cp);
    } else {
        // For U+1F600 the subtraction leaves 0xF600, which splits into 0x3D and 0x200, giving D83D
        // DE00.
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    }
}

// Decodes one well-formed UTF-8 sequence at text[i]; returns its length, or 0 when it is malformed.
size_t decodeUtf8Sequence(std::string_view text, size_t i, uint32_t& cp)
{
    auto byteAt = [&](size_t k) { return uint8_t(text[k]); };
    uint8_t lead = byteAt(i);
    size_t length;
    uint32_t minimum;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed.
    if (text.size() - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        uint8_t b = byteAt(i + k);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // minimum rejects overlong forms such as E0 80 80 (code point 0). Encoded surrogates are not
    // valid code points in UTF-8.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    // Each unit yields at least one byte, so the input length is a lower bound.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t unit = text[i];
        // A high surrogate at the end, or one followed by anything but a low one, falls to the
        // replacement branch, as does a lone low surrogate.
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            appendUtf8(out, combineSurrogates(unit, text[i + 1]));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Each UTF-16 unit needs at least one UTF-8 byte, so this reserve is never too small.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        size_t length = decodeUtf8Sequence(text, i, cp);
        // Only the lead byte is skipped, so the following bytes are tried again: E2 82 41 yields
        // FFFD, FFFD, then A.
        if (length == 0) {
            out += u'\xFFFD';
            ++i;
        } else {
            appendUtf16(out, cp);
            i += length;
        }
    }
    return out;
}

}
