/*
 * Tests TextRasterizer against TestGlyphSource, whose fixed metrics (given in the fixture comment)
 * make every measurement exact. The fixture owns the source and the glyph cache, and m_text is
 * declared after them because its initializer takes both. Tests cover line breaking and anchors,
 * skipped glyphs, drawing passes and clipping, font failure, extreme settings and tiny fonts.
 */
#include "image/Font.h"
#include "image/FontDescription.h"
#include "image/GlyphCache.h"
#include "image/GlyphKey.h"
#include "image/GlyphRecord.h"
#include "image/ImageFactories.h"
#include "image/TextRasterizer.h"
#include "tests/support/image/TestGlyphSource.h"

#include <gtest/gtest.h>

namespace ruvo::image {
namespace {

using Rect = imagecompo::Rect;

// The test source at em 16: height 16, ascent 12; narrow glyphs advance 8 with box {1, -12, 6, 12},
// wide glyphs advance 16 with box {1, -11, 14, 14}.
class TextRasterizerTest : public testing::Test {
protected:
    // Em 16 with regular weight and no flags, which gives the metrics the fixture comment lists.
    void SetUp() override { ASSERT_TRUE(m_text.setFontParams(u"Test", 16, 0, 400, false, false, false)); }

    // Bounds of the pixels that differ from black (transparent black for ARGB).
    static Rect touched(const ImageBitmap& image)
    {
        Rect bounds;
        for (int32_t y = 0; y < image.height(); ++y) {
            for (int32_t x = 0; x < image.width(); ++x) {
                const uint8_t* p = image.pixelAddress(x, y);
                bool set = false;
                // Checks every byte of the pixel, so it works on RGB and ARGB images alike.
                for (int32_t i = 0; i < image.bytesPerPixel(); ++i)
                    set |= p[i] != 0;
                if (set)
                    bounds.unite(Rect { x, y, 1, 1 });
            }
        }
        return bounds;
    }

