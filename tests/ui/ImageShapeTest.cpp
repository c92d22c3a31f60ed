/*
 * Tests image-based shapes parsed from style sheet text: a nine-part tiled shape, a single aligned
 * image and a composite of two shapes. The fixture installs TestLoader as the global image loader,
 * so acquireImages fetches images by numeric id and counts the loads. Results are read back
 * through shapePicture, which turns each pixel into a letter, and through hitTest and the size
 * limits. Shapes draw nothing before acquireImages and report a minimum width of 0 after the final
 * releaseImages.
 */
#include "ui/CompositeShape.h"
#include "ui/ImageLoader.h"
#include "ui/SingleImageShape.h"
#include "ui/StyleRuleStore.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/TiledImageShape.h"
#include "ui/lsty/StyleSheetParser.h"

#include "image/ImageClipScope.h"
#include "image/ImageFactories.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace ruvo::qiv;
using ruvo::imagecompo::Rect;
using ruvo::image::Image;

namespace {

// Reads the 32-bit pixel with memcpy, so no aligned or typed access to the pixel buffer is needed.
uint32_t shapePixel(const Image& image, int x, int y)
{
    uint32_t value;
    std::memcpy(&value, image.pixelAddress(x, y), 4);
    return value;
}

void setPixel(Image& image, int x, int y, uint32_t value)
{
    std::memcpy(image.pixelAddress(x, y), &value, 4);
}

std::shared_ptr<Image> solid(int width, int height, uint32_t color)
{
    std::shared_ptr<Image> image(ruvo::image::createImageBARGB(width, height, true));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            setPixel(*image, x, y, color);
    return image;
}

// Colours by the letter that pictures show for them.
const std::map<char, uint32_t> s_colors = { { 'a', 0xFF000001 }, { 'b', 0xFF000002 }, { 'c', 0xFF000003 },
    { 'd', 0xFF000004 }, { 'T', 0xFF000005 }, { 'L', 0xFF000006 }, { 'R', 0xFF000007 }, { 'B', 0xFF000008 },
    { 'C', 0xFF000009 }, { 'S', 0xFF00000A } };

// '.' for a zero pixel, the s_colors letter for a known colour, '?' for anything else.
std::vector<std::string> shapePicture(const Image& image)
{
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            uint32_t p = shapePixel(image, x, y);
            char c = p == 0 ? '.' : '?';
            for (const auto& [letter, color] : s_colors)
                if (color == p)
                    c = letter;
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
}

// Ids 1-9: the nine parts of a tiled image (2-pixel corners, 3-pixel tiles; the centre tile is
// transparent at its first pixel). 10: a 4x2 image with a transparent second pixel. 11: 16x16.
// 12: a top edge of width 0. Every other id has no image.
class TestLoader final : public ImageLoader {
public:
    // Each call builds a fresh image and counts it, so tests can tell how often shapes load.
    std::shared_ptr<Image> load(int32_t id) override
    {
        ++loads;
        switch (id) {
        case 1: return solid(2, 2, s_colors.at('a'));
        case 2: return solid(2, 2, s_colors.at('b'));
        case 3: return solid(2, 2, s_colors.at('c'));
        case 4: return solid(2, 2, s_colors.at('d'));
        case 5: return solid(3, 2, s_colors.at('T'));
        case 6: return solid(2, 3, s_colors.at('L'));
        case 7: return solid(2, 3, s_colors.at('R'));
        case 8: return solid(3, 2, s_colors.at('B'));
        case 9: {
            auto image = solid(3, 3, s_colors.at('C'));
            setPixel(*image, 0, 0, 0);
            return image;
        }
        case 10: {
            auto image = solid(4, 2, s_colors.at('S'));
            setPixel(*image, 1, 0, 0);
            return image;
        }
        case 11: return solid(16, 16, s_colors.at('S'));
        case 12: return solid(0, 2, s_colors.at('T'));
        default: return nullptr;
        }
    }
    int loads { 0 };
};

class ImageShapeTest : public ::testing::Test {
protected:
    // The loader is global state: installed before each test and cleared after, so no later test
    // sees it.
    void SetUp() override { setImageLoader(m_loader); }
    void TearDown() override { setImageLoader(nullptr); }

