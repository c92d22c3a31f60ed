/*
 * Tests the primitive shapes that a style sheet creates, by parsing each shape from text with
 * shapeFrom and drawing it on a fresh grey canvas. Each result is then checked against single
 * sample pixels or against the same picture built straight from the image drawing primitives. The
 * helpers keep no shared state, and every test builds its own store, factory and canvases. The
 * tests cover round rectangles with and without a frame, checked boxes whose mark thickens with
 * size, double circles, and the refusal of radii that are too large.
 */
#include "ui/Shape.h"
#include "ui/StyleRuleStore.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/lsty/StyleSheetParser.h"

#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "image/LineDrawing.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ruvo::qiv;
using ruvo::image::Image;
using ruvo::imagecompo::Rect;

namespace {

// Places the shape text as property "s" of a single rule "A { s: ...; }" and parses it with a
// store and factory local to the call. A parse failure is only a non-fatal expectation that
// carries the parser's message. When the store does not hold exactly one rule the result is null,
// so every caller asserts on it before use.
std::shared_ptr<Shape> shapeFrom(const std::string& object)
{
    StyleRuleStore store;
    StyleSheetObjectFactory factory(nullptr);
    lsty::ParseResult result;
    EXPECT_TRUE(lsty::parseStyleSheet(&result, "A { s: " + object + "; }", store, factory)) << result.message;
    if (store.size() != 1)
        return nullptr;
    return getStyleProperty<std::shared_ptr<Shape>>(store.rules()[0]->properties.at("s"), nullptr);
}

// Reads the four bytes at (x, y) as one word in host byte order. It goes through memcpy so that
// the pixel address needs no alignment, and it suits only four-byte pixels such as those of
// canvas().
uint32_t pixel(const Image& image, int x, int y)
{
    uint32_t value;
    std::memcpy(&value, image.pixelAddress(x, y), 4);
    return value;
}

// A grey background, so that translucent drawing shows.
std::unique_ptr<Image> canvas(int width, int height)
{
    auto image = ruvo::image::createImageBARGB(width, height, true);
    // Opaque dark grey, the value that the zero-opacity check later expects to find unchanged.
    ruvo::image::setRect(image.get(), 0, 0, width, height, 0xFF404040);
    return image;
}

// Only the widths are compared, because callers always pass canvases of the same size. An ASSERT
// inside a void helper leaves just the helper, so the scan stops at the first differing pixel and
// reports its coordinates.
void expectSamePixels(const Image& actual, const Image& expected)
{
    ASSERT_EQ(actual.width(), expected.width());
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            ASSERT_EQ(pixel(actual, x, y), pixel(expected, x, y)) << "at " << x << ", " << y;
}

// The sheet text in Colors sets the same five values, so a side drawn in its own colour at full
// strength reads back as the matching constant.
constexpr uint32_t Top = 0xFF00FF00, Right = 0xFFFF0000, Bottom = 0xFFFFFF00, Left = 0xFF0000FF, Body = 0xFF808080;
const char* const Colors = "color-left: #ff0000ff; color-top: #ff00ff00; color-right: #ffff0000; "
                           "color-bottom: #ffffff00; color-body: #ff808080;";

TEST(RoundRectShape, WithoutBorderDrawsOnlyTheBody)
{
    // With a zero border width the content insets are empty, and the shape must equal one filled
    // round rectangle of radius 5 over the drawn rectangle, with no frame at all.
    auto shape = shapeFrom(std::string("RoundRectShape { ") + Colors + " border-width: 0; border-radius: 5; }");
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->getContentInsets(), (Insets {}));
    auto actual = canvas(24, 16);
    auto expected = canvas(24, 16);
    shape->draw(*actual, Rect { 2, 1, 20, 14 }, 255);
    ruvo::image::fillRoundRect(expected.get(), 2, 1, 20, 14, 5, Body);
    expectSamePixels(*actual, *expected);
}

