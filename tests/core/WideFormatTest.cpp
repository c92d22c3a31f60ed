/*
 * Checks formatString against printf-style specifiers read with Windows wide meanings. Plain %s
 * and %c take wide text, while %S, %hs and %C take narrow text. Length prefixes narrow or widen
 * integers, and bad input yields fixed output.
 */
#include "core/WideFormat.h"

#include <gtest/gtest.h>

using ruvo::util::formatString;

TEST(WideFormat, FollowsTheWindowsWideMeanings)
{
    std::u16string owned = u"owned";
    int32_t minus = -42;
    EXPECT_EQ(formatString(u"%s and %s", u"wide", owned), u"wide and owned");
    EXPECT_EQ(formatString(u"%S|%hs|%ls", "narrow", "\x82\xA0", u"l"), u"narrow|\x3042|l"); // narrow text is ANSI
    EXPECT_EQ(formatString(u"%c%C", u'\x3042', 'A'), u"\x3042" u"A");
    EXPECT_EQ(formatString(u"%d %i %u", minus, 7, 3u), u"-42 7 3");
    // Read as unsigned 32 bits, -42 becomes 2^32 - 42 = 4294967254.
    EXPECT_EQ(formatString(u"%u", minus), u"4294967254"); // 32 bits unless told otherwise
    EXPECT_EQ(formatString(u"%lld %I64u", int64_t(-5000000000), uint64_t(5000000000)), u"-5000000000 5000000000");
    // %hd keeps the low 16 bits (70000 - 65536 = 4464), and %hhu keeps the low 8 bits (300 - 256 =
    // 44).
    EXPECT_EQ(formatString(u"%hd %hhu", 70000, 300), u"4464 44");
    EXPECT_EQ(formatString(u"%x %X %#x %o %#o", 255, 255, 255, 8, 8), u"ff FF 0xff 10 010");
    EXPECT_EQ(formatString(u"[%5d|%-5d|%05d|%+d|% d|%.3d]", 42, 42, -42, 42, 42, 7), u"[   42|42   |-0042|+42| 42|007]");
    // Each star takes its number from the argument just before the converted one: width 4 for 1,
    // left-justified width 3 for "a", and precision 2, which cuts "abc" to "ab".
    EXPECT_EQ(formatString(u"[%*d|%-*s|%.*s]", 4, 1, 3, u"a", 2, u"abc"), u"[   1|a  |ab]");
    EXPECT_EQ(formatString(u"%.2f %e %g", 3.14159, 1500.0, 0.5), u"3.14 1.500000e+03 0.5");
    EXPECT_EQ(formatString(u"%p", reinterpret_cast<const void*>(0x1234)), u"0000000000001234");
    EXPECT_EQ(formatString(u"100%%"), u"100%");
}

TEST(WideFormat, BadFormatsAndMissingArgumentsStaySafe)
{
    // Only one argument is given, so %d with nothing left prints 0 and %n prints nothing. The
    // unknown %q is copied as it stands.
    EXPECT_EQ(formatString(u"%s|%d|%n|%q", u"x"), u"x|0||%q");
    EXPECT_EQ(formatString(u"%s %s"), u" ");
    // A type that does not fit its specifier gives that specifier's empty value: 0 for a number
    // and (null) for text.
    EXPECT_EQ(formatString(u"%d", u"text"), u"0");
    EXPECT_EQ(formatString(u"%s", 5), u"(null)");
    EXPECT_EQ(formatString(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
    EXPECT_EQ(formatString(u"end%"), u"end%");
    EXPECT_EQ(formatString(u"%999999999d", 1).size(), 4096u); // widths are capped
    // A null format with no arguments gives an empty string.
    EXPECT_EQ(ruvo::util::formatWide(nullptr, {}), u"");
}
