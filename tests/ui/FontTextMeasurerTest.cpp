#include "image/GlyphCache.h"
#include "tests/support/image/TestGlyphSource.h"
#include "ui/FontTextMeasurer.h"

#include <gtest/gtest.h>

namespace ruvo::textlayout {
namespace {

TEST(FontTextMeasurer, MeasuresThroughTheFont)
{
    image::test::TestGlyphSource source;
    image::GlyphCache cache;
    image::Font font(source, cache);
    image::FontDescription description;
    description.face = u"Test";
    description.height = 16;
    ASSERT_TRUE(font.selectFont(description));
    FontTextMeasurer measurer(font);

    GlyphMetrics latin = measurer.measure('A');
    EXPECT_EQ(latin.em, 16);
    EXPECT_EQ(latin.advance, 8);
    EXPECT_EQ(latin.ascent, 12);
    EXPECT_EQ(latin.height, 16);
    EXPECT_EQ(measurer.measure(0x65E5).advance, 16);
    EXPECT_EQ(measurer.measure(0xE000).advance, 0); // no glyph

    description.flags = image::FontVertical;
    ASSERT_TRUE(font.selectFont(description));
    EXPECT_EQ(measurer.measure(0x65E5).advance, 16);
}

}
}
