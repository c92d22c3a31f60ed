/*
 * Checks the drawing primitives on BRGB, BARGB, BS and BI images: raw stores through setRect,
 * setPixel and its channel variants, reads, composited pixels, rectangles, frames, circles,
 * rounded rectangles and fills through a BS mask. Many expectations use half-transparent white
 * (alpha 0x80) over black, which lands at 0x7F after one application and 0xBF after two, so 0x7F
 * shows a pixel was drawn exactly once. The helper touched gathers the non-zero pixels of a fresh
 * image so shapes compare as pixel sets. buildCornerCoverage is checked against exact geometry,
 * then used to bound the alpha a round frame's corners hold.
 */
#include "image/DrawingPrimitives.h"
#include "image/ImageBitmap.h"
#include "image/PixelFormat.h"
#include "tests/support/image/ImageFixtures.h"
#include "tests/support/image/KernelSwitch.h"

#include <gtest/gtest.h>

using namespace ruvo::image;
using namespace ruvo::test;

TEST(SetRect, StoresWithoutCompositingPerFormat)
{
    // Expected bytes per pixel, lowest channel first. The BS value is the grey (B + 4G + 2R) / 7
    // truncated, here (86 + 208 + 36) / 7 = 47.
    struct Case {
        PixelFormat format;
        std::vector<uint8_t> pixel;
    } cases[] = {
        { PixelFormat::BRGB, { 0x56, 0x34, 0x12 } },
        { PixelFormat::BARGB, { 0x56, 0x34, 0x12, 0x00 } },
        { PixelFormat::BS, { (0x56 + 4 * 0x34 + 2 * 0x12) / 7 } },
    };
    for (const Case& c : cases) {
        GuardedImage g(c.format, 7, 4, true);
        g.randomize(5);
        auto before = g.pixels();
        // x 5 with width −3 spans columns 2 to 4 (x + w to x − 1). The colour's alpha 0 would draw
        // nothing if composited, so matching bytes show a raw store.
        setRect(&g.image(), 5, 1, -3, 2, 0x00123456); // columns 2 to 4
        auto after = g.pixels();
        size_t bpp = c.pixel.size();
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 7; ++x) {
                bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
                for (size_t i = 0; i < bpp; ++i) {
                    size_t at = (static_cast<size_t>(y) * 7 + x) * bpp + i;
                    EXPECT_EQ(after[at], inside ? c.pixel[i] : before[at]);
                }
            }
        EXPECT_TRUE(g.canariesIntact());
    }
    // setRect leaves a BI image as it was, and the call with a null image returns without effect.
    GuardedImage indexed(PixelFormat::BI, 3, 3);
    auto before = indexed.pixels();
    setRect(&indexed.image(), 0, 0, 3, 3, 0xFFFFFFFF);
    setRect(nullptr, 0, 0, 3, 3, 0xFFFFFFFF);
    EXPECT_EQ(indexed.pixels(), before);
}

#include "image/CpuFeatures.h"
#include "image/ImageFactories.h"

#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace {

// The pixels of an image that differ from the background value 0 in any byte.
std::set<std::pair<int, int>> touched(const ImageBitmap& image)
{
    // Images from the factories here read 0 until drawn, so 0 is the background. A pixel counts
    // once however many of its bytes are set.
    std::set<std::pair<int, int>> out;
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x)
            for (int32_t i = 0; i < image.bytesPerPixel(); ++i)
                if (image.pixelAddress(x, y)[i] != 0) {
                    out.insert({ x, y });
                    break;
                }
    return out;
}

}