    // Wraps the shape text as property s of a one-rule sheet and reads it back as a Shape; on a
    // parse error it keeps the parser message in m_message and returns null.
    std::shared_ptr<Shape> shapeFrom(const std::string& object)
    {
        StyleRuleStore store;
        StyleSheetObjectFactory factory(nullptr);
        lsty::ParseResult result;
        if (!lsty::parseStyleSheet(&result, "A { s: " + object + "; }", store, factory)) {
            m_message = result.message;
            return nullptr;
        }
        return getStyleProperty<std::shared_ptr<Shape>>(store.rules()[0]->properties.at("s"), nullptr);
    }

    std::shared_ptr<TestLoader> m_loader { std::make_shared<TestLoader>() };
    std::string m_message;
};

// Left open without its closing brace so tests can append more properties, or a second image-c,
// before closing it.
const char* const NineParts = "TiledImageShape { image-lt: 1; image-rt: 2; image-lb: 3; image-rb: 4; image-t: 5; "
                              "image-l: 6; image-r: 7; image-b: 8; image-c: 9; threshold-opacity: 128;";

// With rect {1, 1, 9, 8} the 2-pixel corners and edges take the outer rows and columns, the
// 3-pixel top and bottom tiles repeat across the 5-pixel middle and are cut there, and the centre
// tile repeats every 3 pixels from (3, 3), so its transparent pixel shows at (3, 3), (6, 3), (3,
// 6) and (6, 6).
TEST_F(ImageShapeTest, TiledImageDrawsCornersEdgesAndRepeatedCentre)
{
    auto shape = shapeFrom(std::string(NineParts) + " }");
    ASSERT_TRUE(shape);
    auto image = ruvo::image::createImageBARGB(11, 10, true);
    shape->draw(*image, Rect { 1, 1, 9, 8 }, 255);
    EXPECT_EQ(shapePixel(*image, 1, 1), 0u) << "nothing is drawn before the images are acquired";

    shape->acquireImages();
    // Minimum size is the two corners: 2 + 2.
    EXPECT_EQ(shape->getMinWidth(), 4);
    EXPECT_EQ(shape->getMinHeight(), 4);
    shape->draw(*image, Rect { 1, 1, 9, 8 }, 255);
    const std::vector<std::string> expected = {
        "...........",
        ".aaTTTTTbb.",
        ".aaTTTTTbb.",
        ".LL.CC.CRR.",
        ".LLCCCCCRR.",
        ".LLCCCCCRR.",
        ".LL.CC.CRR.",
        ".ccBBBBBdd.",
        ".ccBBBBBdd.",
        "...........",
    };
    EXPECT_EQ(shapePicture(*image), expected);

    const Rect rect { 1, 1, 9, 8 };
    EXPECT_FALSE(shape->hitTest(0, 1, rect));
    EXPECT_TRUE(shape->hitTest(1, 1, rect));
    // Hit tests follow the repeated tile too: (6, 6) falls on the centre's transparent pixel just
    // as (3, 3) does.
    EXPECT_FALSE(shape->hitTest(3, 3, rect));
    EXPECT_FALSE(shape->hitTest(6, 6, rect));
    EXPECT_TRUE(shape->hitTest(4, 3, rect));
    EXPECT_TRUE(shape->hitTest(9, 8, rect));

    // A narrowed clip keeps every band inside it.
    image = ruvo::image::createImageBARGB(11, 10, true);
    {
        // The clip scope limits drawing to columns 4 to 6 until it ends.
        ruvo::image::ImageClipScope clip(*image, 4, 0, 3, 10);
        shape->draw(*image, rect, 255);
    }
    EXPECT_EQ(shapePicture(*image)[4], "....CCC....");
    shape->releaseImages();
    EXPECT_EQ(shape->getMinWidth(), 0);
}

// With a 0-wide top edge the centre and bottom bands each appear once from x 2 and the rest of the
// middle stays empty.
TEST_F(ImageShapeTest, TiledImageWithAZeroStepDrawsItsBandOnce)
{
    auto shape = shapeFrom("TiledImageShape { image-lt: 1; image-rt: 2; image-lb: 3; image-rb: 4; image-t: 12; "
                           "image-l: 6; image-r: 7; image-b: 8; image-c: 9; threshold-opacity: 128; }");
    ASSERT_TRUE(shape);
    shape->acquireImages();
    auto image = ruvo::image::createImageBARGB(12, 6, true);
    shape->draw(*image, Rect { 0, 0, 12, 6 }, 255);
    EXPECT_EQ(shapePicture(*image)[0], "aa........bb");
    EXPECT_EQ(shapePicture(*image)[2], "LL.CC.....RR");
    EXPECT_EQ(shapePicture(*image)[5], "ccBBB.....dd");
    // No modulo in the middle column: past the single centre tile nothing is hit.
    EXPECT_TRUE(shape->hitTest(3, 2, Rect { 0, 0, 12, 6 }));
    EXPECT_FALSE(shape->hitTest(5, 2, Rect { 0, 0, 12, 6 }));
    shape->releaseImages();
}

// Id 99 loads nothing, so the shape draws nothing and every point hits; @none for a required part
// instead fails the parse, with a message naming the shape type.
TEST_F(ImageShapeTest, TiledImageWithAMissingPartDrawsNothingAndHitsEverywhere)
{
    auto shape = shapeFrom("TiledImageShape { image-lt: 1; image-rt: 2; image-lb: 3; image-rb: 4; image-t: 5; "
                           "image-l: 6; image-r: 7; image-b: 8; image-c: 99; threshold-opacity: 128; }");
    ASSERT_TRUE(shape);
    shape->acquireImages();
    auto image = ruvo::image::createImageBARGB(9, 8, true);
    shape->draw(*image, Rect { 0, 0, 9, 8 }, 255);
    EXPECT_EQ(shapePixel(*image, 0, 0), 0u);
    EXPECT_TRUE(shape->hitTest(3, 3, Rect { 0, 0, 9, 8 }));
    shape->releaseImages();

    EXPECT_EQ(shapeFrom(std::string(NineParts) + " image-c: @none; }"), nullptr);
    EXPECT_NE(m_message.find("'TiledImageShape'"), std::string::npos);
}

// Acquire and release are counted: two acquires load once, the image stays until the second
// release, and an acquire after that loads again.
TEST_F(ImageShapeTest, SingleImageIsAlignedAndLoadedWhileUsed)
{
    auto shape = shapeFrom("SingleImageShape { image: 10; align-x: 1; align-y: 2; threshold-opacity: 1; }");
    ASSERT_TRUE(shape);
    EXPECT_EQ(m_loader->loads, 0);
    shape->acquireImages();
    shape->acquireImages();
    EXPECT_EQ(m_loader->loads, 1);
    EXPECT_EQ(shape->getMinWidth(), 4);
    EXPECT_EQ(shape->getMaxWidth(), 4);
    EXPECT_EQ(shape->getMaxHeight(), 2);

    auto image = ruvo::image::createImageBARGB(24, 6, true);
    const Rect rect { 0, 0, 24, 6 };
    shape->draw(*image, rect, 255);
    // align-x 1 centres the 4-pixel image in 24 columns at x 10 and align-y 2 puts it on the
    // bottom rows 4 and 5; the '.' at (11, 4) is its transparent second pixel.
    EXPECT_EQ(shapePicture(*image)[4], "..........S.SS..........");
    EXPECT_EQ(shapePicture(*image)[5], "..........SSSS..........");
    EXPECT_TRUE(shape->hitTest(10, 4, rect));
    EXPECT_FALSE(shape->hitTest(11, 4, rect));
    EXPECT_FALSE(shape->hitTest(9, 4, rect));
    EXPECT_FALSE(shape->hitTest(24, 4, rect));

    shape->releaseImages();
    EXPECT_EQ(shape->getMinWidth(), 4);
    shape->releaseImages();
    EXPECT_EQ(shape->getMinWidth(), 0);
    // With no image loaded every point in the rectangle hits.
    EXPECT_TRUE(shape->hitTest(11, 4, rect));
    shape->releaseImages();
    shape->acquireImages();
    EXPECT_EQ(m_loader->loads, 2);
    shape->releaseImages();

    // Without an image property the shape is rejected.
    EXPECT_EQ(shapeFrom("SingleImageShape { align-x: 1; }"), nullptr);
}

// Every limit equals the 16x16 size of the top image.
TEST_F(ImageShapeTest, CompositeLimitsComeFromBothShapes)
{
    auto shape = shapeFrom("CompositeShape { bottom-shape: FilledRectShape { }; top-shape: SingleImageShape { image: 11; }; }");
    ASSERT_TRUE(shape);
    shape->acquireImages();
    EXPECT_EQ(shape->getMinWidth(), 16);
    EXPECT_EQ(shape->getMinHeight(), 16);
    EXPECT_EQ(shape->getMaxWidth(), 16);
    EXPECT_EQ(shape->getMaxHeight(), 16);
    shape->releaseImages();
}

}