    test::TestGlyphSource m_source;
    GlyphCache m_cache;
    TextRasterizer m_text { m_source, m_cache };
};

TEST_F(TextRasterizerTest, LinesEndAtLineFeeds)
{
    // Two narrow advances of 8; the top is -ascent, and the trailing line feed adds nothing.
    EXPECT_EQ(m_text.measureText(u"AB\n", 0, 0), (Rect { 0, -12, 16, 16 }));
    // The middle line is empty; lines step by height + spacing.
    EXPECT_EQ(m_text.measureText(u"A\n\nB", 0, 0), (Rect { 0, -12, 8, 3 * 16 + 2 * 2 }));
    EXPECT_EQ(m_text.measureText(u"", 0, 0), Rect {});
    EXPECT_EQ(m_text.measureText(u"\n", 0, 0), Rect {}); // one line, but of length 0
}

TEST_F(TextRasterizerTest, BlockAnchorPutsTheMiddleOrLastBaselineOnTheStart)
{
    const char16_t* text = u"A\nB\nC";
    Rect top = m_text.measureText(text, 0, 0);
    // One line step is 16 + 2 = 18; anchor 1 raises the block by one step, anchor 2 by two.
    EXPECT_EQ(m_text.measureText(text, 1, 0).y, top.y - 18);
    EXPECT_EQ(m_text.measureText(text, 2, 0).y, top.y - 36);
    // A trailing line feed adds no line.
    EXPECT_EQ(m_text.measureText(u"A\nB\nC\n", 1, 0).y, top.y - 18);
}

TEST_F(TextRasterizerTest, LineAnchorMovesEachLineByItsLength)
{
    // Five advances make 40: anchor 2 ends the line at the start, and anchor 1 centres it at -20.
    EXPECT_EQ(m_text.measureText(u"AAAAA", 0, 2), (Rect { -40, -12, 40, 16 }));
    EXPECT_EQ(m_text.measureText(u"AAAAA", 0, 1).x, -20);
    m_text.setLetterSpacing(3);
    // Letter spacing is added between letters only: four gaps for five letters.
    EXPECT_EQ(m_text.measureText(u"AAAAA", 0, 2).x, -(40 + 4 * 3));
    // Lines are anchored one by one.
    m_text.setLetterSpacing(0);
    // Widths 16 and 32 are each shifted by their own length; the union runs from -32, and the
    // height is 16+2+16.
    EXPECT_EQ(m_text.measureText(u"AA\nAAAA", 0, 2), (Rect { -32, -12, 32, 34 }));
}

TEST_F(TextRasterizerTest, MissingGlyphsAndBrokenSurrogatesAreSkipped)
{
    m_source.missingCharacters = { 'B' };
    // B is skipped, leaving two narrow advances.
    EXPECT_EQ(m_text.measureText(u"ABA", 0, 0).width, 16);
    EXPECT_EQ(m_text.getGlyphAdvanceX('B'), 0);
    const char16_t broken[] = { u'A', 0xD800, u'A', u'A', 0 };
    // 8 is one narrow advance: after the unpaired high surrogate, no character adds width.
    EXPECT_EQ(m_text.measureText(broken, 0, 0).width, 8);
    const char16_t pair[] = { u'A', 0xD840, 0xDC0B, 0 }; // a wide character outside the BMP
    // The pair decodes to one wide glyph of 16.
    EXPECT_EQ(m_text.measureText(pair, 0, 0).width, 8 + 16);
}

TEST_F(TextRasterizerTest, GlyphLandsOnThePen)
{
    auto image = createImageBRGB(40, 40);
    m_text.setBodyColor(0xFFFF0000);
    m_text.drawText(image.get(), 10, 20, u"A", 0, 0);
    // Pen (10, 20) plus box {1, -12, 6, 12}; the red of 0xFFFF0000 lands in byte 2 and blue in
    // byte 0.
    EXPECT_EQ(touched(*image), (Rect { 11, 8, 6, 12 }));
    EXPECT_EQ(image->pixelAddress(11, 8)[2], 255);
    EXPECT_EQ(image->pixelAddress(11, 8)[0], 0);
}

TEST_F(TextRasterizerTest, PassesDrawOnlyWithAlpha)
{
    auto image = createImageBARGB(40, 40, true);
    // A zero top byte (alpha) skips both passes and empties the paint measure; alpha 1 is enough
    // to draw.
    m_text.setBodyColor(0x00FFFFFF);
    m_text.setDecorColor(0x00FFFFFF);
    m_text.drawText(image.get(), 10, 20, u"AB", 0, 0);
    EXPECT_TRUE(touched(*image).isEmpty());
    EXPECT_TRUE(m_text.measureTextForPaint(u"AB", 0, 0).isEmpty());
    m_text.setBodyColor(0x01FFFFFF);
    m_text.drawText(image.get(), 10, 20, u"AB", 0, 0);
    EXPECT_FALSE(touched(*image).isEmpty());
}

TEST_F(TextRasterizerTest, UnderlineOfAnEmptyLineIsTheBlurWide)
{
    auto image = createImageBRGB(40, 40);
    m_text.setUnderline(true);
    m_text.setBodyColor(0xFFFFFFFF);
    m_text.setBodyBlur(3, 2, 1);
    m_text.drawText(image.get(), 10, 10, u"\n", 0, 0);
    // Underline top 2 below the baseline, 1 thick, grown by the blur on every side.
    EXPECT_EQ(touched(*image), (Rect { 7, 10, 6, 5 }));
}

TEST_F(TextRasterizerTest, PaintedPixelsStayInsideThePaintMeasure)
{
    m_text.setUnderline(true);
    m_text.setStrikeout(true);
    m_text.setBodyColor(0xFFFFFFFF);
    m_text.setDecorColor(0xFF000080);
    m_text.setDecorBlur(2, 2, 1);
    m_text.setDecorShift(1, 1);
    m_text.setLetterSpacing(1);
    const char16_t* text = u"AB\n\u65E5\u672C";
    for (int anchor = 0; anchor <= 2; ++anchor) {
        auto image = createImageBARGB(120, 120, true);
        // The same anchor is used for both the block and the lines.
        Rect paint = m_text.measureTextForPaint(text, anchor, anchor);
        m_text.drawText(image.get(), 50, 50, text, anchor, anchor);
        Rect drawn = touched(*image);
        ASSERT_FALSE(drawn.isEmpty());
        paint.x += 50;
        paint.y += 50;
        Rect both;
        both.setUnion(paint, drawn);
        EXPECT_EQ(both, paint) << "anchor " << anchor;
    }
}

TEST_F(TextRasterizerTest, VerticalTextGoesDownAndLinesGoLeft)
{
    // The last flag selects vertical layout.
    ASSERT_TRUE(m_text.setFontParams(u"Test", 16, 0, 400, false, false, true));
    // Each line spans ascent to the right of its pen and descent to the left.
    EXPECT_EQ(m_text.measureText(u"AB\nC", 0, 0), (Rect { -18 - 4, 0, 12 + 18 + 4, 16 }));
    EXPECT_EQ(m_text.getGlyphAdvanceX('A'), 0);
    EXPECT_EQ(m_text.getGlyphAdvanceY('A'), 8);

    auto image = createImageBRGB(60, 60);
    m_text.setBodyColor(0xFFFFFFFF);
    m_text.drawText(image.get(), 40, 10, u"AA\nA", 0, 0);
    // Glyphs 6 wide centred on the pen, 12 high from 1 below it, every 8 pixels down; the second
    // line 18 further left.
    EXPECT_EQ(touched(*image), (Rect { 40 - 18 - 3, 11, 18 + 6, 8 + 12 }));
}

TEST_F(TextRasterizerTest, GlyphsOutsideTheClipGetNoCoverage)
{
    auto image = createImageBRGB(40, 40);
    image->setClipRect(Rect { 0, 0, 20, 40 });
    m_text.setBodyColor(0xFFFFFFFF);
    // A blur of 1 widens A's box to reach the clip edge at 20; B's box starts past it.
    m_text.setBodyBlur(1, 1, 1);
    m_text.drawText(image.get(), 18, 20, u"AB", 0, 0); // 'A' reaches the clip, 'B' starts at 26
    FontDescription description = m_text.font().description();
    ASSERT_EQ(description.edgeX, 1);
    auto a = m_cache.find(GlyphKey(description, 'A'));
    auto b = m_cache.find(GlyphKey(description, 'B'));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->imageMade);
    // A glyph entirely outside the clip is cached without its image being rendered.
    EXPECT_FALSE(b->imageMade);
    EXPECT_EQ(touched(*image).right(), 20);
}

TEST_F(TextRasterizerTest, SingleGlyphsUniteBothPasses)
{
    m_text.setBodyColor(0xFFFFFFFF);
    m_text.setDecorColor(0xFF808080);
    m_text.setDecorShift(2, 3);
    m_text.setDecorBlur(1, 1, 1);
    // Decoration box {2 + 1 - 1, 3 - 12 - 1, 8, 14}, body box {1, -12, 6, 12}.
    Rect expected { 1, -12, 9, 16 };
    EXPECT_EQ(m_text.measureGlyph('A'), expected);
    auto image = createImageBRGB(40, 40);
    Rect drawn = m_text.drawGlyph(image.get(), 20, 20, 'A');
    // drawGlyph returns the measured box moved by the pen.
    EXPECT_EQ(drawn, (Rect { expected.x + 20, expected.y + 20, expected.width, expected.height }));
    // A space has no pixels, but its blurred box still has the edge.
    EXPECT_EQ(m_text.measureGlyph(' '), (Rect { 1, 2, 2, 2 }));
    EXPECT_EQ(m_text.drawGlyph(image.get(), 20, 20, ' '), Rect {});
}

TEST_F(TextRasterizerTest, FailedFontKeepsThePreviousValues)
{
    ASSERT_TRUE(m_text.setFontParams(u"Test", 20, 0, 700, true, false, false));
    // The rejected call returns false and leaves face, height, weight and flags as set by the call
    // before.
    EXPECT_FALSE(m_text.setFontParams(u"NoSuchFont", 30, 0, 400, false, false, false));
    EXPECT_EQ(m_text.face(), u"Test");
    EXPECT_EQ(m_text.height(), 20);
    EXPECT_EQ(m_text.weight(), 700);
    // The fifth parameter true set the italic flag.
    EXPECT_EQ(m_text.flags(), FontItalic);
    FontDescription kept = m_text.getFontDescription();
    EXPECT_EQ(kept.face, u"Test");
    EXPECT_EQ(kept.height, 20);
    EXPECT_EQ(kept.flags, FontItalic);
    // The font itself is gone: nothing measures.
    EXPECT_EQ(m_text.measureText(u"A", 0, 0), Rect {});
    EXPECT_EQ(m_text.getFontHeight(), 0);
}

TEST_F(TextRasterizerTest, FontMetricsComeFromTheFont)
{
    EXPECT_EQ(m_text.getFontHeight(), 16);
    EXPECT_EQ(m_text.getFontAscent(), 12);
    // Descent is height minus ascent: 16 - 12.
    EXPECT_EQ(m_text.getFontDescent(), 4);
    EXPECT_EQ(m_text.getFontAverageCharWidth(), 8);
}

TEST_F(TextRasterizerTest, ExtremeSettingsNeitherOverflowNorDraw)
{
    auto image = createImageBRGB(40, 40);
    m_text.setBodyColor(0xFFFFFFFF);
    m_text.setDecorColor(0xFFFFFFFF);
    m_text.setUnderline(true);
    m_text.setStrikeout(true);
    // Extreme spacing, shifts, blurs and anchors; the test only requires that these calls
    // complete, with the sanitizers watching the writes.
    m_text.setLetterSpacing(INT32_MAX);
    m_text.setLineSpacing(INT32_MIN);
    m_text.setBodyShift(INT32_MAX, INT32_MIN);
    m_text.setBodyBlur(INT32_MAX, INT32_MAX, 1);
    m_text.setDecorBlur(INT32_MIN, INT32_MIN, INT32_MIN);
    const char16_t* text = u"AB\nCD\n\nE";
    for (int32_t anchor : { INT32_MIN, -1, 0, 2, INT32_MAX }) {
        m_text.measureText(text, anchor, anchor);
        m_text.measureTextForPaint(text, anchor, anchor);
        m_text.drawText(image.get(), INT32_MAX, INT32_MIN, text, anchor, anchor);
        m_text.drawGlyph(image.get(), INT32_MIN, INT32_MAX, 'A');
    }
    // The blur radius is held to 64.
    m_text.setDecorColor(0);
    // Decoration colour 0 has alpha 0 and the shift is reset, so the width comes from the body
    // glyph and blur alone.
    m_text.setBodyShift(0, 0);
    EXPECT_EQ(m_text.measureGlyph('A').width, 6 + 2 * 64);
}

// Fonts of one to three pixels give glyphs with empty or one-pixel boxes: text of them measures
// a few pixels and draws (the sanitizers watch the writes).
TEST_F(TextRasterizerTest, FontsOfAFewPixelsDraw)
{
    auto image = createImageBRGB(20, 20);
    m_text.setBodyColor(0xFFFFFFFF);
    // Negative heights are accepted as well.
    for (int32_t height : { 1, -1, 2, 3, -3 }) {
        SCOPED_TRACE(height);
        ASSERT_TRUE(m_text.setFontParams(u"Test", height, 0, 400, false, false, false));
        const char16_t* text = u"Ab\u3042\nc";
        const Rect painted = m_text.measureTextForPaint(text, 0, 0);
        EXPECT_GE(painted.width, 0);
        EXPECT_LE(painted.width, 12);
        EXPECT_LE(painted.height, 12);
        m_text.drawText(image.get(), 2, 10, text, 0, 0);
    }
}

TEST(TextRasterizerWithoutFont, DrawsNothing)
{
    test::TestGlyphSource source;
    GlyphCache cache;
    TextRasterizer text(source, cache);
    text.setBodyColor(0xFFFFFFFF);
    auto image = createImageBRGB(8, 8);
    text.drawText(image.get(), 0, 4, u"A", 0, 0);
    EXPECT_EQ(text.measureText(u"A", 0, 0), Rect {});
    EXPECT_EQ(text.drawGlyph(image.get(), 0, 4, 'A'), Rect {});
    // Without setFontParams nothing is measured or drawn, and the source is never asked to render.
    EXPECT_EQ(source.renderCount(), 0);
}

}
}