TEST(PixelAccess, ReadsPerFormat)
{
    auto rgb = createImageBRGB(4, 4);
    uint8_t* p = rgb->pixelAddress(1, 2);
    p[0] = 1;
    p[1] = 2;
    p[2] = 3;
    rgb->setClipRect({ 0, 0, 1, 1 });
    // Origin −1 maps image column 2 to buffer column 1, where the bytes were written. The clip
    // rectangle {0,0,1,1} does not restrict reads.
    rgb->setOrigin(-1, 0);
    EXPECT_EQ(getPixel(rgb.get(), 2, 2), 0xFF030201u); // outside the clip rectangle, still read
    EXPECT_EQ(getPixelRGB(rgb.get(), 2, 2), 0x030201u);
    EXPECT_EQ(getPixelAlpha(rgb.get(), 2, 2), 255u);
    EXPECT_EQ(getPixel(rgb.get(), 0, 0), 0u); // buffer column -1
    // Image column 5 is buffer column 4, past the width of 4, and reads 0.
    EXPECT_EQ(getPixel(rgb.get(), 5, 0), 0u);

    auto grey = createImageBS(2, 2);
    grey->pixelAddress(1, 1)[0] = 7;
    // A BS byte reads back as that grey in all three channels, with alpha 255.
    EXPECT_EQ(getPixel(grey.get(), 1, 1), 0xFF070707u);
    EXPECT_EQ(getPixelGray(grey.get(), 1, 1), 7u);

    auto argb = createImageBARGB(2, 2, true);
    setPixel(argb.get(), 0, 0, 0x00FF0000);
    EXPECT_EQ(getPixel(argb.get(), 0, 0), 0x00FF0000u);
    // Pure red greys to 2 · 255 / 7 = 72 truncated, with the same weights setRect uses for BS.
    EXPECT_EQ(getPixelGray(argb.get(), 0, 0), 72u);
    EXPECT_EQ(getPixelAlpha(argb.get(), 0, 0), 0u);

    auto indexed = createImageBI(2, 2);
    EXPECT_EQ(getPixel(indexed.get(), 0, 0), 0u);
    EXPECT_EQ(getPixel(nullptr, 0, 0), 0u);
}

TEST(PixelAccess, WritesStayInTheClipRectangle)
{
    auto argb = createImageBARGB(3, 3, true);
    argb->setClipRect({ 1, 1, 1, 1 });
    // Clip {1,1,1,1} admits only pixel (1,1), so the write at (0,0) is dropped.
    setPixel(argb.get(), 0, 0, 0xFFFFFFFF);
    setPixel(argb.get(), 1, 1, 0x80102030);
    EXPECT_EQ(getPixel(argb.get(), 0, 0), 0u);
    EXPECT_EQ(getPixel(argb.get(), 1, 1), 0x80102030u);
    // setPixelRGB replaces the colour but keeps the alpha 0x80 already stored.
    setPixelRGB(argb.get(), 1, 1, 0xFFAABBCC);
    EXPECT_EQ(getPixel(argb.get(), 1, 1), 0x80AABBCCu);
    // setPixelAlpha clamps to 0..255: 300 stores 255 and −5 stores 0.
    setPixelAlpha(argb.get(), 1, 1, 300);
    EXPECT_EQ(getPixelAlpha(argb.get(), 1, 1), 255u);
    setPixelAlpha(argb.get(), 1, 1, -5);
    EXPECT_EQ(getPixelAlpha(argb.get(), 1, 1), 0u);

    auto grey = createImageBS(2, 1);
    setPixel(grey.get(), 0, 0, 0xFF00FF00);
    setPixelRGB(grey.get(), 1, 0, 0xFFFFFFFF);
    // Pure green greys to 4 · 255 / 7 = 145, while setPixelRGB leaves the BS pixel at 0.
    EXPECT_EQ(grey->pixelAddress(0, 0)[0], 145);
    EXPECT_EQ(grey->pixelAddress(1, 0)[0], 0);
}

