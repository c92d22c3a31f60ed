/*
 * Checks the message-window backgrounds: the one-axis tile layout on its own, a nine-cell tile
 * frame drawn onto a canvas, a single-image background reached through a TextArea's exposed
 * attribute numbers, and the binary chunk that saves a BackgroundMap. Images come from an id-keyed
 * map whose callbacks name each id "img" plus the id, so a written chunk stores names and reading
 * it turns them back into ids. Values set directly take effect only after they are marked pending
 * and applyAll resolves them against those callbacks.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageBARGB.h"
#include "image/ImageFactories.h"
#include "message/TextArea.h"
#include "message/TextAreaBackground.h"
#include "tests/support/image/TestGlyphSource.h"
#include "image/GlyphCache.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <cstring>
#include <map>

using namespace tyr::textarealayer;
using namespace tyr::textarealayer::TextAreaLayerBackground;
using ruvo::imagecompo::Rect;

namespace {

// Returns a w by h ARGB image filled wholly with one colour, so any pixel of a drawn cell tells
// which image covered it.
std::shared_ptr<ruvo::image::Image> solid(int w, int h, uint32_t color)
{
    std::shared_ptr<ruvo::image::Image> image(ruvo::image::createImageBARGB(w, h, true));
    ruvo::image::setRect(image.get(), 0, 0, w, h, color);
    return image;
}

// Backs all three resource callbacks with one map; each lambda captures this, so the Images object
// must outlive any TextAreaResources it returns, and later edits to byId are seen by them.
struct Images {
    std::map<int32_t, std::shared_ptr<ruvo::image::Image>> byId;
    TextAreaResources resources()
    {
        TextAreaResources r;
        r.image = [this](int32_t id) {
            auto found = byId.find(id);
            return found == byId.end() ? nullptr : found->second;
        };
        // An unknown id gets an empty name, and find scans every entry and answers -1 for a name
        // that no id produces.
        r.name = [this](int32_t id) { return byId.count(id) ? "img" + std::to_string(id) : std::string(); };
        r.find = [this](const std::string& name) {
            for (auto& [id, image] : byId)
                if (name == "img" + std::to_string(id))
                    return id;
            return -1;
        };
        return r;
    }
};

}

TEST(TextAreaBackground, TileAxisLayouts)
{
    struct Case {
        const char* what;
        int start, end, startSize, tile, endSize, mode;
        int innerStart, innerEnd, count;
        std::vector<std::pair<int, int>> tiles;
    };
    // Worked numbers for repeat: the inner span is 20..80, 60 wide; three 25-wide tiles cover 75,
    // so they are centred and start 7 before it, at 13. Fit splits 60 into two whole tiles of 30
    // and a 20-wide span into one; stretch makes one tile of the span. With corners of 20 and 20
    // on a 30-wide axis the inner edges meet at 15 and no tile is laid, nor is one laid without a
    // tile size or with an unknown mode.
    const Case cases[] = {
        { "repeat", 0, 100, 20, 25, 20, 0, 20, 80, 3, { { 13, 38 }, { 38, 63 }, { 63, 88 } } },
        { "fit", 0, 100, 20, 25, 20, 1, 20, 80, 2, { { 20, 50 }, { 50, 80 } } },
        { "fit, shorter than a tile", 0, 60, 20, 25, 20, 1, 20, 40, 1, { { 20, 40 } } },
        { "stretch", 0, 100, 20, 25, 20, 2, 20, 80, 1, { { 20, 80 } } },
        { "narrow: corners meet", 0, 30, 20, 25, 20, 0, 15, 15, 0, {} },
        { "no tile image", 0, 100, 20, 0, 20, 0, 20, 80, 0, {} },
        { "unknown mode", 0, 100, 20, 25, 20, 5, 20, 80, 0, {} },
        { "offset start, repeat exact", 10, 110, 0, 25, 0, 0, 10, 110, 4, { { 10, 35 }, { 35, 60 }, { 60, 85 }, { 85, 110 } } },
    };
    for (const Case& c : cases) {
        TileAxis a = layoutTileAxis(c.start, c.end, c.startSize, c.tile, c.endSize, c.mode);
        EXPECT_EQ(a.innerStart, c.innerStart) << c.what;
        EXPECT_EQ(a.innerEnd, c.innerEnd) << c.what;
        // ASSERT ends the whole test on a count mismatch, so tiles[k] is never indexed past the
        // expected list.
        ASSERT_EQ(a.count, c.count) << c.what;
        for (int k = 0; k < a.count; ++k) {
            int from, to;
            a.tileRange(k, from, to);
            EXPECT_EQ(std::make_pair(from, to), c.tiles[k]) << c.what << " tile " << k;
        }
    }
}

TEST(TextAreaBackground, NineTileFrameDrawsItsCellsWithPaddings)
{
    Images images;
    images.byId = { { 1, solid(20, 20, 0xFFFF0000) }, { 3, solid(20, 20, 0xFF00FF00) }, { 4, solid(20, 25, 0xFF0000FF) },
        { 5, solid(25, 25, 0xFFFFFFFF) }, { 6, solid(20, 25, 0xFF0000FF) }, { 7, solid(20, 20, 0xFF00FF00) },
        { 8, solid(25, 20, 0xFFFFFF00) }, { 9, solid(20, 20, 0xFFFF0000) } };
    BackgroundTile tile(false, 0);
    // Every value is marked pending so that applyAll resolves the image ids through the resources;
    // -1 names no image, which leaves the top-centre cell empty.
    double values[16] = { 1.0, 1, -1, 3, 4, 5, 6, 7, 8, 9, 10, 5, 10, 5, 0, 0 };
    for (int i = 0; i < 16; ++i) {
        tile.values[i] = values[i];
        tile.pending[i] = true;
    }
    tile.applyAll(images.resources());
    EXPECT_FALSE(tile.images[1]); // CT missing
    Rect text { 20, 10, 80, 60 };
    // Bounds widens the text rect by the paddings: x 20 - 10 = 10, y 10 - 5 = 5, width 80 + 10 +
    // 10 = 100, height 60 + 5 + 5 = 70, so the frame spans x 10..109 and y 5..74 on the canvas.
    EXPECT_EQ(tile.bounds(text), (Rect { 10, 5, 100, 70 }));
    {
        // Paddings at the ends of the 32-bit range (a saved chunk may hold any) saturate the box.
        BackgroundTile far(false, 0);
        far.values[BG_TILE_PADDING_L] = far.values[BG_TILE_PADDING_R] = -2147483648.0;
        far.values[BG_TILE_PADDING_T] = far.values[BG_TILE_PADDING_B] = 2147483647.0;
        // Worked: x = 20 + 2^31 and height = 60 + 2 * (2^31 - 1) clamp to INT32_MAX, width = 80 -
        // 2^32 clamps to INT32_MIN, and y = 10 - INT32_MAX still fits; the negative width makes
        // the box empty.
        EXPECT_EQ(far.bounds(text), (Rect { INT32_MAX, 10 - INT32_MAX, INT32_MIN, INT32_MAX }));
        EXPECT_TRUE(far.bounds(text).isEmpty());
    }
    auto canvas = ruvo::image::createImageBARGB(120, 80, true);
    tile.draw(*canvas, text);
    auto at = [&](int x, int y) { return ruvo::image::getPixel(canvas.get(), x, y); };
    EXPECT_EQ(at(10, 5), 0xFFFF0000u);   // LT
    EXPECT_EQ(at(109, 5), 0xFF00FF00u);  // RT
    EXPECT_EQ(at(60, 5), 0u);            // no top edge
    EXPECT_EQ(at(10, 40), 0xFF0000FFu);  // LM
    EXPECT_EQ(at(109, 40), 0xFF0000FFu); // RM
    EXPECT_EQ(at(10, 74), 0xFF00FF00u);  // LB
    // The horizontal tiles take their size from CT: without it the bottom edge and the centre
    // have no tiles either.
    EXPECT_EQ(at(60, 74), 0u);
    EXPECT_EQ(at(60, 40), 0u);

    // The new image reaches the resources through the captured this; the new CT value takes effect
    // only once it is marked pending and applied again.
    images.byId[2] = solid(25, 20, 0xFF00FFFF);
    tile.values[BG_TILE_IMAGE_CT] = 2;
    tile.pending[BG_TILE_IMAGE_CT] = true;
    tile.applyAll(images.resources());
    tile.draw(*canvas, text);
    EXPECT_EQ(at(60, 5), 0xFF00FFFFu);   // CT
    // The top edge runs from x 30 to 90 between the 20-wide corners; as in the repeat layout its
    // first 25-wide tile begins before 30, so x 29 still shows the corner and x 31 the tile.
    EXPECT_EQ(at(31, 5), 0xFF00FFFFu);   // the first tile starts before the cell and is cut at it
    EXPECT_EQ(at(29, 5), 0xFFFF0000u);
    EXPECT_EQ(at(60, 74), 0xFFFFFF00u);  // CB
    EXPECT_EQ(at(60, 40), 0xFFFFFFFFu);  // CM
    // x 110 and x 9 lie just outside the 10..109 frame, where the canvas still reads 0.
    EXPECT_EQ(at(110, 40), 0u);          // outside the bounds
    EXPECT_EQ(at(9, 40), 0u);

    // Narrower than both corners: they meet in the middle and no edge is drawn.
    auto narrow = ruvo::image::createImageBARGB(120, 80, true);
    // With zero side paddings the frame is exactly the 30-wide rect, so the 20-wide corners
    // overlap and the width splits at 15: LT covers x 0..14, and RT and RM start at x 15; y 6 is
    // in the top row because the top padding of 5 puts the frame at y 5.
    tile.values[BG_TILE_PADDING_L] = tile.values[BG_TILE_PADDING_R] = 0;
    tile.draw(*narrow, Rect { 0, 10, 30, 60 });
    EXPECT_EQ(ruvo::image::getPixel(narrow.get(), 14, 6), 0xFFFF0000u);
    EXPECT_EQ(ruvo::image::getPixel(narrow.get(), 15, 6), 0xFF00FF00u);
    EXPECT_EQ(ruvo::image::getPixel(narrow.get(), 15, 40), 0xFF0000FFu); // RM, from x 15
}

TEST(TextAreaBackground, ExposedParametersAndKeyOrder)
{
    Images images;
    images.byId = { { 1, solid(8, 8, 0xFFFF0000) }, { 2, solid(8, 8, 0xFF00FF00) }, { 3, solid(8, 8, 0xFF0000FF) } };
    ruvo::image::test::TestGlyphSource glyphs;
    ruvo::image::GlyphCache cache;
    TextAreaServices services;
    services.glyphSource = &glyphs;
    services.glyphCache = &cache;
    services.resources = images.resources();
    TextArea area(services);
    area.setTextArea(0, 0, 40, 40);
    // Key 5 is stacked over key -1. The exposed background answers attribute numbers from its
    // firstId 100: 101 is its image, and 102 lies beyond its values, so the descriptor lookup and
    // the setter both refuse it.
    area.setSingleBackground(5, true, 100, 1);
    area.setSingleBackground(-1, false, 0, 3);
    area.applyPendingValues();
    EXPECT_EQ(ruvo::image::getPixel(area.canvas().get(), 2, 2), 0xFFFF0000u); // key 5 is in front

    bool found = false;
    EXPECT_EQ(area.backgrounds().getValue(101, found), 1.0);
    EXPECT_TRUE(found);
    EXPECT_STREQ(area.backgrounds().getDescriptor(101)->name, "BG_SINGLE_IMAGE");
    EXPECT_EQ(area.backgrounds().getDescriptor(102), nullptr);
    EXPECT_FALSE(area.setBackgroundValue(102, 1.0));
    EXPECT_TRUE(area.setBackgroundValue(101, 2));
    // setBackgroundValue resolves the image on the spot, which the check below shows before any
    // applyPendingValues.
    auto* front = static_cast<BackgroundSingle*>(area.backgrounds().map[5].get());
    EXPECT_EQ(front->image, images.byId[2]); // at once, before any apply
    area.applyPendingValues();
    EXPECT_EQ(ruvo::image::getPixel(area.canvas().get(), 2, 2), 0xFF00FF00u);
    // Attribute 100 is the first value, the opacity; at 0 the front no longer covers, so key -1's
    // blue shows through.
    area.setBackgroundValue(100, 0.0);
    area.applyPendingValues();
    EXPECT_EQ(ruvo::image::getPixel(area.canvas().get(), 2, 2), 0xFF0000FFu);

    // With these arguments removeBackground drops every key.
    area.removeBackground(0, true);
    EXPECT_TRUE(area.backgrounds().map.empty());
}

TEST(TextAreaBackground, ChunkRoundTripAndErrors)
{
    Images images;
    images.byId = { { 3, solid(2, 2, 0xFF000000) }, { 4, solid(2, 2, 0xFF000000) } };
    BackgroundMap map;
    auto single = std::make_shared<BackgroundSingle>(true, 200);
    single->values = { 0.5, 3 };
    auto tile = std::make_shared<BackgroundTile>(false, 7);
    for (int i = BG_TILE_IMAGE_LT; i <= BG_TILE_IMAGE_RB; ++i)
        tile->values[i] = -1;
    tile->values[BG_TILE_IMAGE_CM] = 4;
    tile->values[BG_TILE_PADDING_T] = 2.5;
    tile->values[BG_TILE_REPEAT_V] = 1;
    // Key -3 checks that a negative key survives; the tile's image ids are -1 except CM, and the
    // fractional padding 2.5 must come back exactly equal.
    map.map = { { -3, single }, { 9, tile } };
    ruvo::io::ByteArrayOutputStream out;
    map.write(out, images.resources());
    std::vector<uint8_t> bytes(out.data(), out.data() + out.length());
    // The chunk begins with the four-byte tag TALB; the layout comment below gives the offsets of
    // the fields after it.
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "TALB");

    BackgroundMap copy;
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    copy.read(in, images.resources());
    ASSERT_EQ(copy.map.size(), 2u);
    EXPECT_EQ(copy.map[-3]->kind(), 0);
    EXPECT_TRUE(copy.map[-3]->exposed);
    EXPECT_EQ(copy.map[-3]->firstId, 200);
    EXPECT_EQ(copy.map[-3]->values, single->values);
    EXPECT_EQ(copy.map[9]->values, tile->values);
    // All values read back are marked pending, 16 for the tile, so applyAll must run before the
    // images are resolved.
    EXPECT_EQ(copy.map[9]->pending, std::vector<bool>(16, true));
    copy.applyAll(images.resources());
    EXPECT_EQ(static_cast<BackgroundSingle&>(*copy.map[-3]).image, images.byId[3]);

    // Copies the good chunk and overwrites bytes from the given offset, giving one damaged variant
    // per case.
    auto patched = [&](size_t at, std::vector<uint8_t> with) {
        std::vector<uint8_t> b = bytes;
        std::memcpy(b.data() + at, with.data(), with.size());
        return b;
    };
    // Layout: tag 0, count 4, key 8, kind 12, exposed 16, firstId 17, n 21, value 0 tag 25, value 1 tag 34.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Byte 39 falls in the stored image name, so the name matches no id; a count of 3 promises
    // entries the data lacks; dropping the last byte cuts the final value.
    const Case bad[] = {
        { "tag", patched(0, { 'T', 'A', 'L', 'X' }) },
        { "kind 2", patched(12, { 2 }) },
        { "value tag 2", patched(25, { 2 }) },
        { "unknown image name", patched(39, { 'x' }) },
        { "short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1) },
        { "count beyond the data", patched(4, { 3 }) },
    };
    for (const Case& c : bad) {
        ruvo::io::MemoryInputStream bin(c.bytes.data(), c.bytes.data() + c.bytes.size());
        EXPECT_THROW(copy.read(bin, images.resources()), ruvo::io::IOFormatException) << c.what;
        // A failed read leaves the map from the previous good read in place, still two entries.
        EXPECT_EQ(copy.map.size(), 2u) << c.what;
    }
    // Fewer stored values than the kind has: the rest keep their defaults (opacity 1).
    std::vector<uint8_t> one = { 'T', 'A', 'L', 'B', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    // The 25 bytes are the tag, count 1 in little-endian, then key 0, kind 0, exposed 0, firstId 0
    // and a value count of 0, sized as the layout comment gives; a successful read replaces the
    // two earlier entries.
    ruvo::io::MemoryInputStream oin(one.data(), one.data() + one.size());
    copy.read(oin, images.resources());
    ASSERT_EQ(copy.map.size(), 1u);
    EXPECT_EQ(copy.map[0]->values, (std::vector<double> { 1.0, 0.0 }));
}
