/*
 * Measures and draws text through TextRasterizer and Font with installed system fonts, and skips
 * when the IPA Gothic file is absent. It checks layout metrics, that drawn pixels stay within the
 * paint measure, the coverage levels of glyph images, and the placement of vertical text.
 */
#include "image/Font.h"
#include "image/ImageBS.h"
#include "image/ImageFactories.h"
#include "image/TextRasterizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace ruvo::image {
namespace {

using Rect = imagecompo::Rect;

// Text through the installed fonts. Exact pixels depend on the font version, so these tests check
// geometry and invariants only.
class SystemFontTextTest : public testing::Test {
protected:
    void SetUp() override
    {
        // This one font file is taken as the sign that the fonts the tests name are available.
        if (!std::filesystem::exists("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"))
            GTEST_SKIP() << "IPA fonts are not installed";
    }

    // The bounding box of pixels with any nonzero byte among four, so it suits ARGB images only;
    // the result is empty when nothing was drawn.
    static Rect touched(const ImageBitmap& image)
    {
        Rect bounds;
        for (int32_t y = 0; y < image.height(); ++y) {
            for (int32_t x = 0; x < image.width(); ++x) {
                const uint8_t* p = image.pixelAddress(x, y);
                if (p[0] | p[1] | p[2] | p[3])
                    bounds.unite(Rect { x, y, 1, 1 });
            }
        }
        return bounds;
    }
};

TEST_F(SystemFontTextTest, JapaneseTextMeasuresAndDraws)
{
    TextRasterizer text;
    ASSERT_TRUE(text.setFontParams(u"sans-serif", 24, 0, 400, false, false, false));
    text.setBodyColor(0xFFFFFFFF);
    text.setDecorColor(0xFF000000);
    text.setDecorBlur(2, 2, 1);
    text.setDecorShift(1, 1);
    text.setUnderline(true);
    const char16_t* sample = u"ABC\n\u65E5\u672C\u8A9E";

    Rect layout = text.measureText(sample, 0, 0);
    EXPECT_EQ(layout.y, -text.getFontAscent());
    // Two lines plus the 2 pixels between them; the underline is not part of this measure.
    EXPECT_EQ(layout.height, 2 * text.getFontHeight() + 2);
    EXPECT_GE(layout.width, 3 * 23); // three full-width characters

    auto image = createImageBARGB(200, 120, true);
    text.drawText(image.get(), 20, 40, sample, 0, 0);
    Rect drawn = touched(*image);
    ASSERT_FALSE(drawn.isEmpty());
    Rect paint = text.measureTextForPaint(sample, 0, 0);
    paint.x += 20;
    paint.y += 40;
    Rect both;
    // The union equals paint only when every drawn pixel lies within the paint measure.
    both.setUnion(paint, drawn);
    EXPECT_EQ(both, paint);
    EXPECT_GT(drawn.height, text.getFontHeight());
}

TEST_F(SystemFontTextTest, CoverageHasAtMost65Levels)
{
    Font font;
    FontDescription description;
    description.face = u"MS Mincho";
    description.height = 40;
    ASSERT_TRUE(font.selectFont(description));
    std::set<uint8_t> levels;
    for (uint32_t c : { 0x6C38U, 0x9B31U, uint32_t('g'), uint32_t('@') }) {
        ASSERT_TRUE(font.selectGlyph(c));
        auto image = font.getGlyphImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width(), font.getGlyphWidth());
        EXPECT_EQ(-image->originX(), font.getGlyphX());
        for (int32_t y = 0; y < image->height(); ++y)
            levels.insert(image->rowAddress(y), image->rowAddress(y) + image->width());
    }
    EXPECT_GT(levels.size(), 8u);
    // Levels are 0 or one below a multiple of 4 (3, 7, ..., 255), which gives at most 64 nonzero
    // levels plus 0.
    EXPECT_LE(levels.size(), 65u);
    for (uint8_t v : levels)
        EXPECT_TRUE(v == 0 || (v + 1) % 4 == 0) << int(v);
}

TEST_F(SystemFontTextTest, VerticalTextRunsDownInColumnsFromTheRight)
{
    TextRasterizer text;
    ASSERT_TRUE(text.setFontParams(u"MS Gothic", 24, 0, 400, false, true, true));
    // Vertical text advances down only, so the horizontal advance is 0.
    EXPECT_EQ(text.getGlyphAdvanceX(0x65E5), 0);
    int32_t advance = text.getGlyphAdvanceY(0x65E5);
    EXPECT_GT(advance, 20);
    text.setBodyColor(0xFFFFFFFF);
    auto image = createImageBARGB(120, 120, true);
    text.drawText(image.get(), 80, 10, u"\u65E5\u65E5\n\u65E5", 0, 0);
    Rect drawn = touched(*image);
    // Two columns: the first around x = 80, the second one line further left.
    EXPECT_LT(drawn.x, 80 - text.getFontHeight());
    EXPECT_LE(drawn.right(), 80 + text.getFontAscent());
    EXPECT_GE(drawn.y, 10);
    // Three glyphs in two columns: the first column holds two, so the bottom lies beyond one
    // advance but within two.
    EXPECT_LE(drawn.bottom(), 10 + 2 * advance);
    EXPECT_GT(drawn.bottom(), 10 + advance);
}

}
}
