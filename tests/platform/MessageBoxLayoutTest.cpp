/*
 * Tests the message box's text wrapping, width measuring, box placement and UTF-8 decoding against
 * a fake font with fixed advances, so each expected line can be worked out by hand. Wrapping is
 * checked first on hand-made cases, then on properties that must hold for any text and width.
 * layoutMessageBox is checked for keeping lines and buttons inside the box and for cutting text
 * too tall for it. Decoding is checked on good input and on malformed bytes.
 */
#include "platform/MessageBoxLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ruvo::platform;

namespace {

// Full-width characters 16 pixels wide, everything else 8.
int32_t boxTestAdvance(char32_t c)
{
    // Code points from U+2E80 up, which covers kana and kanji, count as full width.
    return c >= 0x2E80 ? 16 : 8;
}

// Wrapping drops the spaces at cuts and the explicit newlines, so both sides of a comparison are
// stripped of these first.
std::u32string boxTestWithoutSpaces(std::u32string_view text)
{
    std::u32string out;
    for (char32_t c : text)
        if (c != U' ' && c != U'\n')
            out += c;
    return out;
}

}

TEST(MessageBoxLayoutTest, WrapsAtTheWidth)
{
    struct Case {
        const char* name;
        std::u32string text;
        int32_t width;
        std::vector<std::u32string> lines;
    };
    // Worked example: at width 48 three 16-pixel characters fit, but あいう would leave 。 to start
    // the next line, so う moves down with it, giving あい, う。え, お. At width 80, ten 8-pixel
    // characters fit: "the quick" is 72 pixels, and adding " brown" would pass 80.
    const Case cases[] = {
        { "Japanese breaks between any characters", U"あいうえおかきくけこ", 64, { U"あいうえ", U"おかきく", U"けこ" } },
        { "no line starts with a stop", U"あいう。えお", 48, { U"あい", U"う。え", U"お" } },
        { "no line ends with an opening bracket", U"あいう「え」", 64, { U"あいう", U"「え」" } },
        { "Latin breaks at spaces", U"the quick brown fox", 80, { U"the quick", U"brown fox" } },
        { "explicit line breaks are kept", U"ab\n\ncd\r\nef", 80, { U"ab", U"", U"cd", U"ef" } },
        { "a word wider than the line breaks where it is full", U"abcdefghijklmnopqrstuvwxyz", 80,
            { U"abcdefghij", U"klmnopqrst", U"uvwxyz" } },
        { "paths break after their separators", U"/home/player/.local/share", 96, { U"/home/", U"player/", U".local/share" } },
        { "Japanese then a file name", U"読めません: save01.dat", 96, { U"読めません:", U"save01.dat" } },
        { "a character wider than the line stands alone", U"aあb", 8, { U"a", U"あ", U"b" } },
        { "tabs become spaces", U"a\tb", 80, { U"a b" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrapMessageBoxText(c.text, c.width, boxTestAdvance), c.lines);
    }
}

// Whatever the text and the width, the lines are no wider than the width (a single character may
// be) and together hold every character but the spaces at the cuts.
TEST(MessageBoxLayoutTest, LinesStayWithinTheWidthAndKeepTheText)
{
    const std::u32string texts[] = {
        U"シナリオファイルが壊れているか、対応していない形式です。\n\n詳しくはログファイルに書きました:\n"
        U"/home/player/.local/share/tyr5/user.log",
        U"Failed to load game. The program will restart, and the settings are kept as they were before.",
        std::u32string(500, U'x'),
        U"「セーブデータ」を読み込めませんでした。（ファイルが壊れています）ーーーーー。。。。",
    };
    for (const std::u32string& text : texts) {
        // The widths run from 8, narrower than one full-width character, up to wider than most
        // texts.
        for (int32_t width : { 8, 16, 40, 100, 333, 1000 }) {
            SCOPED_TRACE(testing::Message() << "width " << width);
            std::vector<std::u32string> lines = wrapMessageBoxText(text, width, boxTestAdvance);
            std::u32string joined;
            for (const std::u32string& line : lines) {
                // A one-character line may exceed the width, because a character such as あ at
                // width 8 still has to stand alone.
                if (line.size() > 1) {
                    EXPECT_LE(measureMessageBoxText(line, boxTestAdvance), width);
                }
                joined += line;
            }
            // No character other than the spaces at cuts may be lost or duplicated across the
            // lines.
            EXPECT_EQ(boxTestWithoutSpaces(joined), boxTestWithoutSpaces(text));
        }
    }
}

TEST(MessageBoxLayoutTest, PlacesTextAndButtonsInsideTheBox)
{
    MessageBoxMetrics metrics { 16, 24, 600, 400 };
    std::u32string text = U"設定ファイルが壊れていました。既定の設定で始めます。 " + std::u32string(300, U'a');
    MessageBoxLayout layout = layoutMessageBox(text, { U"続ける", U"中止" }, metrics, boxTestAdvance);
    EXPECT_LE(layout.width, metrics.maxWidth);
    EXPECT_LE(layout.height, metrics.maxHeight);
    ASSERT_FALSE(layout.lines.empty());
    for (const MessageBoxTextLine& line : layout.lines) {
        EXPECT_GE(line.x, 0);
        // The right margin must be at least the left one, which is line.x.
        EXPECT_LE(line.x + line.width, layout.width - line.x) << "lines keep the margin on the right too";
        // Every text line must end above the band that holds the buttons.
        EXPECT_LE(line.y + metrics.lineHeight, layout.bandTop);
    }
    ASSERT_EQ(layout.buttons.size(), 2u);
    const auto& first = layout.buttons[0];
    const auto& second = layout.buttons[1];
    EXPECT_LT(first.frame.right(), second.frame.x) << "from left to right, apart";
    EXPECT_LE(second.frame.right(), layout.width);
    for (const auto& button : layout.buttons) {
        EXPECT_GE(button.frame.y, layout.bandTop);
        EXPECT_LE(button.frame.bottom(), layout.height);
        EXPECT_GE(button.labelX, button.frame.x);
        EXPECT_LE(button.labelX + button.labelWidth, button.frame.right());
    }

    // A short text still gets a box of some width, with its one button at the right.
    MessageBoxLayout small = layoutMessageBox(U"OK?", { U"OK" }, metrics, boxTestAdvance);
    // Even a three-character text must get a box at least 192 pixels wide.
    EXPECT_GE(small.width, 12 * 16);
    ASSERT_EQ(small.lines.size(), 1u);
    // A lone button sits at the right with the same margin that the text keeps on the left.
    EXPECT_EQ(small.width - small.buttons[0].frame.right(), small.lines[0].x);
}

TEST(MessageBoxLayoutTest, CutsATextTallerThanTheBoxWithAnEllipsis)
{
    MessageBoxMetrics metrics { 16, 20, 600, 300 };
    std::u32string text;
    // A hundred lines are far taller than the box allows, so the layout must drop some.
    for (int i = 0; i < 100; ++i)
        text += U"line\n";
    MessageBoxLayout layout = layoutMessageBox(text, { U"OK" }, metrics, boxTestAdvance);
    EXPECT_LE(layout.height, metrics.maxHeight);
    ASSERT_GT(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines.front().text, U"line");
    // The first line is kept as written, and the last line that still fits becomes a lone
    // ellipsis.
    EXPECT_EQ(layout.lines.back().text, U"\u2026");
}

TEST(MessageBoxLayoutTest, DecodesUtf8)
{
    EXPECT_EQ(utf8ToCodePoints("a\xE3\x81\x82\xF0\x9F\x98\x80"), U"a\u3042\U0001F600");
    // A stray continuation byte, an overlong form and a cut sequence each become U+FFFD per byte.
    EXPECT_EQ(utf8ToCodePoints("\x80" "b"), U"\uFFFDb");
    // An overlong two-byte form is refused and yields one U+FFFD per byte rather than one code
    // point.
    EXPECT_EQ(utf8ToCodePoints("\xC0\xAF"), U"\uFFFD\uFFFD");
    // This three-byte sequence is missing its last byte, and each of its two bytes becomes U+FFFD.
    EXPECT_EQ(utf8ToCodePoints("\xE3\x81"), U"\uFFFD\uFFFD");
}