TEST(DrawPixel, CompositesPerFormat)
{
    // A transparent BARGB pixel takes the colour as given, even at alpha 0. Alpha 0 over a
    // non-transparent pixel changes nothing, and an opaque colour replaces it. The BRGB and BS
    // rows match d + (s − d) · a / 256 truncated toward zero: 255 toward 0 at alpha 128 gives 128,
    // and 100 toward 255 gives 177.
    struct Case {
        PixelFormat format;
        uint32_t before;
        uint32_t color;
        uint32_t after; // as getPixel reads it
    } cases[] = {
        { PixelFormat::BARGB, 0x00000000, 0x80FF0000, 0x80FF0000 },
        { PixelFormat::BARGB, 0x00000000, 0x00FF0000, 0x00FF0000 },
        { PixelFormat::BARGB, 0x80123456, 0x00FF0000, 0x80123456 },
        { PixelFormat::BARGB, 0x10123456, 0xFF00FF00, 0xFF00FF00 },
        { PixelFormat::BRGB, 0xFFFF0000, 0x80000000, 0xFF800000 },
        { PixelFormat::BRGB, 0xFFFF0000, 0x00000000, 0xFFFF0000 },
        { PixelFormat::BS, 0xFF646464, 0x80FFFFFF, 0xFFB1B1B1 }, // 100 -> 177
        { PixelFormat::BS, 0xFF646464, 0xFF00FF00, 0xFF919191 }, // 145
    };
    for (const Case& c : cases) {
        GuardedImage g(c.format, 1, 1);
        setPixel(&g.image(), 0, 0, c.before);
        drawPixel(&g.image(), 0, 0, c.color);
        EXPECT_EQ(getPixel(&g.image(), 0, 0), c.after) << std::hex << c.before << " " << c.color;
        EXPECT_TRUE(g.canariesIntact());
    }
}

TEST(Rectangles, KeepAlphaInvertAndFrame)
{
    auto argb = createImageBARGB(4, 4, true);
    // fillRectKeepAlpha blends the colour over the pixel's colour (255 · 128 / 256 → 127) but
    // keeps alpha 0. An opaque colour replaces the colour, and alpha still stays 0.
    fillRectKeepAlpha(argb.get(), 0, 0, 2, 1, 0x80FFFFFF);
    EXPECT_EQ(getPixel(argb.get(), 1, 0), 0x007F7F7Fu);
    fillRectKeepAlpha(argb.get(), 0, 0, 1, 1, 0xFF102030);
    EXPECT_EQ(getPixel(argb.get(), 0, 0), 0x00102030u);
    // fillRect with a fully transparent colour leaves the pixel at 0.
    fillRect(argb.get(), 0, 1, 1, 1, 0x00FFFFFF);
    EXPECT_EQ(getPixel(argb.get(), 0, 1), 0u);

    for (PixelFormat format : { PixelFormat::BRGB, PixelFormat::BARGB }) {
        GuardedImage g(format, 9, 5, false, 3);
        g.randomize(11);
        auto before = g.pixels();
        // Inverting the same rectangle twice restores every byte.
        invertRect(&g.image(), 1, 1, 7, 3);
        EXPECT_NE(g.pixels(), before);
        if (format == PixelFormat::BARGB) {
            // Offset (9 + 1) · 4 + 3 is the alpha byte of pixel (1,1), which one inversion leaves
            // alone.
            EXPECT_EQ(g.pixels()[(9 + 1) * 4 + 3], before[(9 + 1) * 4 + 3]);
        }
        invertRect(&g.image(), 1, 1, 7, 3);
        EXPECT_EQ(g.pixels(), before);
        EXPECT_TRUE(g.canariesIntact());
    }

    // A frame of a translucent colour: each pixel of the outline once, the inside untouched.
    auto rgb = createImageBRGB(8, 8);
    drawRectFrame(rgb.get(), 6, 6, -5, -4, 0x80FFFFFF); // columns 1 to 5, rows 2 to 5
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            bool inside = x >= 1 && x <= 5 && y >= 2 && y <= 5;
            // Corners belong to two edges yet read 0x7F, not 0xBF, so each is drawn once.
            bool edge = inside && (x == 1 || x == 5 || y == 2 || y == 5);
            EXPECT_EQ(getPixelRGB(rgb.get(), x, y), edge ? 0x7F7F7Fu : 0u) << x << "," << y;
        }
}

