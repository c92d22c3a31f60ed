/*
 * Tests the text-encoding helpers: choosing which code page to use, decoding bytes to UTF-16 and
 * encoding back, reading code points, formatting integers, and taking the ANSI code page from the
 * environment. Decoding stops at a terminator when no end is given. Bad input becomes replacement
 * characters without losing the characters around it. The ANSI setting is read once per process,
 * so the environment test runs each value in a child.
 */
#include "core/TextEncoding.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace ruvo::util;

namespace {

// Each int is truncated to one char, so values above 0x7F give the raw byte.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

}

TEST(TextEncoding, CodePagesOutsideTheHonouredSetMeanTheAnsiCodePage)
{
    EXPECT_EQ(getAnsiCodePage(), 932); // the default; the test environment does not change it
    // Only 932, 950, 1200, 12000 and 65001 are kept. Any other request, including 0, negative
    // numbers and 936, falls back to the ANSI code page (932 here).
    struct Case { int requested, used; } cases[] = {
        { 0, 932 }, { 932, 932 }, { 936, 932 }, { 949, 932 }, { 950, 950 }, { 1200, 1200 },
        { 1252, 932 }, { 12000, 12000 }, { 65001, 65001 }, { -1, 932 },
    };
    for (auto c : cases)
        EXPECT_EQ(normalizeCodePage(c.requested), c.used) << c.requested;
}

TEST(TextEncoding, DecodesWithExplicitEndOrUpToTheTerminator)
{
    const char* text = "abc";
    EXPECT_EQ(decodeBytes(text, text + 3, 932), u"abc");
    // A null end means the input is read up to its terminator.
    EXPECT_EQ(decodeBytes(text, nullptr, 932), u"abc");
    EXPECT_EQ(decodeBytes(nullptr, nullptr, 932), u"");
    EXPECT_EQ(decodeBytes(text + 2, text, 65001), u""); // end before begin
    // When the length is explicit, an embedded NUL is kept.
    EXPECT_EQ(decodeString(std::string("a\0b", 3), 65001), std::u16string(u"a\0b", 3));
}

