/*
 * Checks the shapes built from style sheets by drawing them into small cleared images and
 * comparing the result, one character per pixel, with pictures written out in each test. Each
 * shape comes from wrapping an object fragment into a one-rule sheet and reading the parsed
 * property back. Beside the drawing, the tests check size limits, content insets, hit tests and
 * the opacity scaling of colours. A fake shape with fixed limits shows which calls the composite
 * passes on to its two parts.
 */
#include "ui/CompositeShape.h"
#include "ui/FilledRectShape.h"
#include "ui/StyleRuleStore.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/TriangleInFilledRectShape.h"
#include "ui/lsty/StyleSheetParser.h"

#include "image/ImageClipScope.h"
#include "image/ImageFactories.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ruvo::qiv;
using ruvo::imagecompo::Rect;

namespace {

// These words equal the #aarrggbb colours in Colors, so a pixel read back as one 32-bit word can
// be compared with them directly.
constexpr uint32_t Left = 0xFF0000FF, Top = 0xFF00FF00, Right = 0xFFFF0000, Bottom = 0xFFFFFF00,
                   Body = 0xFF808080, Mark = 0xFF123456;

uint32_t pixel(const ruvo::image::Image& image, int x, int y)
{
    uint32_t value;
    // Copies the four bytes into a word instead of reading through a cast pointer, so the pixel
    // address needs no particular alignment.
    std::memcpy(&value, image.pixelAddress(x, y), 4);
    return value;
}

// One character per pixel: '.' transparent, L T R B for the sides, o body, x the mark colour.
std::vector<std::string> picture(const ruvo::image::Image& image)
{
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            // Any other value becomes '?', so a blended or unexpected colour fails the row
            // comparison.
            switch (pixel(image, x, y)) {
            case 0: row += '.'; break;
            case Left: row += 'L'; break;
            case Top: row += 'T'; break;
            case Right: row += 'R'; break;
            case Bottom: row += 'B'; break;
            case Body: row += 'o'; break;
            case Mark: row += 'x'; break;
            default: row += '?'; break;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// Builds a shape from a sheet fragment through the factory.
std::shared_ptr<Shape> shapeFrom(const std::string& object)
{
    StyleRuleStore store;
    StyleSheetObjectFactory factory(nullptr);
    lsty::ParseResult result;
    // Wraps the fragment as property s of a single rule, so a good parse leaves exactly one rule
    // in the store.
    std::string sheet = "A { s: " + object + "; }";
    EXPECT_TRUE(lsty::parseStyleSheet(&result, sheet, store, factory)) << result.message;
    // EXPECT_TRUE lets a failed parse continue, and the test ends at its own ASSERT_TRUE on the
    // null shape.
    if (store.size() != 1)
        return nullptr;
    return getStyleProperty<std::shared_ptr<Shape>>(store.rules()[0]->properties.at("s"), nullptr);
}

// Each side gets its own colour, so the picture shows which band owns each pixel, corners
// included.
const char* const Colors = "color-left: #ff0000ff; color-top: #ff00ff00; color-right: #ffff0000; "
                           "color-bottom: #ffffff00; color-body: #ff808080;";

TEST(FilledRectShape, BandsAndOversizedBorders)
{
    // The image starts fully transparent, which is why the unpainted frame reads as '.'.
    auto image = ruvo::image::createImageBARGB(12, 6, true);
    auto shape = shapeFrom(std::string("FilledRectShape { ") + Colors + " border-left-width: 8; border-right-width: 8px; }");
    ASSERT_TRUE(shape);
    // Borders of 8 on the left and right exceed the 10-pixel width, so the middle rows split into
    // 5 L and 5 R columns. The top and bottom rows keep their default width of 1 and span the full
    // width.
    shape->draw(*image, Rect { 1, 1, 10, 4 }, 255);
    const std::vector<std::string> expected = {
        "............",
        ".TTTTTTTTTT.",
        ".LLLLLRRRRR.",
        ".LLLLLRRRRR.",
        ".BBBBBBBBBB.",
        "............",
    };
    EXPECT_EQ(picture(*image), expected);
    // Even with 16 pixels of side borders, the expected minimum width is only 2.
    EXPECT_EQ(shape->getContentInsets(), (Insets { 8, 1, 8, 1 }));
    EXPECT_EQ(shape->getMinWidth(), 2);
    EXPECT_EQ(shape->getMaxHeight(), Shape::Unbounded);
    EXPECT_TRUE(shape->hitTest(1, 1, Rect { 1, 1, 10, 4 }));
    EXPECT_FALSE(shape->hitTest(11, 1, Rect { 1, 1, 10, 4 }));
}

TEST(FilledRectShape, BodyInsideBordersAndOpacity)
{
    auto image = ruvo::image::createImageBARGB(6, 5, true);
    auto shape = shapeFrom(std::string("FilledRectShape { ") + Colors + " border-width: 1; border-top-width: 2; inset: Insets { size: 3; }; }");
    ASSERT_TRUE(shape);
    // Drawn at opacity 0, the shape leaves the first pixel untouched.
    shape->draw(*image, Rect { 0, 0, 6, 5 }, 0);
    EXPECT_EQ(pixel(*image, 0, 0), 0u);
    shape->draw(*image, Rect { 0, 0, 6, 5 }, 255);
    const std::vector<std::string> expected = {
        "TTTTTT",
        "TTTTTT",
        "LooooR",
        "LooooR",
        "BBBBBB",
    };
    EXPECT_EQ(picture(*image), expected);
    // The explicit inset of 3 is the content inset, not the border widths of 1 and 2.
    EXPECT_EQ(shape->getContentInsets(), (Insets { 3, 3, 3, 3 }));

    // Only the alpha is scaled: 0xFF times 128 over 255 is 0x80. With 0x7F and 2, 254 over 255
    // truncates to 0.
    EXPECT_EQ(scaleColorOpacity(0xFF102030, 128), 0x80102030u);
    EXPECT_EQ(scaleColorOpacity(0x80102030, 255), 0x80102030u);
    EXPECT_EQ(scaleColorOpacity(0x7F102030, 2), 0x00102030u);
}

TEST(TriangleInFilledRectShape, RowsWidenByTwoAndDirectionsComeBackToAPoint)
{
    auto image = ruvo::image::createImageBARGB(14, 9, true);
    std::string common = std::string(Colors) + " color-triangle: #ff123456; triangle-width: 10; triangle-height: 5;";
    auto up = shapeFrom("TriangleInFilledRectShape { " + common + " }");
    ASSERT_TRUE(up);
    // Direction up by default. The 5 rows widen 1, 3, 5, 7, 9, since width 10 allows only odd
    // rows. They sit centred in the 12 by 7 body: rows 2 to 6, base in columns 2 to 10.
    up->draw(*image, Rect { 0, 0, 14, 9 }, 255);
    std::vector<std::string> expected = {
        "TTTTTTTTTTTTTT",
        "LooooooooooooR",
        "LooooooxoooooR",
        "LoooooxxxooooR",
        "LooooxxxxxoooR",
        "LoooxxxxxxxooR",
        "LooxxxxxxxxxoR",
        "LooooooooooooR",
        "BBBBBBBBBBBBBB",
    };
    EXPECT_EQ(picture(*image), expected);
    // The expected minimum size is exactly this 14 by 9 picture.
    EXPECT_EQ(up->getMinWidth(), 14);
    EXPECT_EQ(up->getMinHeight(), 9);

    auto right = shapeFrom("TriangleInFilledRectShape { " + common + " triangle-dir: 1; triangle-width: 4; triangle-height: 7; }");
    image = ruvo::image::createImageBARGB(8, 11, true);
    // With direction 1, triangle-width runs along the point: 4 columns of 7, 5, 3 and 1 rows,
    // centred in the 6 by 9 body from column 2 and row 2.
    right->draw(*image, Rect { 0, 0, 8, 11 }, 255);
    expected = {
        "TTTTTTTT",
        "LooooooR",
        "LoxooooR",
        "LoxxoooR",
        "LoxxxooR",
        "LoxxxxoR",
        "LoxxxooR",
        "LoxxoooR",
        "LoxooooR",
        "LooooooR",
        "BBBBBBBB",
    };
    EXPECT_EQ(picture(*image), expected);

    auto none = shapeFrom("TriangleInFilledRectShape { " + common + " triangle-dir: 5; }");
    image = ruvo::image::createImageBARGB(14, 9, true);
    // Direction 5 draws no mark, only the rectangle.
    none->draw(*image, Rect { 0, 0, 14, 9 }, 255);
    for (const std::string& row : picture(*image))
        EXPECT_EQ(row.find('x'), std::string::npos);
}

TEST(TriangleInFilledRectShape, AHugeTriangleStopsAtTheClip)
{
    auto image = ruvo::image::createImageBARGB(4, 4, true);
    // No Colors here: the unmarked pixels come out opaque black. Aligned to the top, the first
    // rows of a two-billion-row triangle fall inside the 4 by 4 image.
    auto shape = shapeFrom("TriangleInFilledRectShape { triangle-height: 2000000000; triangle-width: 2; triangle-dir: 2; "
                           "triangle-align-y: 0; color-triangle: #ff123456; }");
    ASSERT_TRUE(shape);
    shape->draw(*image, Rect { 0, 0, 4, 4 }, 255);
    EXPECT_EQ(pixel(*image, 1, 1), Mark);

    // Centred, the triangle starts a billion rows above the image; its middle, half as wide, is drawn.
    image = ruvo::image::createImageBARGB(4, 4, true);
    auto centred = shapeFrom("TriangleInFilledRectShape { triangle-height: 2000000000; triangle-width: 2; triangle-dir: 2; "
                             "color-triangle: #ff123456; }");
    centred->draw(*image, Rect { 0, 0, 4, 4 }, 255);
    // Centred, the one-pixel-wide middle lands in column 2, leaving column 1 black.
    EXPECT_EQ(pixel(*image, 1, 1), 0xFF000000u);
    EXPECT_EQ(pixel(*image, 2, 1), Mark);
}

// A shape with fixed limits, standing in for an image shape.
class FixedShape final : public Shape {
public:
    // Its insets of 1 differ from those the composite is given, and its hit test ignores the
    // rectangle and accepts only x 7.
    FixedShape(int32_t min, int32_t max) : Shape({ 1, 1, 1, 1 }), m_min(min), m_max(max) {}
    void draw(ruvo::image::Image&, const Rect&, int32_t) override { ++draws; }
    bool hitTest(int32_t x, int32_t, const Rect&) override { return x == 7; }
    int32_t getMinWidth() override { return m_min; }
    int32_t getMinHeight() override { return m_min; }
    int32_t getMaxWidth() override { return m_max; }
    int32_t getMaxHeight() override { return m_max; }
    void acquireImages() override { ++uses; }
    void releaseImages() override { --uses; }
    int draws { 0 };
    int uses { 0 };

private:
    int32_t m_min, m_max;
};

TEST(CompositeShape, CombinesItsTwoShapes)
{
    auto rect = shapeFrom("FilledRectShape { }");
    auto fixed = std::make_shared<FixedShape>(16, 16);
    CompositeShape composite(rect, fixed, { 2, 2, 2, 2 });
    // All four limits come from the fixed shape's 16.
    EXPECT_EQ(composite.getMinWidth(), 16);
    EXPECT_EQ(composite.getMinHeight(), 16);
    EXPECT_EQ(composite.getMaxWidth(), 16);
    EXPECT_EQ(composite.getMaxHeight(), 16);
    // The composite reports its own insets of 2, not the 1 of either part.
    EXPECT_EQ(composite.getContentInsets(), (Insets { 2, 2, 2, 2 }));
    EXPECT_EQ(composite.nestingDepth(), 2);

    composite.acquireImages();
    EXPECT_EQ(fixed->uses, 1);
    composite.releaseImages();
    EXPECT_EQ(fixed->uses, 0);

    auto image = ruvo::image::createImageBARGB(4, 4, true);
    // The fake draws nothing, so the opaque black at 0,0 is the rectangle shape's default fill.
    composite.draw(*image, Rect { 0, 0, 4, 4 }, 255);
    EXPECT_EQ(fixed->draws, 1);
    EXPECT_EQ(pixel(*image, 0, 0), 0xFF000000u);

    EXPECT_TRUE(composite.hitTest(0, 0, Rect { 0, 0, 4, 4 }));
    // Accepted only through the fake, because 7,9 lies outside the 4 by 4 rectangle. At 6,9
    // neither part accepts.
    EXPECT_TRUE(composite.hitTest(7, 9, Rect { 0, 0, 4, 4 }));
    EXPECT_FALSE(composite.hitTest(6, 9, Rect { 0, 0, 4, 4 }));
}

}
