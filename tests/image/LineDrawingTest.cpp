/*
 * Tests drawLine and drawLineAdd on small images: worked pixel sets, thousands of random lines
 * checked against a point-by-point reference rule, clip and origin handling, and the colour each
 * mode leaves. The reference onLine judges one pixel alone, bruteForce scans the image with it,
 * and drawn reads back which pixels were touched, so results are compared as coordinate sets and
 * not by drawing order. Images start all zero, which is what lets drawn treat any nonzero colour
 * byte as drawn.
 */
#include "image/DrawingPrimitives.h"
#include "image/ImageBitmap.h"
#include "image/ImageFactories.h"
#include "image/LineDrawing.h"
#include "image/PixelFormat.h"
#include "tests/support/image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using namespace ruvo::image;
using namespace ruvo::test;

namespace {

using PixelSet = std::set<std::pair<int64_t, int64_t>>;

// A pixel counts as drawn when any of its first three bytes is nonzero, which holds for BRGB and
// BARGB as long as the image started all zero.
PixelSet drawn(const Image& image)
{
    PixelSet out;
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x)
        {
            const uint8_t* p = image.pixelAddress(x, y);
            if (p[0] != 0 || p[1] != 0 || p[2] != 0)
                out.insert({ x, y });
        }
    return out;
}

// Pixel rule of a line, tested point by point: the pixel (px, py) is on the line when its major
// coordinate lies between the ends and its minor coordinate is the rounded one.
bool onLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t px, int64_t py)
{
    // Equal ends give no pixel, so a zero-length line draws nothing.
    if (x1 == x2 && y1 == y2)
        return false;
    int64_t dx = x2 - x1;
    int64_t dy = y2 - y1;
    // Ties go to x: a 45-degree line steps along x.
    bool majorX = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    int64_t a1 = majorX ? x1 : y1, b1 = majorX ? y1 : x1, a2 = majorX ? x2 : y2, b2 = majorX ? y2 : x2;
    int64_t a = majorX ? px : py, b = majorX ? py : px;
    // Ends are ordered by the major coordinate, so both directions give the same pixels, as the
    // reversed worked cases check.
    if (a2 < a1) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    if (a < a1 || a > a2)
        return false;
    // 128-bit arithmetic because, with ends near the 32-bit limits plus an origin, L and c reach
    // about 2^33 and 2kc about 2^67, beyond int64.
    __int128 L = a2 - a1;
    __int128 c = b2 >= b1 ? b2 - b1 : b1 - b2;
    __int128 k = a - a1;
    // m is kc / L rounded with halves going toward b1: for 0,0 to 4,2 (L 4, c 2), k 1 gives 7/8 =
    // 0, k 2 gives 11/8 = 1, k 3 gives 15/8 = 1 and k 4 gives 19/8 = 2, the pixels of the worked
    // example.
    __int128 m = (2 * k * c + L - 1) / (2 * L); // non-negative: plain division floors
    return b == b1 + (b2 >= b1 ? m : -m);
}

// Every image pixel that onLine accepts; the ends themselves may lie far outside the image.
PixelSet bruteForce(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t width, int32_t height)
{
    PixelSet out;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (onLine(x1, y1, x2, y2, x, y))
                out.insert({ x, y });
    return out;
}

}