TEST(RoundRectShape, FrameSidesTakeTheirColoursAndTheOpacity)
{
    auto shape = shapeFrom(std::string("RoundRectShape { ") + Colors + " border-width: 2; border-radius: 4; }");
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->getContentInsets(), (Insets { 2, 2, 2, 2 }));
    EXPECT_EQ(shape->getMinWidth(), 2);
    auto actual = canvas(24, 16);
    shape->draw(*actual, Rect { 0, 0, 24, 16 }, 255);
    // Mid-edge samples at (12,0), (23,8), (12,15) and (0,8), away from the rounded corners, each
    // fall on one side only, and (12,8) falls on the body.
    EXPECT_EQ(pixel(*actual, 12, 0), Top);
    EXPECT_EQ(pixel(*actual, 23, 8), Right);
    EXPECT_EQ(pixel(*actual, 12, 15), Bottom);
    EXPECT_EQ(pixel(*actual, 0, 8), Left);
    EXPECT_EQ(pixel(*actual, 12, 8), Body);

    auto faded = canvas(24, 16);
    auto expected = canvas(24, 16);
    shape->draw(*faded, Rect { 0, 0, 24, 16 }, 128);
    // At opacity 128 the expected frame takes every side colour scaled by scaleColorOpacity. The
    // twelve-entry array is the per-segment colour list that drawRoundRectFrame accepts, with top
    // first and last.
    const uint32_t t = scaleColorOpacity(Top, 128), r = scaleColorOpacity(Right, 128), b = scaleColorOpacity(Bottom, 128),
                   l = scaleColorOpacity(Left, 128);
    const uint32_t frame[12] = { t, t, r, r, r, b, b, b, l, l, l, t };
    // The body lies inside the 2-pixel border: 24x16 less 2 on each side gives 20x12 at (2,2), and
    // the radius 4 less the border gives 2.
    ruvo::image::fillRoundRect(expected.get(), 2, 2, 20, 12, 2, scaleColorOpacity(Body, 128));
    ruvo::image::drawRoundRectFrame(expected.get(), 0, 0, 24, 16, 4, 2, frame);
    expectSamePixels(*faded, *expected);

    auto untouched = canvas(24, 16);
    // Opacity 0 must leave the canvas untouched, so the top edge keeps the grey background.
    shape->draw(*untouched, Rect { 0, 0, 24, 16 }, 0);
    EXPECT_EQ(pixel(*untouched, 12, 0), 0xFF404040u);
}

TEST(CheckedRectShape, MarkThicknessFollowsTheBoxSize)
{
    struct Case {
        int size;
        int copies;
    };
    // Each case pairs a box size with the number of mark copies that the expected picture stacks,
    // one pixel apart: size 14 gives 2 copies, 4 gives 1 and 25 gives 5.
    for (Case c : { Case { 14, 2 }, Case { 4, 1 }, Case { 25, 5 } }) {
        SCOPED_TRACE(c.size);
        auto shape = shapeFrom(std::string("CheckedRectShape { ") + Colors + " color-check: #ff123456; box-size: "
            + std::to_string(c.size) + "; box-margin: 3; }");
        ASSERT_TRUE(shape);
        // The minimum width is the box plus a 3-pixel margin on each side, for example 14 + 6 =
        // 20.
        EXPECT_EQ(shape->getMinWidth(), c.size + 6);
        const int s = c.size, h = s + 10;
        auto actual = canvas(s + 10, h);
        auto expected = canvas(s + 10, h);
        // At half opacity only the body fades; the sides and the mark keep their strength.
        shape->draw(*actual, Rect { 0, 0, s + 10, h }, 128);
        // The box starts at the margin horizontally and is centred vertically. For s = 14 the
        // canvas height is 24, so y0 = (24 - 14) / 2 = 5.
        const int x0 = 3, y0 = (h - s) / 2;
        ruvo::image::fillRect(expected.get(), x0 + 1, y0 + 1, s - 2, s - 2, scaleColorOpacity(Body, 128));
        ruvo::image::fillRect(expected.get(), x0, y0, 1, s, Left);
        ruvo::image::fillRect(expected.get(), x0, y0, s, 1, Top);
        ruvo::image::fillRect(expected.get(), x0 + s - 1, y0, 1, s, Right);
        ruvo::image::fillRect(expected.get(), x0, y0 + s - 1, s, 1, Bottom);
        // The mark is two lines through the points at (20%,60%), (40%,80%) and (80%,40%) of the
        // box, with integer division. For s = 14 this gives box offsets (2,8), (5,11) and (11,5),
        // so from (5,13) to (8,16) to (14,10) on the canvas, and each further copy is one pixel
        // higher.
        for (int i = 0; i < c.copies; ++i) {
            ruvo::image::drawLine(expected.get(), x0 + 2 * s / 10, y0 + 6 * s / 10 - i, x0 + 4 * s / 10, y0 + 8 * s / 10 - i, 0xFF123456);
            ruvo::image::drawLine(expected.get(), x0 + 4 * s / 10, y0 + 8 * s / 10 - i, x0 + 8 * s / 10, y0 + 4 * s / 10 - i, 0xFF123456);
        }
        expectSamePixels(*actual, *expected);
    }
}