TEST(TextEncoding, DecodesCodePagesAndReplacesBadBytesWithoutLosingTheRest)
{
    // Bad UTF-8 becomes U+FFFD, and each byte of a cut sequence gives its own U+FFFD. A bad byte
    // in 932 becomes U+30FB.
    struct Case { int codePage; std::string in; std::u16string out; } cases[] = {
        { 932, bytes({ 0x82, 0xA0, 'A' }), u"\u3042A" },
        { 936, bytes({ 0x82, 0xA0 }), u"\u3042" }, // treated as the ANSI code page 932
        { 950, bytes({ 0xA4, 0x40 }), u"\u4E00" },
        { 65001, "\xC3\xA9\xF0\x9F\x98\x80", u"\u00E9\U0001F600" },
        { 65001, "a\xFF" "b", u"a\uFFFDb" },
        { 65001, "a\xE3\x81", u"a\uFFFD\uFFFD" }, // cut sequence at the end
        { 932, "a\x80" "b", u"a\u30FBb" },
        { 932, "a\x82", u"a\u30FB" }, // lead byte without its trail byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeString(c.in, c.codePage), c.out) << c.codePage << " " << c.in;
}

TEST(TextEncoding, Utf16AndUtf32AreConvertedUnitByUnit)
{
    // Code page 1200 reads pairs of bytes little-endian, so 41 00 is 'A' and 3D D8 is 0xD83D.
    std::string utf16 = bytes({ 0x41, 0x00, 0x3D, 0xD8, 0x7F });
    EXPECT_EQ(decodeString(utf16, 1200), u"A\xD83D"); // odd trailing byte ignored, no surrogate check
    std::string terminated16 = bytes({ 0x42, 0x00, 0x00, 0x00, 0x43, 0x00 });
    // The zero unit ends the text, so "C" after it is not read.
    EXPECT_EQ(decodeBytes(terminated16.data(), nullptr, 1200), u"B");

    // Code page 12000 reads 4-byte little-endian values. 0x0001F600 becomes the pair D83D DE00,
    // and the 3 bytes left over are dropped.
    std::string utf32 = bytes({ 0x00, 0xF6, 0x01, 0x00, 0x41, 0x00, 0x00 });
    EXPECT_EQ(decodeString(utf32, 12000), u"\xD83D\xDE00"); // 7 bytes: one value
    // Only a zero value of all 4 bytes ends the text.
    std::string terminated32 = bytes({ 0x41, 0, 0, 0, 0, 0, 0, 0, 0x42, 0, 0, 0 });
    EXPECT_EQ(decodeBytes(terminated32.data(), nullptr, 12000), u"A");
}

TEST(TextEncoding, EncodesCodePages)
{
    // For 12000 a valid pair is joined into one value, and each lone surrogate is written as a
    // value of its own. In 65001 a lone surrogate becomes EF BF BD.
    struct Case { int codePage; std::u16string in; std::string out; } cases[] = {
        { 12000, u"\xD83D\xDE00", bytes({ 0x00, 0xF6, 0x01, 0x00 }) },
        { 12000, u"\xD83D", bytes({ 0x3D, 0xD8, 0x00, 0x00 }) },
        { 12000, u"\xDE00\xD83D", bytes({ 0x00, 0xDE, 0, 0, 0x3D, 0xD8, 0, 0 }) },
        { 1200, u"A\x3042", bytes({ 0x41, 0x00, 0x42, 0x30 }) },
        { 932, u"\x3042" u"b", bytes({ 0x82, 0xA0, 'b' }) },
        { 932, u"a\xD83D\xDE00" u"b", "a?b" }, // not in the code page: its default character
        { 932, u"a\xDC00" u"b", "a?b" },
        { 65001, u"\x00E9\xD83D\xDE00", "\xC3\xA9\xF0\x9F\x98\x80" },
        { 65001, u"a\xD800", "a\xEF\xBF\xBD" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeString(c.in, c.codePage), c.out) << c.codePage;

    const char16_t* terminated = u"xy";
    EXPECT_EQ(encodeChars(terminated, nullptr, 65001), "xy");
    EXPECT_EQ(encodeChars(nullptr, nullptr, 65001), "");
    // toAnsiString encodes with the ANSI code page, 932 here.
    EXPECT_EQ(toAnsiString(u"\x3042"), bytes({ 0x82, 0xA0 }));
    EXPECT_EQ(toAnsi(u"\x3042"), toAnsiString(u"\x3042"));
}

TEST(TextEncoding, ReadsCodePointsAndStopsAtBrokenPairs)
{
    // Units: [0] is a lone low surrogate, [1..2] are a valid pair, [3] is a high surrogate and [4]
    // is 'A'.
    const char16_t text[] = u"\xDC00" u"\xD83D\xDE00" u"\xD83D" u"A";
    const char16_t* cursor = text;
    const char16_t* end = text + 5;
    EXPECT_EQ(readUtf16CodePoint(cursor, end), 0xDC00u); // a lone low surrogate passes
    EXPECT_EQ(readUtf16CodePoint(cursor, end), 0x1F600u);
    EXPECT_EQ(readUtf16CodePoint(cursor, end), 0u); // high surrogate, then "A": both consumed
    EXPECT_EQ(cursor, end);
    // At the end, 0 is returned and the cursor stays put.
    EXPECT_EQ(readUtf16CodePoint(cursor, end), 0u);
    EXPECT_EQ(cursor, end);

    const char16_t* high = text + 3;
    EXPECT_EQ(readUtf16CodePoint(high, text + 4), 0u); // the range ends after the high surrogate
    EXPECT_EQ(high, text + 4);

    const char16_t* terminated = u"Z";
    // With a null end, reading stops at the terminator and then returns 0.
    EXPECT_EQ(readUtf16CodePoint(terminated, nullptr), u'Z');
    EXPECT_EQ(readUtf16CodePoint(terminated, nullptr), 0u);
}

TEST(TextEncoding, FormatsIntegers)
{
    // The width counts the sign, and the fill goes between the sign and the digits. A radix
    // outside 2 to 36 gives no digits: the fill alone for 5, and only "-" for -5.
    struct Case { int32_t value; int radix, width; char16_t fill; std::u16string out; } cases[] = {
        { 255, 16, 2, u'0', u"ff" },
        { 10, 16, 2, u'0', u"0a" },
        { 0, 10, 0, u' ', u"0" },
        { 7, 2, 0, u' ', u"111" },
        { INT32_MIN, 10, 0, u' ', u"-2147483648" },
        { -5, 10, 4, u'0', u"-005" },
        { -5, 10, 4, u' ', u"-  5" },
        { 35, 36, 0, u' ', u"z" },
        { 5, 1, 3, u'x', u"xxx" }, // no digits for a bad radix
        { -5, 37, 0, u' ', u"-" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(intToWString(c.value, c.radix, c.width, c.fill), c.out) << c.value << " " << c.radix;
    EXPECT_EQ(toDecimalWString(42, 3, u'0'), u"042");
    EXPECT_EQ(toDecimalWString(-42), u"-42");

    // The 65-character buffer bounds the width; a negative value then has no room for its sign.
    EXPECT_EQ(intToWString(1, 10, 100, u'0'), std::u16string(64, u'0') + u"1");
    EXPECT_EQ(intToWString(-1, 10, 100, u'0'), std::u16string(64, u'0') + u"1");

    char16_t buffer[3];
    // Digits are written back from the range's end, and the start of the digits is returned. With
    // 3 units, 12345 keeps only "345".
    EXPECT_EQ(formatDigits(12345, 10, buffer, buffer + 3), buffer); // stops at the buffer's start
    EXPECT_EQ(std::u16string(buffer, 3), u"345");
    // An empty range writes nothing and returns its start.
    EXPECT_EQ(formatDigits(1, 10, buffer, buffer), buffer);
}

TEST(TextEncoding, AnsiCodePageComesFromTheEnvironment)
{
    // The setting is read once per process, so each value is tried in a fresh child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto ansiWith = [](const char* value) {
        setenv("TYR5_ANSI_CODE_PAGE", value, 1);
        // A process exit status carries only its low 8 bits, so the code page is reduced modulo
        // 256. This gives 228, 168 and 164 for 1252, 936 and 932.
        std::exit(getAnsiCodePage() % 256);
    };
    EXPECT_EXIT(ansiWith("1252"), testing::ExitedWithCode(1252 % 256), "");
    EXPECT_EXIT(ansiWith("936"), testing::ExitedWithCode(936 % 256), "");
    EXPECT_EXIT(ansiWith("1200"), testing::ExitedWithCode(932 % 256), ""); // not an ANSI code page
    EXPECT_EXIT(ansiWith("x"), testing::ExitedWithCode(932 % 256), "");
}
