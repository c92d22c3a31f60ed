/*
 * Covers the glyph layer. GlyphKey hashing, GlyphCache lookup and collisions, and trimming by
 * entry count and pixel count while sparing held entries are tested first, then face-name mapping.
 * Font picks a font description through a TestGlyphSource, renders each glyph once into a shared
 * GlyphCache, and reports metrics and coverage images. The FontTest fixture gives all its Font
 * objects one source and one cache, so tests can count renders and see entries made by another
 * Font. Font moves between NoFont, FontSelected and GlyphSelected, and selectFont must succeed
 * before selectGlyph or setGlyphEdge has any effect.
 */
#include "core/TextEncoding.h"
#include "image/Font.h"
#include "image/FontFaceMapping.h"
#include "image/GlyphCache.h"
#include "image/GlyphKey.h"
#include "image/GlyphRecord.h"
#include "image/ImageBS.h"
#include "tests/support/image/TestGlyphSource.h"

#include <gtest/gtest.h>

#include <set>

namespace ruvo::image {
namespace {

// Only face and height are set; every other field keeps its default, so two descriptions differ
// only where a test makes them differ.
FontDescription describe(int32_t height, std::u16string face = u"Test")
{
    FontDescription description;
    description.face = std::move(face);
    description.height = height;
    return description;
}

// Records default to 1 x 1, so each adds one pixel and pixelCount equals the number of entries in
// the trimming tests.
std::shared_ptr<GlyphRecord> record(int32_t width = 1, int32_t height = 1)
{
    auto r = std::make_shared<GlyphRecord>();
    r->boxWidth = width;
    r->boxHeight = height;
    return r;
}

TEST(GlyphKey, HashFollowsTheFixedFormula)
{
    FontDescription description;
    description.face = u"Ab";
    description.width = 0;
    description.height = 16;
    description.weight = 400;
    description.flags = 4;
    description.edgeX = 1;
    description.edgeY = 2;
    description.edgeStrength = 3;
    // The constant pins the hash of this exact description, so any change to the formula or the
    // fields it reads fails here.
    EXPECT_EQ(GlyphKey(description, 0x3042).hash, 0xB175C1E0u);
}

TEST(GlyphCache, KeysWithEqualHashesStayApart)
{
    FontDescription a = describe(16);
    FontDescription b = describe(17);
    // The character is XOR-ed in last, so this pair collides.
    uint32_t c = 'A' ^ computeGlyphKeyHash(a, 0) ^ computeGlyphKeyHash(b, 0);
    GlyphKey first(a, 'A');
    GlyphKey second(b, c);
    ASSERT_EQ(first.hash, second.hash);

    GlyphCache cache;
    auto stored = record();
    cache.insert(first, stored);
    // A lookup with an equal hash but a different key must miss, so the cache compares whole keys,
    // not just hashes.
    EXPECT_EQ(cache.find(second), nullptr);
    auto other = record();
    cache.insert(second, other);
    EXPECT_EQ(cache.find(first), stored);
    EXPECT_EQ(cache.find(second), other);
    EXPECT_EQ(cache.size(), 2u);
}

TEST(GlyphCache, TrimsLeastRecentlyUsedUnheldEntries)
{
    GlyphCache cache;
    FontDescription description = describe(16);
    // The cache is filled exactly to its default entry limit, with a total of one pixel per entry.
    for (uint32_t c = 0; c < GlyphCache::DefaultMaxEntries; ++c)
        cache.insert(GlyphKey(description, c), record());
    // A nonzero holders count marks the entry as in use, and trimming must pass over it.
    cache.find(GlyphKey(description, 0))->holders = 1;
    // Use every entry from 0 up, so that 0 (held) and then 1 are the least recently used.
    for (uint32_t c = 0; c < GlyphCache::DefaultMaxEntries; ++c)
        cache.find(GlyphKey(description, c));

    // One entry over the limit: trimming skips the held 0 and drops 1, the oldest entry nobody
    // holds.
    cache.insert(GlyphKey(description, 5000), record());
    EXPECT_EQ(cache.size(), GlyphCache::DefaultMaxEntries);
    EXPECT_TRUE(cache.contains(GlyphKey(description, 0)));
    EXPECT_FALSE(cache.contains(GlyphKey(description, 1)));
    EXPECT_TRUE(cache.contains(GlyphKey(description, 2)));
    EXPECT_TRUE(cache.contains(GlyphKey(description, 5000)));
    EXPECT_EQ(cache.pixelCount(), static_cast<int64_t>(GlyphCache::DefaultMaxEntries));
}

TEST(GlyphCache, AnOversizedGlyphStaysWhileItIsNewestOrHeld)
{
    GlyphCache cache;
    FontDescription description = describe(16);
    cache.insert(GlyphKey(description, 'a'), record());
    // 1200 x 1200 = 1,440,000 pixels pushes the total over the pixel limit. 'a' goes, but 'B', the
    // newest, stays even though it alone is over.
    cache.insert(GlyphKey(description, 'B'), record(1200, 1200));
    EXPECT_TRUE(cache.contains(GlyphKey(description, 'B')));
    EXPECT_FALSE(cache.contains(GlyphKey(description, 'a'))); // trimmed towards the limit
    EXPECT_EQ(cache.pixelCount(), 1200 * 1200);

    cache.find(GlyphKey(description, 'B'))->holders = 1;
    cache.insert(GlyphKey(description, 'c'), record());
    // While held, 'B' survives another insertion despite still exceeding the limit.
    EXPECT_TRUE(cache.contains(GlyphKey(description, 'B')));

    cache.find(GlyphKey(description, 'B'))->holders = 0;
    // Once released, 'B' is trimmed when 'd' arrives, and 'c' goes too on the way down. A pixel
    // count of 1 leaves only 'd'.
    cache.insert(GlyphKey(description, 'd'), record());
    EXPECT_FALSE(cache.contains(GlyphKey(description, 'B')));
    EXPECT_FALSE(cache.contains(GlyphKey(description, 'c')));
    EXPECT_TRUE(cache.contains(GlyphKey(description, 'd')));
    EXPECT_EQ(cache.pixelCount(), 1);
}

TEST(FontFaceMapping, GenericFacesFollowTheCodePage)
{
    struct Case {
        std::u16string face;
        uint32_t flags;
        int codePage;
        std::u16string expected;
    };
    // Generic names and the empty face become a face chosen by code page and the monospace flag.
    // The vertical flag adds an "@" prefix, but not for 950. A named face passes through, gains
    // "@" when vertical and is never prefixed twice.
    const Case cases[] = {
        { u"serif", 0, 950, u"MingLiU" },
        { u"sans-serif", 0, 936, u"SimHei" },
        { u"", 0, 932, u"MS PGothic" },
        { u"sans-serif", FontMonospace, 932, u"MS Gothic" },
        { u"serif", FontMonospace, 932, u"MS Mincho" },
        { u"serif", 0, 932, u"MS PMincho" },
        { u"serif", FontVertical, 932, u"@MS PMincho" },
        { u"sans-serif", FontVertical | FontMonospace, 932, u"@MS Gothic" },
        { u"serif", FontVertical, 950, u"MingLiU" },
        { u"serif", 0, 1252, u"MS Shell Dlg" },
        { u"IPAMincho", 0, 932, u"IPAMincho" },
        { u"IPAMincho", FontVertical, 932, u"@IPAMincho" },
        { u"@IPAMincho", FontVertical, 932, u"@IPAMincho" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapFontFace(c.face, c.flags, c.codePage), c.expected) << int(c.face.size()) << " " << c.codePage;
}

class FontTest : public testing::Test {
protected:
    test::TestGlyphSource m_source;
    GlyphCache m_cache;
};

TEST_F(FontTest, SelectionRendersOnceAndHitsAfterwards)
{
    Font font(m_source, m_cache);
    // Selecting a glyph before any font fails rather than rendering.
    EXPECT_FALSE(font.selectGlyph('A')); // no font yet
    ASSERT_TRUE(font.selectFont(describe(16)));
    ASSERT_TRUE(font.selectGlyph('A'));
    EXPECT_EQ(font.getGlyphAdvanceX(), 8);
    EXPECT_EQ(font.getGlyphX(), 1);
    EXPECT_EQ(font.getGlyphY(), -12);
    EXPECT_EQ(font.getGlyphWidth(), 6);
    EXPECT_EQ(font.getGlyphHeight(), 12);
    // The glyph's leading, extent and trailing add up to its advance of 8.
    EXPECT_EQ(font.getGlyphLeading() + font.getGlyphExtent() + font.getGlyphTrailing(), 8);
    ASSERT_TRUE(font.selectGlyph(0x65E5));
    ASSERT_TRUE(font.selectGlyph('A'));
    // Three selections but two renders: the second 'A' is found in the cache.
    EXPECT_EQ(m_source.renderCount(), 2);

    Font second(m_source, m_cache);
    ASSERT_TRUE(second.selectFont(describe(16)));
    ASSERT_TRUE(second.selectGlyph(0x65E5));
    // A second Font with an equal description finds the glyph the first one rendered, so the
    // render count does not move.
    EXPECT_EQ(m_source.renderCount(), 2);
    EXPECT_EQ(second.getGlyphAdvanceX(), 16);
}

TEST_F(FontTest, MissingCharacterKeepsTheCurrentGlyph)
{
    Font font(m_source, m_cache);
    ASSERT_TRUE(font.selectFont(describe(16)));
    ASSERT_TRUE(font.selectGlyph(0x65E5));
    // The source has no glyph for 0xE000. The failure leaves the previous glyph selected and adds
    // no cache entry.
    EXPECT_FALSE(font.selectGlyph(0xE000));
    EXPECT_EQ(font.state(), Font::State::GlyphSelected);
    EXPECT_EQ(font.getGlyphAdvanceX(), 16);
    EXPECT_EQ(m_cache.size(), 1u);
}

TEST_F(FontTest, GlyphEdgeIsNormalisedAndKeysTheCache)
{
    Font font(m_source, m_cache);
    font.setGlyphEdge(1, 1, 1); // no font: ignored
    ASSERT_TRUE(font.selectFont(describe(16)));
    EXPECT_EQ(font.description().edgeStrength, 0);
    // Normalisation raises a negative edge x to 0 and a strength of 0 to 1, while y 2 is kept.
    font.setGlyphEdge(-3, 2, 0);
    EXPECT_EQ(font.description().edgeX, 0);
    EXPECT_EQ(font.description().edgeY, 2);
    EXPECT_EQ(font.description().edgeStrength, 1);

    ASSERT_TRUE(font.selectGlyph(0x65E5));
    // The edge grows the box by 2 x edgeY, from 14 to 18, and moves its top up by edgeY, from -11
    // to -13. The advance is unchanged.
    EXPECT_EQ(font.getGlyphHeight(), 14 + 4);
    EXPECT_EQ(font.getGlyphY(), -11 - 2);
    EXPECT_EQ(font.getGlyphAdvanceX(), 16);
    // Changing the edge drops the state back to FontSelected. The edge is part of the key, so
    // selecting again renders a second cache entry.
    font.setGlyphEdge(0, 0, 1);
    EXPECT_EQ(font.state(), Font::State::FontSelected);
    ASSERT_TRUE(font.selectGlyph(0x65E5));
    EXPECT_EQ(font.getGlyphHeight(), 14);
    EXPECT_EQ(m_cache.size(), 2u);
}

TEST_F(FontTest, CoverageLevelsBecomeBytes)
{
    Font font(m_source, m_cache);
    ASSERT_TRUE(font.selectFont(describe(16)));
    ASSERT_TRUE(font.selectGlyph(0x2591));
    auto image = font.getGlyphImage();
    ASSERT_NE(image, nullptr);
    // The test glyph has a row of 65 distinct bytes from 0 to 255. The checked values fit floor(i
    // * 255 / 64) for column i: 32 * 255 / 64 = 127.5 gives 127, and 1 gives 3.
    ASSERT_EQ(image->width(), 65);
    const uint8_t* row = image->rowAddress(0);
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[1], 3);
    EXPECT_EQ(row[32], 127);
    EXPECT_EQ(row[64], 255);
    std::set<uint8_t> levels(row, row + 65);
    EXPECT_EQ(levels.size(), 65u);
}

TEST_F(FontTest, GlyphImagesAreMadeOnceAndShared)
{
    Font font(m_source, m_cache);
    Font other(m_source, m_cache);
    ASSERT_TRUE(font.selectFont(describe(16)));
    ASSERT_TRUE(other.selectFont(describe(16)));
    ASSERT_TRUE(font.selectGlyph('A'));
    auto image = font.getGlyphImage();
    ASSERT_NE(image, nullptr);
    // The origin is the pen: the box starts 1 right of it and 12 above the baseline.
    EXPECT_EQ(image->originX(), -1);
    EXPECT_EQ(image->originY(), 12);
    EXPECT_EQ(image->width(), 6);
    EXPECT_EQ(image->height(), 12);
    EXPECT_EQ(*image->rowAddress(5), 255);
    ASSERT_TRUE(other.selectGlyph('A'));
    // The second Font gets the very same image object, so images are made once per cache entry and
    // shared.
    EXPECT_EQ(other.getGlyphImage(), image);
}

TEST_F(FontTest, BlurredGlyphImageGrowsByTheEdge)
{
    Font font(m_source, m_cache);
    ASSERT_TRUE(font.selectFont(describe(16)));
    font.setGlyphEdge(2, 1, 1);
    ASSERT_TRUE(font.selectGlyph('A'));
    auto image = font.getGlyphImage();
    ASSERT_NE(image, nullptr);
    // An edge of (2, 1) adds twice each amount to the size and shifts the origin by it, and the
    // font's metrics report the same box negated.
    EXPECT_EQ(image->width(), 6 + 4);
    EXPECT_EQ(image->height(), 12 + 2);
    EXPECT_EQ(image->originX(), -1 + 2);
    EXPECT_EQ(image->originY(), 12 + 1);
    EXPECT_EQ(image->width(), font.getGlyphWidth());
    EXPECT_EQ(-image->originX(), font.getGlyphX());
    EXPECT_EQ(-image->originY(), font.getGlyphY());
    // Strength 1 sums the window: the corner sees one covered pixel, the middle saturates.
    EXPECT_EQ(image->rowAddress(0)[0], 255);
    EXPECT_EQ(image->rowAddress(7)[5], 255);
    // With strength 15 the corner, which sees one covered pixel, comes to about 255 / 15 = 17.
    font.setGlyphEdge(2, 1, 15);
    ASSERT_TRUE(font.selectGlyph('A'));
    auto soft = font.getGlyphImage();
    // The blur may divide through a reciprocal, one lower.
    EXPECT_NEAR(soft->rowAddress(0)[0], 255 / 15, 1);
    EXPECT_NEAR(soft->rowAddress(7)[5], 255, 1);
}

TEST_F(FontTest, SpaceHasAdvanceButNoPixels)
{
    Font font(m_source, m_cache);
    ASSERT_TRUE(font.selectFont(describe(16)));
    ASSERT_TRUE(font.selectGlyph(' '));
    EXPECT_EQ(font.getGlyphWidth(), 0);
    EXPECT_EQ(font.getGlyphHeight(), 0);
    EXPECT_EQ(font.getGlyphAdvanceX(), 8);
    EXPECT_EQ(font.getGlyphImage(), nullptr);
}

TEST_F(FontTest, HeldGlyphsSurviveTrimming)
{
    // A small cache, so that trimming starts after a couple of entries.
    GlyphCache small(2, 1 << 20);
    Font font(m_source, small);
    Font other(m_source, small);
    ASSERT_TRUE(font.selectFont(describe(16)));
    ASSERT_TRUE(other.selectFont(describe(16)));
    ASSERT_TRUE(font.selectGlyph('a'));
    ASSERT_TRUE(other.selectGlyph('b'));
    // 'b' is still held while 'c' goes in, and is dropped with the next insertion.
    ASSERT_TRUE(other.selectGlyph('c'));
    // When 'c' went in, 'a' and 'b' were both held by the two Fonts, so nothing could be dropped
    // and the size passed the limit.
    EXPECT_EQ(small.size(), 3u);
    // Selecting 'd' releases 'b', which is trimmed. 'a', still held by font, and 'c' remain with
    // 'd', so the size is again 3.
    ASSERT_TRUE(other.selectGlyph('d'));
    EXPECT_TRUE(small.contains(GlyphKey(font.description(), 'a')));
    EXPECT_FALSE(small.contains(GlyphKey(font.description(), 'b')));
    EXPECT_TRUE(small.contains(GlyphKey(font.description(), 'c')));
    EXPECT_EQ(small.size(), 3u);
}

TEST_F(FontTest, FailedFontSelectionLeavesNoFont)
{
    Font font(m_source, m_cache);
    ASSERT_TRUE(font.selectFont(describe(16)));
    ASSERT_TRUE(font.selectGlyph('A'));
    // A failed selectFont discards the previous font, not just the new request, so glyph selection
    // fails afterwards.
    EXPECT_FALSE(font.selectFont(describe(16, u"NoSuchFont")));
    EXPECT_EQ(font.state(), Font::State::NoFont);
    EXPECT_FALSE(font.selectGlyph('A'));
    EXPECT_EQ(font.getHeight(), 0);
}

TEST_F(FontTest, FaceReachesTheSourceMapped)
{
    Font font(m_source, m_cache);
    // The height is given negative here, and getHeight still reports 20.
    FontDescription description = describe(-20, u"serif");
    description.flags = FontVertical | FontItalic;
    description.weight = 700;
    ASSERT_TRUE(font.selectFont(description));
    const platform::FontRequest& request = m_source.lastRequest();
    // The face reaches the source already mapped, using the process's ANSI code page.
    EXPECT_EQ(request.face, mapFontFace(u"serif", description.flags, util::getAnsiCodePage()));
    EXPECT_TRUE(request.vertical);
    EXPECT_TRUE(request.italic);
    EXPECT_FALSE(request.monospace);
    EXPECT_EQ(request.weight, 700);
    EXPECT_EQ(font.getHeight(), 20);
}

}
}