TEST(CheckedRectShape, AHugeBoxDrawsOnlyTheMarkCopiesThatReachTheClip)
{
    // A box size of 2000000000 with a margin of -1000000000 places the box far beyond the 24x16
    // clip at values near the int range. The test only demands that some mark pixels still land
    // inside, and the transparent body keeps the rest grey.
    auto shape = shapeFrom("CheckedRectShape { box-size: 2000000000; box-margin: -1000000000; color-check: #ff123456; "
                           "color-body: #00000000; }");
    ASSERT_TRUE(shape);
    auto image = canvas(24, 16);
    shape->draw(*image, Rect { 0, 0, 24, 16 }, 255);
    int marked = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            marked += pixel(*image, x, y) == 0xFF123456u;
    EXPECT_GT(marked, 0);
}

TEST(DoubleCircleShape, CirclesIgnoreTheOpacity)
{
    auto shape = shapeFrom("DoubleCircleShape { color-outer-line: #ff0000ff; color-outer-fill: #ffffffff; "
                           "color-inner-fill: #ff00ff00; color-inner-line: #00000000; outer-radius: 6; inner-radius: 3; circle-margin: 2; }");
    ASSERT_TRUE(shape);
    // The size is two margins of 2 plus the outer diameter: 2 + 6 + 1 + 6 + 2 = 17. The centre at
    // (8,8) is the margin plus the radius.
    EXPECT_EQ(shape->getMinWidth(), 17);
    EXPECT_EQ(shape->getMinHeight(), 17);
    auto actual = canvas(20, 17);
    auto expected = canvas(20, 17);
    // The shape is drawn at opacity 128, yet the expected picture uses the opaque colours. The
    // transparent inner line is left out of the expected picture.
    shape->draw(*actual, Rect { 0, 0, 20, 17 }, 128);
    ruvo::image::fillCircle(expected.get(), 8, 8, 6, 0xFFFFFFFF);
    ruvo::image::drawCircle(expected.get(), 8, 8, 6, 0xFF0000FF);
    ruvo::image::fillCircle(expected.get(), 8, 8, 3, 0xFF00FF00);
    expectSamePixels(*actual, *expected);
    // (19,16) is the far corner of the 20x17 rectangle, outside both circles, and the test expects
    // it to count as a hit.
    EXPECT_TRUE(shape->hitTest(19, 16, Rect { 0, 0, 20, 17 }));
}

TEST(PrimitiveShapes, HugeRadiiAreRefused)
{
    StyleRuleStore store;
    StyleSheetObjectFactory factory(nullptr);
    lsty::ParseResult result;
    // The same store and factory are reused across the parses. A refused object makes the whole
    // parse fail with the factory's creation message.
    EXPECT_FALSE(lsty::parseStyleSheet(&result, "A { s: RoundRectShape { border-radius: 2000000000; }; }", store, factory));
    EXPECT_EQ(result.message, "Cannot create a type 'RoundRectShape' object. Undefined type name or invalid creation properties.");
    // 16385 is refused and 16384 accepted, so 16384 is the largest outer radius that passes.
    EXPECT_FALSE(lsty::parseStyleSheet(&result, "A { s: DoubleCircleShape { outer-radius: 16385; }; }", store, factory));
    EXPECT_TRUE(lsty::parseStyleSheet(&result, "A { s: DoubleCircleShape { outer-radius: 16384; }; }", store, factory));
}

}
