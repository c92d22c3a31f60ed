/*
 * Checks UTF-8 and UTF-16 conversion both ways on empty text, basic-plane text and a surrogate
 * pair. Broken input becomes U+FFFD: lone or reversed surrogates, an overlong form, an encoded
 * surrogate and a cut-off sequence.
 */
#include "platform/Utf.h"

#include <gtest/gtest.h>

using namespace ruvo::platform;

TEST(Utf, ConvertsBothWaysAndReplacesBrokenText)
{
    struct Case { std::u16string utf16; std::string utf8; } roundTrips[] = {
        { u"", "" },
        { u"A\x00E9\x3042", "A\xC3\xA9\xE3\x81\x82" },
        { u"\xD83D\xDE00", "\xF0\x9F\x98\x80" },
    };
    for (const auto& c : roundTrips) {
        EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8);
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16);
    }
    EXPECT_EQ(utf16ToUtf8(u"a\xDC00\xD800"), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(utf8ToUtf16("a\xC0\xAF" "b"), u"a\xFFFD\xFFFD" u"b"); // overlong form
    EXPECT_EQ(utf8ToUtf16("\xED\xA0\x80"), u"\xFFFD\xFFFD\xFFFD"); // encoded surrogate
    EXPECT_EQ(utf8ToUtf16("\xE3\x81"), u"\xFFFD\xFFFD");
}