TEST(Circles, PixelCountsAndSingleApplication)
{
    // Radius 1 gives the centre's four neighbours as outline, plus the centre for the disc. Radius
    // 2 gives 12 and 21 pixels.
    struct Case {
        int32_t r;
        size_t outline;
        size_t disc;
    } cases[] = { { 1, 4, 5 }, { 2, 12, 21 } };
    for (const Case& c : cases) {
        auto a = createImageBRGB(9, 9);
        drawCircle(a.get(), 4, 4, c.r, 0xFFFFFFFF);
        EXPECT_EQ(touched(*a).size(), c.outline);
        auto b = createImageBRGB(9, 9);
        fillCircle(b.get(), 4, 4, c.r, 0xFFFFFFFF);
        EXPECT_EQ(touched(*b).size(), c.disc);
    }
    auto cross = createImageBRGB(3, 3);
    drawCircle(cross.get(), 1, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(touched(*cross), (std::set<std::pair<int, int>> { { 1, 0 }, { 0, 1 }, { 2, 1 }, { 1, 2 } }));

    // White at alpha 128 over black gives 127 once and 191 twice. The disc is the outline's rows
    // filled from its leftmost to its rightmost pixel.
    for (int32_t r = 1; r <= 40; ++r) {
        // A margin of two pixels on each side keeps the whole circle inside the image.
        int32_t size = 2 * r + 5;
        auto outline = createImageBRGB(size, size);
        auto disc = createImageBRGB(size, size);
        drawCircle(outline.get(), r + 2, r + 2, r, 0x80FFFFFF);
        fillCircle(disc.get(), r + 2, r + 2, r, 0x80FFFFFF);
        std::map<int, std::pair<int, int>> extent;
        for (auto [x, y] : touched(*outline)) {
            EXPECT_EQ(getPixelRGB(outline.get(), x, y), 0x7F7F7Fu);
            // Tracks the leftmost and rightmost outline pixel of each row.
            auto it = extent.emplace(y, std::pair { x, x }).first;
            it->second.first = std::min(it->second.first, x);
            it->second.second = std::max(it->second.second, x);
        }
        // The outline covers every row from centre − r to centre + r.
        ASSERT_EQ(extent.size(), static_cast<size_t>(2 * r + 1));
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x) {
                auto it = extent.find(y);
                bool in = it != extent.end() && x >= it->second.first && x <= it->second.second;
                ASSERT_EQ(getPixelRGB(disc.get(), x, y), in ? 0x7F7F7Fu : 0u) << r << ": " << x << "," << y;
            }
    }
}

TEST(CornerCoverage, MatchesThePolygonThroughTheGridCrossings)
{
    CornerCoverageList list;
    // Radius 0 yields no records. Radius 1 yields one half-covered pixel, the triangle (0,0),
    // (1,0), (0,1).
    buildCornerCoverage(0, list);
    EXPECT_TRUE(list.empty());
    buildCornerCoverage(1, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].column, 0);
    EXPECT_FLOAT_EQ(list[0].coverage, 0.5f);

    for (int32_t radius : { 2, 3, 5, 8, 13, 50, 200 }) {
        buildCornerCoverage(radius, list);
        // Area of the polygon through the crossings (sqrt(R^2 - i^2), i) and (i, sqrt(R^2 - i^2)).
        std::vector<std::pair<double, double>> points { { 0, 0 } };
        // Each grid line i crosses the circle at sqrt(R² − i²), added in both orientations. The
        // angle sort around the origin orders the points into a polygon for the shoelace sum
        // below.
        for (int32_t i = 0; i <= radius; ++i) {
            double v = std::sqrt(static_cast<double>(int64_t { radius } * radius - int64_t { i } * i));
            points.push_back({ v, i });
            points.push_back({ i, v });
        }
        std::sort(points.begin() + 1, points.end(),
            [](auto a, auto b) { return std::atan2(a.second, a.first) < std::atan2(b.second, b.first); });
        double polygon = 0;
        for (size_t k = 0; k < points.size(); ++k) {
            auto [x1, y1] = points[k];
            auto [x2, y2] = points[(k + 1) % points.size()];
            polygon += x1 * y2 - x2 * y1;
        }
        polygon /= 2;
        double covered = 0;
        int32_t row = -1;
        // Records run row by row from 0 up without gaps, with columns strictly falling within a
        // row. A row's last record adds its column as the count of wholly covered pixels to its
        // left.
        for (size_t k = 0; k < list.size(); ++k) {
            const CornerCoverage& c = list[k];
            ASSERT_GE(c.row, row);
            if (c.row != row) {
                ASSERT_EQ(c.row, row + 1);
                row = c.row;
            } else {
                ASSERT_LT(c.column, list[k - 1].column);
            }
            ASSERT_GE(c.coverage, 0.0f);
            ASSERT_LE(c.coverage, 1.0f);
            covered += c.coverage;
            if (k + 1 == list.size() || list[k + 1].row != c.row)
                covered += c.column; // the wholly inside pixels of the row
        }
        EXPECT_EQ(row, radius - 1);
        // The tolerance 1e-4 · R² is 4 pixels of area at R = 200.
        EXPECT_NEAR(covered, polygon, 1e-4 * radius * radius) << radius;
    }
}