TEST(DrawLine, CoversTheWorkedExamples)
{
    // Expected pixel sets are array coordinates on a 12 x 12 image with origin 0.
    struct Case {
        int32_t x1, y1, x2, y2;
        PixelSet pixels;
    } cases[] = {
        { 3, 3, 3, 3, {} },
        { 3, 3, 4, 3, { { 3, 3 }, { 4, 3 } } },
        { 0, 0, 4, 2, { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 } } },
        { 4, 2, 0, 0, { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 } } },
        { 0, 2, 4, 0, { { 0, 2 }, { 1, 2 }, { 2, 1 }, { 3, 1 }, { 4, 0 } } },
        { 2, 4, 0, 0, { { 0, 0 }, { 0, 1 }, { 1, 2 }, { 1, 3 }, { 2, 4 } } },
        { 1, 1, 8, 4, { { 1, 1 }, { 2, 1 }, { 3, 2 }, { 4, 2 }, { 5, 3 }, { 6, 3 }, { 7, 4 }, { 8, 4 } } },
    };
    for (const Case& c : cases) {
        auto image = createImageBRGB(12, 12);
        drawLine(image.get(), c.x1, c.y1, c.x2, c.y2, 0xFFFFFFFF);
        EXPECT_EQ(drawn(*image), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
    // A horizontal line from x 1 to 10 includes both ends: 10 pixels.
    auto row = createImageBRGB(12, 12);
    drawLine(row.get(), 1, 5, 10, 5, 0xFFFFFFFF);
    EXPECT_EQ(drawn(*row).size(), 10u);
}

TEST(DrawLine, MatchesBruteForceInsideTheClip)
{
    TestRandom random(42);
    // A value from -range/2 up to range - range/2 - 1; for example, next(12) + 4 gives a clip x
    // from -2 to 9.
    auto next = [&](int64_t range) { return static_cast<int64_t>(random.next() % static_cast<uint32_t>(range)) - range / 2; };
    const int32_t width = 23;
    const int32_t height = 17;
    for (int n = 0; n < 3000; ++n) {
        // Formats alternate between BARGB and BRGB; the GuardedImage canaries are checked after
        // each draw.
        GuardedImage g(n % 2 ? PixelFormat::BARGB : PixelFormat::BRGB, width, height, n % 3 == 0, 2);
        ImageBitmap& image = g.image();
        setRect(&image, 0, 0, width, height, 0);
        // A clip rectangle inside the image, or reaching past it.
        int32_t cx = static_cast<int32_t>(next(12) + 4), cy = static_cast<int32_t>(next(10) + 3);
        // Widths 0 to 29 and heights 0 to 23, so clips can be empty or run past the 23 x 17 image.
        int32_t cw = static_cast<int32_t>(next(30) + 15), ch = static_cast<int32_t>(next(24) + 12);
        image.setClipRect({ cx, cy, cw, ch });
        int32_t ox = static_cast<int32_t>(next(6)), oy = static_cast<int32_t>(next(6));
        image.setOrigin(ox, oy);
        int64_t p[4];
        // Each coordinate is within 2 of INT32_MIN or INT32_MAX, any 32-bit value, or a value from
        // -20 to 39 near the image.
        for (int64_t& v : p) {
            switch (random.next() % 4) {
            case 0: // extreme 32-bit values
                v = random.next() % 2 ? INT32_MAX - static_cast<int64_t>(random.next() % 3)
                                      : INT32_MIN + static_cast<int64_t>(random.next() % 3);
                break;
            case 1:
                v = static_cast<int32_t>(random.next());
                break;
            default:
                v = next(60) + 10;
            }
        }
        drawLine(&image, static_cast<int32_t>(p[0]), static_cast<int32_t>(p[1]), static_cast<int32_t>(p[2]),
            static_cast<int32_t>(p[3]), 0xFFFFFFFF);
        PixelSet expected;
        // The reference shifts the ends by the origin in int64, so INT32_MAX plus an origin does
        // not wrap, then keeps only pixels inside the clip, with int64 sums for its far edges.
        for (auto [x, y] : bruteForce(p[0] + ox, p[1] + oy, p[2] + ox, p[3] + oy, width, height))
            if (x >= cx && x < int64_t { cx } + cw && y >= cy && y < int64_t { cy } + ch)
                expected.insert({ x, y });
        image.setOrigin(0, 0);
        ASSERT_EQ(drawn(image), expected) << p[0] << "," << p[1] << " " << p[2] << "," << p[3] << " clip " << cx << ","
                                          << cy << " " << cw << "x" << ch << " origin " << ox << "," << oy;
        // The draw must not write outside the image's own memory.
        ASSERT_TRUE(g.canariesIntact());
    }
}

TEST(DrawLine, ClipAndOrigin)
{
    auto image = createImageBRGB(10, 4);
    // A clip of width 0 must stop every pixel.
    image->setClipRect({ 2, 0, 0, 4 });
    drawLine(image.get(), 0, 0, 9, 3, 0xFFFFFFFF);
    EXPECT_TRUE(drawn(*image).empty());
    image->setClipRect({ 0, 0, 3, 4 });
    image->setOrigin(5, 0);
    // With origin 5, the line from -5 to 0 lands on array x 0 to 5, and the clip of width 3 keeps
    // x 0 to 2.
    drawLine(image.get(), -5, 0, 0, 0, 0xFFFFFFFF);
    EXPECT_EQ(drawn(*image), (PixelSet { { 0, 0 }, { 1, 0 }, { 2, 0 } }));
    // Alpha 0 adds no pixels, so the count stays 3.
    drawLine(image.get(), -5, 1, 0, 1, 0x00FFFFFF);
    EXPECT_EQ(drawn(*image).size(), 3u);
    auto grey = createImageBS(4, 4);
    // On a grey BS image, the line leaves pixel 0,0 at 0.
    drawLine(grey.get(), 0, 0, 3, 3, 0xFFFFFFFF);
    EXPECT_EQ(grey->pixelAddress(0, 0)[0], 0);
}

TEST(DrawLine, ColourRules)
{
    // Colours are 0xAARRGGBB; at alpha 0x80 a plain draw moves each channel about halfway (red
    // 0x64 toward 0x40 gives 0x52), an opaque draw on BARGB replaces the pixel, and drawing on a
    // fully transparent pixel stores the colour as given; add on BRGB sums the channels (0x64 +
    // 0x40 = 0xA4) and saturates green at 0xFF, and at alpha 0x80 adds about half of each channel,
    // as 0x64 + 0x20 = 0x84.
    struct Case {
        bool add;
        PixelFormat format;
        uint32_t before;
        uint32_t color;
        uint32_t after;
    } cases[] = {
        { false, PixelFormat::BRGB, 0xFF64C80A, 0x804080C0, 0xFF52A465 },
        { false, PixelFormat::BRGB, 0xFF64C80A, 0x014080C0, 0xFF63C70A },
        { false, PixelFormat::BRGB, 0xFF64C80A, 0xFE4080C0, 0xFF4080BE },
        { false, PixelFormat::BARGB, 0x3064C80A, 0xFF4080C0, 0xFF4080C0 },
        { false, PixelFormat::BARGB, 0x00000000, 0x804080C0, 0x804080C0 },
        { true, PixelFormat::BRGB, 0xFF64C80A, 0xFF4080C0, 0xFFA4FFCA },
        { true, PixelFormat::BARGB, 0x8064C80A, 0xFF4080C0, 0xFF72E4C5 },
        { true, PixelFormat::BRGB, 0xFF64C80A, 0x804080C0, 0xFF84FF6A },
        { true, PixelFormat::BARGB, 0x8064C80A, 0x804080C0, 0xFF52A465 },
    };
    // Both pixels start as before, and only pixel 1, an end of the line, is read back.
    for (const Case& c : cases) {
        GuardedImage g(c.format, 2, 1);
        setPixel(&g.image(), 0, 0, c.before);
        setPixel(&g.image(), 1, 0, c.before);
        if (c.add)
            drawLineAdd(&g.image(), 0, 0, 1, 0, c.color);
        else
            drawLine(&g.image(), 0, 0, 1, 0, c.color);
        EXPECT_EQ(getPixel(&g.image(), 1, 0), c.after) << std::hex << c.before << " " << c.color;
        EXPECT_TRUE(g.canariesIntact());
    }
}
