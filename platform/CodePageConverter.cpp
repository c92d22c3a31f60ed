/*
 * Converts between Windows code pages and UTF-16 through iconv, with UTF-16LE as the other side.
 * Each thread caches one converter per code page and direction. Both directions feed iconv through
 * a 1024-byte buffer, appending what it writes on each pass. On a conversion error they emit one
 * replacement, skip the offending input and reset the converter's state before going on.
 */
#include "platform/CodePageConverter.h"

#include "platform/Utf.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <utility>

namespace ruvo::platform {

namespace {

// Only these code pages get an iconv charset name. Null means no converter, which both
// hasCodePageConverter and the cache rely on.
const char* charsetOf(int codePage)
{
    switch (codePage) {
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

// These four code pages get U+30FB, not the raw byte, when a byte cannot be decoded.
bool isDoubleByte(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// The converters of one thread, opened on first use and closed when the thread ends.
class ConverterCache {
public:
    ~ConverterCache()
    {
        for (auto& [key, cd] : m_converters)
            iconv_close(cd);
    }

    // Returns the converter from `from` to `to`, or (iconv_t)-1.
    iconv_t get(int codePage, bool decoding)
    {
        // The key includes the direction, because one code page needs separate decoding and
        // encoding converters.
        auto key = std::make_pair(codePage, decoding);
        if (auto it = m_converters.find(key); it != m_converters.end())
            return it->second;
        const char* charset = charsetOf(codePage);
        if (!charset)
            return iconv_t(-1);
        iconv_t cd = decoding ? iconv_open("UTF-16LE", charset) : iconv_open(charset, "UTF-16LE");
        // A failed open is not cached, so the next call tries again.
        if (cd != iconv_t(-1))
            m_converters.emplace(key, cd);
        return cd;
    }

private:
    std::map<std::pair<int, bool>, iconv_t> m_converters;
};

iconv_t converter(int codePage, bool decoding)
{
    // thread_local gives each thread its own converters and their conversion state; the cache's
    // destructor closes them when the thread ends.
    thread_local ConverterCache cache;
    return cache.get(codePage, decoding);
}

// Joins byte pairs into little-endian units; an odd trailing byte would be dropped.
void appendUnitsLE(std::u16string& out, const char* bytes, size_t count)
{
    for (size_t i = 0; i + 1 < count; i += 2)
        out += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
}

}

bool hasCodePageConverter(int codePage)
{
    return charsetOf(codePage) != nullptr;
}

std::u16string decodeCodePage(int codePage, const uint8_t* bytes, size_t count)
{
    std::u16string out;
    iconv_t cd = converter(codePage, true);
    if (cd == iconv_t(-1) || count == 0)
        return out;
    // Clears any shift state left in the cached converter by an earlier call.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.reserve(count);

    // The const_cast only fits iconv's non-const signature; iconv reads the input and does not
    // write it.
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    size_t inLeft = count;
    char buffer[1024];
    while (inLeft > 0) {
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        size_t result = iconv(cd, &in, &inLeft, &o, &outLeft);
        // Output produced before an error is kept before the error is handled.
        appendUnitsLE(out, buffer, size_t(o - buffer));
        if (result != size_t(-1))
            continue;
        // E2BIG only means the buffer filled up; the next pass drains it and continues from where
        // iconv stopped.
        if (errno == E2BIG)
            continue;
        // An invalid or incomplete sequence: replace its first byte and go on after it.
        uint8_t bad = uint8_t(*in);
        // Single-byte pages map the bad byte to the unit of the same value, so 0x81 becomes
        // U+0081.
        if (codePage == 65001)
            out += u'\xFFFD';
        else if (isDoubleByte(codePage))
            out += u'\x30FB';
        else
            out += char16_t(bad);
        ++in;
        --inLeft;
        // Drops any partial state from the skipped sequence so the next byte starts fresh.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

std::string encodeCodePage(int codePage, const char16_t* units, size_t count)
{
    std::string out;
    iconv_t cd = converter(codePage, false);
    if (cd == iconv_t(-1) || count == 0)
        return out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    // The input is laid out as UTF-16LE bytes to match the converter's source charset.
    std::string input(count * 2, '\0');
    for (size_t i = 0; i < count; ++i) {
        input[2 * i] = char(units[i] & 0xFF);
        input[2 * i + 1] = char(units[i] >> 8);
    }
    const char* replacement = codePage == 65001 ? "\xEF\xBF\xBD" : "?";

    char* in = input.data();
    size_t inLeft = input.size();
    char buffer[1024];
    out.reserve(count);
    while (inLeft > 0) {
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        size_t result = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buffer, size_t(o - buffer));
        if (result != size_t(-1) || errno == E2BIG)
            continue;
        // A character the code page lacks, or a broken surrogate: one replacement for it.
        size_t index = size_t(in - input.data()) / 2;
        char16_t unit = units[index];
        size_t skip = 2;
        // A valid surrogate pair is one character, so both units (4 bytes) are skipped behind a
        // single replacement. An unpaired surrogate skips only its own 2 bytes.
        if (isHighSurrogate(unit) && index + 1 < count && isLowSurrogate(units[index + 1]))
            skip = 4;
        out += replacement;
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

}