TEST(RoundRects, DegenerateSizesAndQuarterDiscFrame)
{
    auto plain = createImageBRGB(10, 10);
    auto shape = createImageBRGB(10, 10);
    fillRect(plain.get(), 2, 2, 1, 5, 0x80FFFFFF);
    // A width of 1 leaves no room for a corner, so the rounded shape covers the same pixels as the
    // plain rectangle.
    fillRoundRect(shape.get(), 2, 2, 1, 5, 3, 0x80FFFFFF);
    EXPECT_EQ(touched(*shape), touched(*plain));
    // Radius 0 gives square corners, so corner pixel (5,2) gets the full 0x7F.
    fillRoundRect(shape.get(), 5, 2, 4, 4, 0, 0x80FFFFFF);
    EXPECT_EQ(getPixelRGB(shape.get(), 5, 2), 0x7F7F7Fu);

    const uint32_t color = 0x80FFFFFF;
    const uint32_t twelve[12] = { color, color, color, color, color, color, color, color, color, color, color, color };
    auto none = createImageBRGB(10, 10);
    // A border of 0 and a frame one pixel wide both draw nothing.
    drawRoundRectFrame(none.get(), 0, 0, 10, 10, 3, 0, twelve);
    drawRoundRectFrame(none.get(), 0, 0, 1, 10, 3, 2, twelve);
    EXPECT_TRUE(touched(*none).empty());

    // With the border at the radius the frame is the filled shape without its middle.
    struct Size {
        int32_t w, h, radius;
    } sizes[] = { { 20, 14, 5 }, { 12, 12, 6 }, { 30, 9, 40 }, { 41, 33, 16 } };
    for (const Size& s : sizes) {
        auto filled = createImageBRGB(s.w + 4, s.h + 4);
        auto framed = createImageBRGB(s.w + 4, s.h + 4);
        fillRoundRect(filled.get(), 2, 2, s.w, s.h, s.radius, color);
        drawRoundRectFrame(framed.get(), 2, 2, s.w, s.h, s.radius, 1000, twelve);
        // The effective radius is capped at half the shorter side: for 30 × 9 with radius 40 it is
        // 4.
        int32_t r = std::min(s.radius, std::min(s.w, s.h) / 2);
        // Filling the middle completes the frame, which, with the border beyond the radius, then
        // equals the filled shape pixel for pixel.
        fillRect(framed.get(), 2 + r, 2 + r, s.w - 2 * r, s.h - 2 * r, color);
        for (int32_t y = 0; y < s.h + 4; ++y)
            for (int32_t x = 0; x < s.w + 4; ++x) {
                uint32_t v = getPixelRGB(filled.get(), x, y);
                ASSERT_EQ(getPixelRGB(framed.get(), x, y), v) << x << "," << y;
                ASSERT_LE(v & 0xFF, 0x7Fu); // one application at most
            }
        // Corners are anti-aliased, edges full.
        if (s.w > 2 * r) {
            // With a straight part, the middle of the top edge is fully covered, while corner
            // pixel (2,2) is only partly covered.
            EXPECT_EQ(getPixelRGB(filled.get(), 2 + s.w / 2, 2), 0x7F7F7Fu);
        }
        EXPECT_LT(getPixelRGB(filled.get(), 2, 2) & 0xFF, 0x7Fu);
    }
}

