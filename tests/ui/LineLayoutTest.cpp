#include "tests/support/ui/FixedMetricMeasurer.h"
#include "tests/support/ui/TestText.h"
#include "ui/AutoIndent.h"
#include "ui/Document.h"
#include "ui/LayoutedLogicalLine.h"
#include "ui/LineMode.h"
#include "ui/LogicalLine.h"
#include "ui/RubyText.h"
#include "ui/TabSet.h"

#include <gtest/gtest.h>

using namespace ruvo::textlayout;
using namespace ruvo::textlayout::test;

namespace {

// The test font: em 16, full width 16, Latin-1 8, Japanese punctuation 8 (plus its spacing).
const FixedMetricMeasurer s_font;

struct BreakCase {
    const char* name;
    const char16_t* text;
    int width;
    std::vector<std::u32string> lines;
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name << " at width " << c.width; }

class LineBreaking : public testing::TestWithParam<BreakCase> { };

TEST_P(LineBreaking, VisualLines)
{
    Document document;
    appendText(document, GetParam().text, s_font);
    document.setWrapWidth(GetParam().width);
    document.relayout();
    EXPECT_EQ(visualLineTexts(document, 0), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Table, LineBreaking,
    testing::Values(
        // Exact fit: badness 0 at the first candidate.
        BreakCase { "ExactFit", u"あいうえおかきくけこ", 80, { U"あいうえお", U"かきくけこ" } },
        // A full stop may not start a line: it pulls a character along.
        BreakCase { "FullStopPullsACharacter", u"あいうえお。かきく", 80, { U"あいうえ", U"お。かきく" } },
        // The half em after a full stop may fall past the line end.
        BreakCase { "HalfEmAfterFullStopPastTheEnd", u"あいうえ。かきく", 72, { U"あいうえ。", U"かきく" } },
        // A closing bracket and an ideographic comma stay on the line before.
        BreakCase { "ClosingBracketPullsACharacter", u"あいうえお」かき", 80, { U"あいうえ", U"お」かき" } },
        BreakCase { "CommaPullsACharacter", u"あいうえお、かき", 80, { U"あいうえ", U"お、かき" } },
        // An opening bracket is not left at a line end.
        BreakCase { "OpeningBracketNotAtLineEnd", u"あいうえ「かき」", 80, { U"あいうえ", U"「かき」" } },
        // Small kana and the prolonged sound mark do not start a line.
        BreakCase { "SmallKanaPullsACharacter", u"あいうえおっか", 80, { U"あいうえ", U"おっか" } },
        BreakCase { "ProlongedSoundMarkPullsACharacter", u"アイウエオーカ", 80, { U"アイウエ", U"オーカ" } },
        // Compression: the half em after the comma shrinks so that the line fits.
        BreakCase { "CompressesCommaSpace", u"あ、いうえお", 60, { U"あ、いう", U"えお" } },
        // Latin words break at spaces; the space stays at the end of the line.
        BreakCase { "LatinWordsBreakAtSpaces", u"hello world foo", 48, { U"hello ", U"world ", U"foo" } },
        // A word longer than the line is broken where it stops fitting.
        BreakCase { "LongWordForcedBreak", u"abcdefghij", 40, { U"abcde", U"fghij" } },
        // Numbers with a decimal point or a currency sign stay together.
        BreakCase { "DecimalNumberStaysTogether", u"あいう12.5", 64, { U"あいう", U"12.5" } },
        BreakCase { "CurrencyAndDigitsStayTogether", u"あいう$100", 64, { U"あいう", U"$100" } },
        // Surrogate pairs are one character each.
        BreakCase { "SurrogatePairs", u"\U00020B9F\U00020B9F\U00020B9F\U00020B9F\U00020B9F", 48,
            { U"\U00020B9F\U00020B9F\U00020B9F", U"\U00020B9F\U00020B9F" } },
        // Trailing ideographic spaces do not count for the fit.
        BreakCase { "TrailingIdeographicSpaces", u"あいう\u3000\u3000\u3000かき", 80, { U"あいう\u3000\u3000\u3000", U"かき" } }),
    [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

struct Laid {
    Document document;
    std::vector<std::shared_ptr<TestInline>> inlines;
};

std::unique_ptr<Laid> layOut(std::u16string_view text, int width, LineMode mode = {}, TabSet tabs = {})
{
    auto laid = std::make_unique<Laid>();
    laid->document.setLineMode(mode);
    laid->document.setTabSet(tabs);
    laid->document.clear();
    laid->inlines = appendText(laid->document, text, s_font);
    laid->document.setWrapWidth(width);
    laid->document.relayout();
    return laid;
}

TEST(LineLayout, JustifiesAllButTheLastLine)
{
    auto laid = layOut(u"あいうえお。かきく", 80);
    // Line 1 "あいうえ" is 64 of 80: the 16 pixels go first to the quarter-em stretch, then to the
    // break opportunities.
    EXPECT_EQ(placedXs(laid->document, 0), (std::vector<int> { 0, 21, 42, 64, 0, 16, 32, 48, 64 }));
}

TEST(LineLayout, JustifyAllAlsoStretchesTheLastLine)
{
    LineMode mode;
    mode.align = LineMode::JustifyAll;
    auto laid = layOut(u"あいう", 80, mode);
    // 32 pixels over two boundaries: 4 + 12 each.
    EXPECT_EQ(placedXs(laid->document, 0), (std::vector<int> { 0, 32, 64 }));
}

TEST(LineLayout, QuarterEmSpacing)
{
    // A quarter em between Japanese and half-width text, and on both sides of a middle dot.
    auto laid = layOut(u"あaあ・あ", 200, LineMode { .align = LineMode::Start });
    EXPECT_EQ(placedXs(laid->document, 0), (std::vector<int> { 0, 20, 32, 52, 64 }));
    auto& line = *laid->document.layoutedLines()[0];
    EXPECT_EQ(line.item(1).previousBoundary->mixedSpace, 4);
    EXPECT_EQ(line.item(1).previousBoundary->minSpace, 2);
    EXPECT_EQ(line.item(3).previousBoundary->dotSpace, 4);
    EXPECT_EQ(line.item(3).previousBoundary->minSpace, 0);
}

TEST(LineLayout, CompressesBracketSpaceToFit)
{
    auto laid = layOut(u"あ、いうえお", 60);
    EXPECT_EQ(placedXs(laid->document, 0), (std::vector<int> { 0, 16, 28, 44, 0, 16 }));
}

TEST(LineLayout, TrailingSpacesGetNoAdjustment)
{
    auto laid = layOut(u"あいう\u3000\u3000\u3000かき", 80);
    EXPECT_EQ(placedXs(laid->document, 0), (std::vector<int> { 0, 32, 64, 80, 96, 112, 0, 16 }));
}

TEST(LineLayout, Alignment)
{
    struct Case {
        int align;
        std::vector<int> xs;
    };
    const Case cases[] = {
        { LineMode::Start, { 0, 16 } },
        { LineMode::End, { 48, 64 } },
        { LineMode::Centre, { 24, 40 } },
    };
    for (auto& c : cases) {
        LineMode mode;
        mode.align = c.align;
        auto laid = layOut(u"あい", 80, mode);
        EXPECT_EQ(placedXs(laid->document, 0), c.xs) << c.align;
    }
}

TEST(LineLayout, CentringALineWithATabMovesOnlyTheTextAfterIt)
{
    LineMode mode;
    mode.align = LineMode::Centre;
    auto laid = layOut(u"a\tあ", 100, mode, TabSet { { 32 } });
    // The tab reaches 32; "あ" ends at 48, so the text after the tab moves by (100 - 48) / 2.
    EXPECT_EQ(placedXs(laid->document, 0), (std::vector<int> { 0, 8, 58 }));
}

TEST(LineLayout, TabStops)
{
    auto laid = layOut(u"a\tb\tc\td", 200, LineMode { .align = LineMode::Start }, TabSet { { 40, 100 } });
    // Stops at 40 and 100; past the last stop a tab reaches the end of the line, and "d" wraps.
    EXPECT_EQ(placedXs(laid->document, 0), (std::vector<int> { 0, 8, 40, 48, 100, 108, 0 }));
    ASSERT_EQ(visualLineTexts(laid->document, 0).size(), 2u);
}

TEST(LineLayout, TabPastTheStopsWrapsTheTextAfterIt)
{
    auto laid = layOut(u"aaaaaa\tb", 100, {}, TabSet { { 40 } });
    EXPECT_EQ(visualLineTexts(laid->document, 0), (std::vector<std::u32string> { U"aaaaaa\t", U"b" }));
    EXPECT_EQ(laid->inlines[7]->placedX, 0);
    EXPECT_EQ(laid->inlines[7]->placedLine, 1);
}

TEST(LineLayout, SpacesAtTheLineStartAreEmpty)
{
    // A space at x = 0 has no width; an ideographic space keeps its width only as the paragraph's first.
    auto laid = layOut(u" ab", 100, LineMode { .align = LineMode::Start });
    EXPECT_EQ(placedXs(laid->document, 0), (std::vector<int> { 0, 0, 8 }));
    laid = layOut(u"\u3000あ", 100, LineMode { .align = LineMode::Start });
    EXPECT_EQ(placedXs(laid->document, 0), (std::vector<int> { 0, 16 }));
    laid = layOut(u"あいう\u3000え", 48, LineMode { .align = LineMode::Start });
    EXPECT_EQ(visualLineTexts(laid->document, 0), (std::vector<std::u32string> { U"あいう", U"\u3000え" }));
    EXPECT_EQ(laid->inlines[4]->placedX, 0);
}

TEST(LineLayout, AutoIndentMarkerIndentsTheWrappedLines)
{
    // With AutoIndent {0, 0, 0} the wrapped lines start where the marker stands.
    auto laid = layOut(u"「\x1Fあいうえおか", 56);
    EXPECT_EQ(visualLineTexts(laid->document, 0), (std::vector<std::u32string> { U"「\x1Fあいう", U"えおか" }));
    EXPECT_EQ(placedXs(laid->document, 0), (std::vector<int> { 0, 8, 8, 24, 40, 8, 24, 40 }));
}

TEST(LineLayout, AutoIndentModes)
{
    struct Case {
        AutoIndent autoIndent;
        int markerX; // where the text after the marker starts
        int wrappedX;
    };
    const Case cases[] = {
        // The marker stands at x = 16.
        { { 1, 24, 0 }, 24, 24 }, // to an absolute offset
        { { 2, 8, 0 }, 24, 24 },  // relative to the marker
        { { 0, 0, 4 }, 16, 20 },  // extra moves only the wrapped lines
        { { 1, -5, 0 }, 16, 0 },  // negative offsets are clamped
    };
    for (auto& c : cases) {
        Document document;
        document.setAutoIndent(c.autoIndent);
        document.setLineMode(LineMode { .align = LineMode::Start });
        document.clear();
        auto inlines = appendText(document, u"あ\x1Fいうえおかきくけ", s_font);
        document.setWrapWidth(96);
        document.relayout();
        EXPECT_EQ(inlines[2]->placedX, c.markerX) << c.autoIndent.mode << " " << c.autoIndent.offset;
        auto lines = visualLineTexts(document, 0);
        ASSERT_GE(lines.size(), 2u);
        size_t firstOfSecond = lines[0].size();
        EXPECT_EQ(inlines[firstOfSecond]->placedX, c.wrappedX) << c.autoIndent.mode << " " << c.autoIndent.offset;
    }
}

TEST(LineLayout, IndentsAndEndIndent)
{
    LineMode mode;
    mode.firstIndent = 16;
    mode.indent = 8;
    mode.endIndent = 8;
    mode.align = LineMode::Start;
    auto laid = layOut(u"あいうえおかきくけこ", 96, mode);
    // avail is 72 on the first line (4 characters) and 80 on the following ones (5).
    EXPECT_EQ(visualLineTexts(laid->document, 0), (std::vector<std::u32string> { U"あいうえ", U"おかきくけ", U"こ" }));
    EXPECT_EQ(laid->inlines[0]->placedX, 16);
    EXPECT_EQ(laid->inlines[4]->placedX, 8);
    auto& line = *laid->document.layoutedLines()[0];
    EXPECT_EQ(line.lineWidthAt(0), 8 + 16 + 64);
    EXPECT_EQ(line.lineWidthAt(1), 8 + 8 + 80);
    EXPECT_EQ(line.lineWidthAt(2), 8 + 8 + 16);
    EXPECT_EQ(line.lineWidthAt(3), 0);
    EXPECT_EQ(line.widestLine(), 96);
}

TEST(LineLayout, VerticalPlacement)
{
    Document document;
    LineMode mode;
    mode.spaceAbove = 2;
    mode.spaceBelow = 3;
    mode.lineSpacing = 4;
    mode.paragraphSpacing = 10;
    document.setLineMode(mode);
    document.setDefaultLineBox(20, 16);
    document.clear();
    auto inlines = appendText(document, u"あいうえ\nか", s_font);
    document.setWrapWidth(32);
    document.relayout();
    // Each line box: 2 above the ascent 16, 3 below the descent 4: 25 high, baseline 18 below its top.
    auto& first = *document.layoutedLines()[0];
    ASSERT_EQ(first.linePositions().size(), 2u);
    EXPECT_EQ(first.linePositions()[0].top, 0);
    EXPECT_EQ(first.linePositions()[0].bottom, 25);
    EXPECT_EQ(first.linePositions()[1].top, 29);
    EXPECT_EQ(first.endY(), 54);
    EXPECT_EQ(document.layoutedLines()[1]->topY(), 64);
    EXPECT_EQ(document.totalHeight(), 89);
    EXPECT_EQ(inlines[0]->placedY, 18);
    EXPECT_EQ(inlines[2]->placedY, 29 + 18);
    EXPECT_EQ(inlines[2]->placedLine, 1);
    EXPECT_EQ(inlines[4]->placedY, 64 + 18);
    EXPECT_EQ(inlines[4]->placedLine, 2);
}

TEST(LineLayout, VerticalAlignInTheLineBox)
{
    // Line box 20 high with ascent 16; the inline is 16 high with ascent 14.
    const int expectedOffsets[] = { -2, 0, 0, 2, 14 };
    for (int align = 0; align < 5; ++align) {
        Document document;
        document.setDefaultLineBox(20, 16);
        document.clear();
        auto inlines = appendText(document, u"あ", s_font);
        inlines[0]->verticalAlign = align;
        document.setWrapWidth(100);
        document.relayout();
        EXPECT_EQ(document.layoutedLines()[0]->item(0).baselineOffset, expectedOffsets[align]) << align;
    }
}

TEST(LineLayout, RubyWiderThanItsBasePadsAndOverhangs)
{
    const FixedMetricMeasurer rubyFont(8);
    Document document;
    auto inlines = appendText(document, u"あ漢字い", s_font);
    attachRuby({ inlines[1], inlines[2] }, u"かんじかんじ", rubyFont);
    document.setWrapWidth(200);
    document.setLineMode(LineMode { .align = LineMode::Start });
    document.setCurrentLineMode(LineMode { .align = LineMode::Start });
    document.relayout();
    // 48 of ruby over 32 of base: 8 more per base, split 4 / 4, less the overhang onto the kana outside.
    auto& line = *document.layoutedLines()[0];
    EXPECT_EQ(line.item(1).rubyPadLeft, 0);
    EXPECT_EQ(line.item(1).rubyPadRight, 4);
    EXPECT_EQ(line.item(2).rubyPadLeft, 4);
    EXPECT_EQ(line.item(2).rubyPadRight, 0);
    EXPECT_EQ(placedXs(document, 0), (std::vector<int> { 0, 16, 40, 56 }));
    // The ruby is centred over the padded base: it starts (48 - 32) / 2 / 2 before the first base.
    auto& ruby = *inlines[1]->ruby;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ruby.characters[i]->placedX, 12 + 8 * i) << i;
    // The line grows by the ruby's height above the base: base baseline 22, ruby baseline 22 - 14 - 1.
    EXPECT_EQ(inlines[1]->placedY, 22);
    EXPECT_EQ(ruby.characters[0]->placedY, 7);
    EXPECT_EQ(document.layoutedLines()[0]->linePositions()[0].bottom, 24);
    for (auto& character : ruby.characters)
        EXPECT_EQ(static_cast<TestInline&>(*character).placeCount, 1);
    for (auto& base : inlines)
        EXPECT_EQ(base->placeCount, 1);
}

TEST(LineLayout, RubyPaddingSplitsTheExcessEvenly)
{
    // 3 bases of 16 under 58 pixels of ruby: 10 more, 4 + 3 + 3 (the first excess mod count get one
    // more); at the paragraph start and end there is nothing to overhang.
    const FixedMetricMeasurer rubyFont(8);
    Document document;
    auto inlines = appendText(document, u"漢字列", s_font);
    auto ruby = attachRuby(inlines, u"ab", rubyFont);
    ruby->characters[0]->advance = 29;
    ruby->characters[1]->advance = 29;
    ruby->totalAdvance = 58;
    document.setWrapWidth(200);
    document.relayout();
    auto& line = *document.layoutedLines()[0];
    EXPECT_EQ(line.item(0).rubyPadLeft, 2);
    EXPECT_EQ(line.item(0).rubyPadRight, 2);
    EXPECT_EQ(line.item(1).rubyPadLeft, 1);
    EXPECT_EQ(line.item(1).rubyPadRight, 2);
    EXPECT_EQ(line.item(2).rubyPadLeft, 1);
    EXPECT_EQ(line.item(2).rubyPadRight, 2);
}

TEST(LineLayout, RubyNarrowerThanItsBaseIsSpreadOut)
{
    const FixedMetricMeasurer rubyFont(8);
    Document document;
    auto inlines = appendText(document, u"漢字", s_font);
    auto ruby = attachRuby(inlines, u"かん", rubyFont);
    document.setWrapWidth(200);
    document.relayout();
    // 16 pixels to spare over 2 characters: 4 before the first, 8 after each.
    EXPECT_EQ(ruby->characters[0]->placedX, 4);
    EXPECT_EQ(ruby->characters[1]->placedX, 20);
}

TEST(LineLayout, OnePartRubyNeverBreaksInside)
{
    Document document;
    auto inlines = appendText(document, u"あいう漢字", s_font);
    const FixedMetricMeasurer rubyFont(8);
    attachRuby({ inlines[3], inlines[4] }, u"かんじ", rubyFont);
    document.setWrapWidth(64);
    document.relayout();
    EXPECT_EQ(visualLineTexts(document, 0), (std::vector<std::u32string> { U"あいう", U"漢字" }));
}

TEST(LineLayout, MultiPartRubyBreaksBetweenItsParts)
{
    Document document;
    auto inlines = appendText(document, u"あいう明日", s_font);
    const FixedMetricMeasurer rubyFont(8);
    auto marker = std::make_shared<Ruby>();
    auto first = attachRuby({ inlines[3] }, u"あ", rubyFont, marker);
    auto second = attachRuby({ inlines[4] }, u"す", rubyFont, marker);
    document.setWrapWidth(64);
    document.relayout();
    EXPECT_EQ(visualLineTexts(document, 0), (std::vector<std::u32string> { U"あいう明", U"日" }));
    // Each part's ruby is placed once, on its own line.
    EXPECT_EQ(static_cast<TestInline&>(*first->characters[0]).placeCount, 1);
    EXPECT_EQ(first->characters[0]->placedLine, 0);
    EXPECT_EQ(static_cast<TestInline&>(*second->characters[0]).placeCount, 1);
    EXPECT_EQ(second->characters[0]->placedLine, 1);
}

}
