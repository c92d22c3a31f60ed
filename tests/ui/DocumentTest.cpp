/*
 * Tests Document's paragraph layout over a fixed-metric measurer, where each wide character used
 * here is 16 pixels wide. A document is filled through appendText, optionally given a wrap width,
 * a default line box and a line mode, and then laid out by relayout. The tests then query visual
 * lines, heights, start positions and the space left on each line. They check how chooseAutoWidth
 * picks among 350, 400 and 450 by the length of the last line, and that paragraphs whose inlines
 * did not change keep their layout objects.
 */
#include "tests/support/ui/FixedMetricMeasurer.h"
#include "tests/support/ui/TestText.h"
#include "ui/Document.h"
#include "ui/LayoutedLogicalLine.h"
#include "ui/LineMode.h"
#include "ui/LogicalLine.h"

#include <gtest/gtest.h>

#include <string>

using namespace ruvo::textlayout;
using namespace ruvo::textlayout::test;

namespace {

// One measurer shared by all tests; 33 wide characters measure 33 × 16 = 528 = 400 + 128 pixels.
const FixedMetricMeasurer s_documentFont;

std::u16string repeated(char16_t character, int count)
{
    return std::u16string(count, character);
}

TEST(Document, EmptyParagraphIsOneVisualLine)
{
    Document document;
    // The default line box gives the empty paragraph its 20 pixel height; the second document
    // below shows that the height is 0 without one.
    document.setDefaultLineBox(20, 16);
    document.clear();
    document.setWrapWidth(200);
    document.relayout();
    EXPECT_EQ(document.getVisualLineCount(), 1);
    EXPECT_EQ(document.totalHeight(), 20);
    EXPECT_EQ(document.getVisualLinePosition(0), 0);
    // With no inline on the line, both its start x and its free space equal the wrap width of 200.
    EXPECT_EQ(document.getVisualLineStartX(0), 200);
    EXPECT_EQ(document.getVisualLineSpace(0), 200);

    // Without a default line box the paragraph's natural height counts: 0 without inlines.
    Document natural;
    natural.setWrapWidth(200);
    natural.relayout();
    EXPECT_EQ(natural.totalHeight(), 0);
}

TEST(Document, AutoWidthKeeps400WhenNoLastLineIsShort)
{
    Document document;
    appendText(document, repeated(u'あ', 33), s_documentFont); // 400 + 128 pixels
    document.layoutLogicalLines();
    // At 400 a line holds 25 characters, so the last line holds 33 − 25 = 8. That does not count
    // as short, so 400 is kept without laying out at any other width.
    document.chooseAutoWidth();
    EXPECT_EQ(document.autoWidth(), 400);
    // The other candidates were not tried: the paragraph is still wrapped at 400.
    EXPECT_EQ(document.layoutedLines()[0]->width(), 400);
}

TEST(Document, AutoWidthChoice)
{
    struct Case {
        int characters;
        int expected;
    };
    // A 350 pixel line holds 21 characters (350 / 16 = 21 remainder 14) and a 450 pixel line holds
    // 28 (448 pixels). For 253 characters that gives 10 × 25 + 3, 12 × 21 + 1 and 9 × 28 + 1.
    const Case cases[] = {
        { 29, 350 }, // 25 + 4 at 400, 21 + 8 (128 pixels) at 350
        { 1, 450 },  // equal penalties everywhere: 400 is not strictly best, and ties go to 450
        { 253, 400 }, // last lines of 3, 1 and 1 characters: 400 is strictly best
    };
    for (auto& c : cases) {
        // Each case builds a fresh document, so no layout carries over from an earlier case.
        Document document;
        appendText(document, repeated(u'あ', c.characters), s_documentFont);
        document.layoutLogicalLines();
        document.chooseAutoWidth();
        EXPECT_EQ(document.autoWidth(), c.expected) << c.characters;
    }
}

TEST(Document, ContentWidthAfterAutoWidth)
{
    Document document;
    appendText(document, u"あいう\nあ", s_documentFont);
    document.relayout();
    // Without setWrapWidth, relayout ends with an auto width of 48, the width of the
    // three-character paragraph (3 × 16), and lays both paragraphs out at that width.
    EXPECT_EQ(document.autoWidth(), 48);
    EXPECT_EQ(document.getLayoutWidth(), 48);
    EXPECT_EQ(document.layoutedLines()[1]->width(), 48);
    // Alignment works within the content width: the space after the short line is 32.
    EXPECT_EQ(document.getVisualLineSpace(1), 32);
}

TEST(Document, VisualLineQueries)
{
    Document document;
    document.setDefaultLineBox(16, 14);
    document.setLineMode(LineMode { .align = LineMode::Start, .paragraphSpacing = 6 });
    document.clear();
    appendText(document, u"あいうえお\n\nかき", s_documentFont);
    document.setWrapWidth(48);
    document.relayout();
    // Paragraph 0: "あいう" "えお"; paragraph 1: empty; paragraph 2: "かき".
    EXPECT_EQ(document.getVisualLineCount(), 4);
    EXPECT_EQ(document.findVisualLine(1), std::make_pair(0, 1));
    EXPECT_EQ(document.findVisualLine(2), std::make_pair(1, 0));
    EXPECT_EQ(document.findVisualLine(3), std::make_pair(2, 0));
    EXPECT_EQ(document.findVisualLine(6), std::make_pair(3, 2));
    EXPECT_EQ(document.getVisualLinePosition(0), 0);
    EXPECT_EQ(document.getVisualLinePosition(1), 16);
    EXPECT_EQ(document.getVisualLinePosition(2), 38);  // the empty paragraph's top
    EXPECT_EQ(document.getVisualLinePosition(3), 60);
    EXPECT_EQ(document.getVisualLinePosition(9), 76);  // past the end: the last line's bottom
    EXPECT_EQ(document.totalHeight(), 76);
    EXPECT_EQ(document.getVisualLineStartX(1), 0);
    EXPECT_EQ(document.getVisualLineStartX(2), 48);    // no inline: the paragraph's width
    EXPECT_EQ(document.getVisualLineStartX(9), 48);
    EXPECT_EQ(document.getVisualLineSpace(0), 0);
    EXPECT_EQ(document.getVisualLineSpace(1), 16);
    EXPECT_EQ(document.getVisualLineSpace(3), 16);
}

TEST(Document, RelayoutAfterInsertingText)
{
    Document document;
    appendText(document, u"あいうえお\nかきく", s_documentFont);
    document.setWrapWidth(48);
    document.relayout();
    EXPECT_EQ(visualLineTexts(document, 1), (std::vector<std::u32string> { U"かきく" }));
    auto firstLayout = document.layoutedLines()[0];
    auto secondLayout = document.layoutedLines()[1];

    // The new text has no newline, so it extends the last paragraph; only that paragraph's inlines
    // change.
    appendText(document, u"けこさ", s_documentFont);
    document.relayout();
    // The paragraph whose inlines changed is laid out again; the other keeps its layout.
    EXPECT_EQ(document.layoutedLines()[0], firstLayout);
    EXPECT_NE(document.layoutedLines()[1], secondLayout);
    EXPECT_EQ(visualLineTexts(document, 0), (std::vector<std::u32string> { U"あいう", U"えお" }));
    EXPECT_EQ(visualLineTexts(document, 1), (std::vector<std::u32string> { U"かきく", U"けこさ" }));
    EXPECT_EQ(document.getVisualLineCount(), 4);

    // clear leaves a single empty paragraph, which lays out to one visual line.
    document.clear();
    document.relayout();
    EXPECT_EQ(document.layoutedLines().size(), 1u);
    EXPECT_EQ(document.getVisualLineCount(), 1);
}

TEST(Document, EqualInlineCountKeepsTheOldClasses)
{
    Document document;
    auto inlines = appendText(document, u"あ", s_documentFont);
    document.relayout();
    EXPECT_EQ(document.layoutedLines()[0]->item(0).breakClass, 17);
    // Only the code of the existing inline changes and the inline count stays 1, so relayout keeps
    // the old break class of 17.
    inlines[0]->code = u'「';
    document.relayout();
    EXPECT_EQ(document.layoutedLines()[0]->item(0).breakClass, 17);
}

TEST(Document, AutoIndentCarriesIntoTheNextParagraph)
{
    Document document;
    appendText(document, u"「\x1Fあ\nいうえおかき", s_documentFont);
    document.setWrapWidth(64);
    document.setCurrentLineMode(LineMode { .align = LineMode::Start });
    document.relayout();
    // The first paragraph's auto indent carries into the second, whose first inline is placed at x
    // 8 rather than 0 under start alignment.
    EXPECT_EQ(document.logicalLines()[1]->inlines[0]->placedX, 8);
}

}