TEST(RoundRects, FrameColoursAndSingleApplication)
{
    // Twelve distinct opaque colours: each pixel of the frame carries one of them, each edge its
    // own, and no pixel of the frame is drawn twice with a translucent colour.
    uint32_t colors[12];
    // colors[0] is 0xFF000010 and colors[3] 0xFF000040.
    for (uint32_t i = 0; i < 12; ++i)
        colors[i] = 0xFF000000u | (i + 1) * 0x10;
    for (int32_t border : { 1, 2, 4 }) {
        auto image = createImageBRGB(40, 30);
        drawRoundRectFrame(image.get(), 5, 5, 30, 20, 8, border, colors);
        // Index 0 colours the top edge, 3 the right (x 34 = 5 + 30 − 1), 6 the bottom (y 24) and 9
        // the left. The top edge is exactly border rows deep.
        EXPECT_EQ(getPixelRGB(image.get(), 20, 5), colors[0] & 0xFFFFFF);
        EXPECT_EQ(getPixelRGB(image.get(), 20, 5 + border - 1), colors[0] & 0xFFFFFF);
        EXPECT_EQ(getPixelRGB(image.get(), 20, 5 + border), 0u);
        EXPECT_EQ(getPixelRGB(image.get(), 34, 15), colors[3] & 0xFFFFFF);
        EXPECT_EQ(getPixelRGB(image.get(), 20, 24), colors[6] & 0xFFFFFF);
        EXPECT_EQ(getPixelRGB(image.get(), 5, 15), colors[9] & 0xFFFFFF);
        EXPECT_EQ(getPixelRGB(image.get(), 20, 15), 0u);

        const uint32_t color = 0x80FFFFFF;
        const uint32_t same[12] = { color, color, color, color, color, color, color, color, color, color, color, color };
        auto translucent = createImageBRGB(40, 30);
        drawRoundRectFrame(translucent.get(), 5, 5, 30, 20, 8, border, same);
        size_t full = 0;
        for (auto [x, y] : touched(*translucent)) {
            uint32_t v = getPixelRGB(translucent.get(), x, y) & 0xFF;
            ASSERT_LE(v, 0x7Fu) << x << "," << y;
            // A value above 0x7F would mean two translucent applications; full counts the pixels
            // at 0x7F.
            full += v == 0x7F;
        }
        // The straight parts alone: 2 * (30 - 16) + 2 * (20 - 16) pixels per unit of border.
        EXPECT_GE(full, static_cast<size_t>(36 * border));
    }
}

TEST(FillThroughMask, MaskWeightsByFormatAndKernel)
{
    auto mask = createImageBS(3, 1);
    mask->pixelAddress(0, 0)[0] = 0;
    mask->pixelAddress(1, 0)[0] = 128;
    mask->pixelAddress(2, 0)[0] = 255;
    for (bool simd : { false, true }) {
        KernelSwitch kernels(simd);
        auto rgb = createImageBRGB(3, 1);
        setRect(rgb.get(), 0, 0, 3, 1, 0x00102030);
        fillThroughMask(rgb.get(), 0, 0, 0, 0, 3, 1, 0xFFFFFFFF, mask.get());
        EXPECT_EQ(getPixelRGB(rgb.get(), 0, 0), 0x102030u);
        // Mask 128: 0x10 + 239 · 128 / 256 = 16 + 119 = 0x87, and likewise 0x8F and 0x97.
        EXPECT_EQ(getPixelRGB(rgb.get(), 1, 0), 0x878F97u);
        // 255 stores the colour under the SIMD rules, else d + floor((s - d) * 255 / 256).
        EXPECT_EQ(getPixelRGB(rgb.get(), 2, 0), simd ? 0xFFFFFFu : 0xFEFEFEu);

        auto half = createImageBRGB(3, 1);
        fillThroughMask(half.get(), 0, 0, 0, 0, 3, 1, 0x80FFFFFF, mask.get());
        EXPECT_EQ(getPixelRGB(half.get(), 1, 0), 0x3F3F3Fu); // w = 128 * 128 / 255 = 64
        // Mask 255 with a colour at alpha 128 gives the plain half-transparent 0x7F.
        EXPECT_EQ(getPixelRGB(half.get(), 2, 0), 0x7F7F7Fu);
    }
    auto argb = createImageBARGB(3, 1, true);
    setPixel(argb.get(), 1, 0, 0x80000000);
    fillThroughMask(argb.get(), 0, 0, 0, 0, 3, 1, 0xFF204060, mask.get());
    EXPECT_EQ(getPixel(argb.get(), 0, 0), 0x00204060u); // m = 0 on a transparent pixel
    EXPECT_EQ(getPixel(argb.get(), 2, 0), 0xFF204060u);
    // The image itself as mask is BARGB, not BS, so the call changes nothing.
    fillThroughMask(argb.get(), 0, 0, 0, 0, 3, 1, 0xFF204060, argb.get()); // not a BS mask
    EXPECT_EQ(getPixel(argb.get(), 0, 0), 0x00204060u);
}

TEST(RoundRects, FrameCornersCoverTheRingBetweenTheCircles)
{
    // Opaque white on transparent black: a pixel drawn once with weight t gets alpha t, so a
    // corner's alpha sum is the ring's area in 255ths, less the truncation of each weight.
    auto area = [](int32_t radius, size_t& records) {
        // Sums a corner's area in pixels. Each record adds its coverage, and a row's last record
        // adds its column of whole pixels. records gains the number of records read.
        CornerCoverageList list;
        buildCornerCoverage(radius, list);
        records += list.size();
        double sum = 0;
        for (size_t k = 0; k < list.size(); ++k) {
            sum += list[k].coverage;
            if (k + 1 == list.size() || list[k + 1].row != list[k].row)
                sum += list[k].column;
        }
        return sum;
    };
    const uint32_t white[12] = { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
        0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF };
    // Borders step by 1 up to radius 6 and by 3 beyond, so radius 11 tries 1, 4, 7 and 10.
    for (int32_t r : { 3, 6, 11, 20 })
        for (int32_t b = 1; b <= r; b += (r > 6 ? 3 : 1)) {
            auto image = createImageBARGB(2 * r + 10, 2 * r + 8, true);
            // For b = r the inner radius is 0, whose empty list gives area 0.
            drawRoundRectFrame(image.get(), 1, 1, 2 * r + 8, 2 * r + 6, r, b, white);
            size_t records = 0;
            double ring = area(r, records) - area(r - b, records);
            for (int corner = 0; corner < 4; ++corner) {
                // Corner squares are r × r. The right ones start at 1 + (2r + 8) − r and the
                // bottom ones at 1 + (2r + 6) − r.
                int32_t left = corner % 2 ? 1 + 2 * r + 8 - r : 1;
                int32_t top = corner / 2 ? 1 + 2 * r + 6 - r : 1;
                double sum = 0;
                for (int32_t y = top; y < top + r; ++y)
                    for (int32_t x = left; x < left + r; ++x)
                        sum += getPixelAlpha(image.get(), x, y);
                EXPECT_LE(sum, 255 * ring + 1) << r << " " << b;
                // The lower bound allows up to 2 alpha steps lost per record of both lists.
                EXPECT_GE(sum, 255 * ring - 2.0 * static_cast<double>(records)) << r << " " << b;
            }
        }
}

TEST(Circles, HugeShapesOutsideTheClipDrawNothing)
{
    // Radii of a billion pixels: shapes that cannot reach the clip rectangle return at once.
    auto image = createImageBRGB(8, 8);
    // 2^30 keeps −huge − 100 within int32_t. The circle centred at −2^30 − 100 reaches only x
    // −100, the disc starts at row 100, the frame starts at column 10 of an 8-wide image, and the
    // rounded rectangle ends at row −1.
    const int32_t huge = 1 << 30;
    drawCircle(image.get(), -huge - 100, 4, huge, 0xFFFFFFFF);
    fillCircle(image.get(), 4, huge + 100, huge, 0xFFFFFFFF);
    const uint32_t colors[12] = {};
    drawRoundRectFrame(image.get(), 10, 0, huge, huge, huge, huge, colors);
    fillRoundRect(image.get(), 0, -huge, huge, huge, huge / 2, 0xFFFFFFFF);
    EXPECT_TRUE(touched(*image).empty());
    // A circle whose lowest point is row 4 still draws there.
    drawCircle(image.get(), 4, -96, 100, 0xFFFFFFFF);
    // Centre row −96 plus radius 100 makes row 4 the lowest point, and nothing below it is
    // touched.
    auto drawn = touched(*image);
    EXPECT_TRUE(drawn.count({ 4, 4 }));
    for (auto [x, y] : drawn)
        EXPECT_LE(y, 4);
}
