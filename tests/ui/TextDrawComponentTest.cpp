/*
 * Exercises TextBoxImage and TextDrawComponent against a test glyph source with fixed metrics, so
 * every expected pixel follows from pen positions and advances. A TextBoxImage holds no output
 * image until updateGeometry builds one. Later setters mark work as pending, and render redraws
 * into the same image and returns whether it did anything. updateGeometry also carries out pending
 * work and returns false when nothing was pending. A TextDrawComponent takes its rectangle from
 * the box's image, and the component tests paint the whole component tree onto a new target to
 * read screen pixels.
 */
#include "image/DrawingPrimitives.h"
#include "image/GlyphCache.h"
#include "image/ImageBARGB.h"
#include "image/ImageFactories.h"
#include "image/ImageLimits.h"
#include "image/TextRasterizer.h"
#include "raster3d/Canvas.h"
#include "tests/support/image/PixelOracle.h"
#include "tests/support/image/TestGlyphSource.h"
#include "tests/support/ui/ScreenFakes.h"
#include "ui/ComponentHandle.h"
#include "ui/TextBoxImage.h"
#include "ui/TextDrawComponent.h"

#include <gtest/gtest.h>

#include <memory>

namespace ruvo::imagecompo {
namespace {

using image::Image;

// Text with the fixed-metric test font (em 16, ascent 12): a narrow character at pen x covers columns
// x + 1 .. x + 6 and the 12 rows above the baseline; its advance is 8.
struct TextFixture {
    image::test::TestGlyphSource source;
    image::GlyphCache cache;
    // Members are built in declaration order, so source and cache already exist when the
    // rasterizer receives them; it is shared because boxes and components take it as a shared
    // pointer.
    std::shared_ptr<image::TextRasterizer> rasterizer = std::make_shared<image::TextRasterizer>(source, cache);

    TextFixture()
    {
        // Height 16 selects the em of 16 that the metrics above assume; the last flag is the one
        // VerticalTextStartsAtTheRightEdge sets to true for vertical text.
        rasterizer->setFontParams(u"Test", 16, 0, 400, false, false, false);
        // Opaque white, so every inked pixel has alpha 255 and the background test can compare it
        // with 0xFFFFFFFF.
        rasterizer->setBodyColor(0xFFFFFFFF);
    }
};

// Alpha of a text-box pixel of the output image.
int alphaAt(const image::ImageBARGB& image, int x, int y)
{
    // readPixel takes buffer coordinates, and the origin is where box (0, 0) lies in the buffer:
    // with origin (10, 5) the bounds start at (-10, -5).
    return test::readPixel(image, x + image.originX(), y + image.originY()).a;
}

TEST(TextBoxImage, RendersLazilyIntoItsOwnImage)
{
    TextFixture f;
    TextBoxImage box(f.rasterizer);
    box.setTextArea(0, 0, 40, 20);
    box.setText(u"AB");
    EXPECT_EQ(box.getOutputImage(), nullptr);
    EXPECT_TRUE(box.updateGeometry());
    const image::ImageBARGB& out = *box.getOutputImage();
    EXPECT_EQ(out.width(), 40);
    EXPECT_EQ(out.height(), 20);
    // Top-aligned by default: "A" at pen 0 inks columns 1..6 and rows 0..11, so (0, 0), the gap at
    // column 7 and row 12 below the baseline stay clear, while "B" at pen 8 inks from column 9.
    EXPECT_EQ(alphaAt(out, 0, 0), 0);
    EXPECT_EQ(alphaAt(out, 1, 0), 255);
    EXPECT_EQ(alphaAt(out, 6, 11), 255);
    EXPECT_EQ(alphaAt(out, 7, 5), 0);
    EXPECT_EQ(alphaAt(out, 9, 5), 255);
    EXPECT_EQ(alphaAt(out, 1, 12), 0);

    // The same alignment again does not re-render; the same text does.
    EXPECT_FALSE(box.render());
    // Setting alignment 0 again changes nothing, which shows 0 is already the value of both.
    box.setBlockAlign(0);
    box.setTextAlign(0);
    EXPECT_FALSE(box.render());
    box.setText(u"AB");
    EXPECT_TRUE(box.render());
    // render has already cleared the pending work and the size is unchanged, so updateGeometry has
    // nothing to do.
    EXPECT_FALSE(box.updateGeometry());

    // End alignment along the line: the 16-pixel line ends at the right edge.
    box.setTextAlign(2);
    // Two advances make a 16-pixel line ending at 40, so the pens sit at 24 and 32: "A" inks
    // 25..30, "B" 33..38, and column 1 is now clear.
    EXPECT_TRUE(box.render());
    EXPECT_EQ(alphaAt(out, 1, 5), 0);
    EXPECT_EQ(alphaAt(out, 25, 5), 255);
    EXPECT_EQ(alphaAt(out, 38, 5), 255);
    // Centred across lines: the baseline moves down by half the free height.
    box.setTextAlign(0);
    box.setBlockAlign(1);
    // Inked rows move from 0..11 to 2..13, a shift of 2: half of the 4 rows a 16-row line leaves
    // free in the 20-row area.
    box.render();
    EXPECT_EQ(alphaAt(out, 1, 0), 0);
    EXPECT_EQ(alphaAt(out, 1, 2), 255);
    EXPECT_EQ(alphaAt(out, 1, 13), 255);
}

TEST(TextBoxImage, BackgroundEnlargesTheImageAndTextStaysInItsArea)
{
    TextFixture f;
    TextBoxImage box(f.rasterizer);
    std::shared_ptr<Image> background = image::createImageBARGB(60, 30, true);
    image::setRect(background.get(), 0, 0, 60, 30, 0xFF0000FF);
    // Origin (10, 5) puts the background's top-left at (-10, -5) in box coordinates, so it spans
    // -10..50 by -5..25 and wholly contains the 40x20 text area.
    background->setOrigin(10, 5);
    box.setBackgroundImage(background);
    box.setTextArea(0, 0, 40, 20);
    box.setText(u"AAAAAAAA"); // 64 pixels: longer than the area
    // The left inset moves the pen to x = 2, so the first "A" inks from column 3 and column 2
    // still shows the background.
    box.insets().left = 2;
    box.updateGeometry();
    const image::ImageBARGB& out = *box.getOutputImage();
    EXPECT_EQ(out.width(), 60);
    EXPECT_EQ(out.height(), 30);
    EXPECT_EQ(out.originX(), 10);
    EXPECT_EQ(out.originY(), 5);
    EXPECT_EQ(box.getBounds(), (TextBoxRect { -10, -5, 60, 30 }));
    auto colorAt = [&](int x, int y) {
        test::Pixel p = test::readPixel(out, x + 10, y + 5);
        // Packs alpha and channels c[2], c[1], c[0] into one word in the layout setRect takes, so
        // fills and text colour compare directly.
        return uint32_t(p.a) << 24 | uint32_t(p.c[2]) << 16 | uint32_t(p.c[1]) << 8 | uint32_t(p.c[0]);
    };
    EXPECT_EQ(colorAt(-10, -5), 0xFF0000FFu);
    EXPECT_EQ(colorAt(2, 3), 0xFF0000FFu); // the left inset
    EXPECT_EQ(colorAt(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(colorAt(39, 3), 0xFFFFFFFFu);
    EXPECT_EQ(colorAt(41, 3), 0xFF0000FFu); // beyond the text area

    // A background change re-renders at the same size without a new image.
    const image::ImageBARGB* before = box.getOutputImage().get();
    // Once the origin is set, setRect coordinates are relative to it: the rectangle from (-10, -5)
    // covers all 60x30 pixels.
    image::setRect(background.get(), -10, -5, 60, 30, 0xFF00FF00);
    // Passing the same pointer again still marks the box as pending, and since the size is
    // unchanged the redraw goes into the existing image.
    box.setBackgroundImage(background);
    EXPECT_TRUE(box.updateGeometry());
    EXPECT_EQ(box.getOutputImage().get(), before);
    EXPECT_EQ(colorAt(-10, -5), 0xFF00FF00u);
}

// A background placed so far from the text area that the two together would pass the largest image
// (here by 1e8 pixels, and by 40): the image is the text area alone; a nearer one still widens it.
TEST(TextBoxImage, BackgroundBeyondTheLargestImageIsDrawnWithinTheTextAreaOnly)
{
    TextFixture f;
    TextBoxImage box(f.rasterizer);
    std::shared_ptr<Image> background = image::createImageBARGB(60, 30, true);
    image::setRect(background.get(), 0, 0, 60, 30, 0xFF0000FF);
    box.setTextArea(0, 0, 40, 20);
    for (int32_t origin : { -100000000, 20 - image::MaxImageEdge }) {
        SCOPED_TRACE(origin);
        background->setOrigin(origin, 0); // the background starts at x = -origin
        box.setBackgroundImage(background);
        box.updateGeometry();
        const image::ImageBARGB& out = *box.getOutputImage();
        // With either origin the union would exceed the limit, so the bounds fall back to the text
        // area alone.
        EXPECT_EQ(box.getBounds(), (TextBoxRect { 0, 0, 40, 20 }));
        EXPECT_EQ(out.width(), 40);
    }
    // The background now spans x 30..90 and y -10..20; united with the area 0..40 by 0..20 it
    // gives {0, -10, 90, 30}.
    background->setOrigin(-30, 10);
    box.setBackgroundImage(background);
    box.updateGeometry();
    EXPECT_EQ(box.getBounds(), (TextBoxRect { 0, -10, 90, 30 }));
}

TEST(TextBoxImage, VerticalTextStartsAtTheRightEdge)
{
    TextFixture f;
    TextBoxImage box(f.rasterizer);
    box.setFont(u"Test", 16, 0, 400, false, false, true);
    box.setTextArea(0, 0, 40, 40);
    box.setText(u"AB");
    box.updateGeometry();
    const image::ImageBARGB& out = *box.getOutputImage();
    // Start past the opposite edges so the first inked pixel sets both; if nothing is inked,
    // leftmost stays 40 and the last check fails.
    int leftmost = 40;
    int rightmost = -1;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (alphaAt(out, x, y) != 0) {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
        }
    }
    // The pen runs down at x = 40 - ascent = 28, the glyph boxes centred across it.
    EXPECT_GE(leftmost, 24);
    EXPECT_LE(rightmost, 32);
    EXPECT_LE(leftmost, 28);
}

struct ComponentFixture : TextFixture {
    ComponentPtr<Component> root = makeComponent<Component>();
    ComponentPtr<TextDrawComponent> text = makeComponent<TextDrawComponent>(rasterizer);

    ComponentFixture()
    {
        root->setVisible(true);
        root->setRect({ 0, 0, 64, 32 });
        root->addChild(text.get());
        text->setVisible(true);
        text->setTextArea(0, 0, 40, 20);
        text->setText(u"AB");
    }

    std::shared_ptr<Image> paint()
    {
        // Each paint starts on a new 64x32 target, so pixels from an earlier paint never carry
        // over.
        std::shared_ptr<Image> target = image::createImageBRGB(64, 32);
        screen2d::Canvas canvas(target);
        root->paintTree(canvas);
        return target;
    }
};

// The text is white, so any single channel measures coverage; c[1] is the one read.
int greyAt(const Image& image, int x, int y) { return test::readPixel(image, x, y).c[1]; }

TEST(TextDrawComponent, TakesTheRectangleOfItsImageAndDrawsIt)
{
    ComponentFixture f;
    f.text->updateGeometry();
    // After updateGeometry, the component's rectangle is the 40x20 image's.
    EXPECT_EQ(f.text->getRect(), (Rect { 0, 0, 40, 20 }));
    f.text->setPosition(3, 2);
    auto target = f.paint();
    // At position (3, 2), "A" (box columns 1..6, rows 0..11) lands on screen columns 4..9 and rows
    // 2..13.
    EXPECT_EQ(greyAt(*target, 3, 2), 0);
    EXPECT_EQ(greyAt(*target, 4, 2), 255);
    EXPECT_EQ(greyAt(*target, 9, 13), 255);
    EXPECT_EQ(greyAt(*target, 10, 13), 0);

    // Opacity 128 scales the white text to about half grey.
    f.text->setTextOpacity(128);
    f.text->invalidateRect();
    target = f.paint();
    EXPECT_NEAR(greyAt(*target, 4, 2), 128, 3); // the blit kernels' rounding
}

TEST(TextDrawComponent, HalfScaleAboutThePivot)
{
    ComponentFixture f;
    f.text->setPivot(40, 0);
    // The expected rectangle shows that 1024 halves the width and 2048 keeps the height; about
    // pivot x = 40 the right edge stays at 40, so the 20-wide result starts at 20.
    f.text->setScale(1024, 2048);
    f.text->updateGeometry();
    EXPECT_EQ(f.text->getRect(), (Rect { 20, 0, 20, 20 }));
    auto target = f.paint();
    bool drawn = false;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (greyAt(*target, x, y) != 0) {
                ASSERT_GE(x, 20) << y;
                ASSERT_LT(x, 40) << y;
                drawn = true;
            }
        }
    }
    EXPECT_TRUE(drawn);
    // Box column 2 maps to 20 + 2 / 2 = 21; row 5 is not scaled.
    EXPECT_GE(greyAt(*target, 21, 5), 250); // text-box column 2 of "A"
}

TEST(TextDrawComponent, ContentChangesRepaintTheComponent)
{
    TextFixture f;
    auto recorder = makeComponent<test::InvalidationRecorder>();
    recorder->setVisible(true);
    recorder->setRect({ -100, -100, 300, 300 });
    auto text = makeComponent<TextDrawComponent>(f.rasterizer);
    recorder->addChild(text.get());
    text->setVisible(true);
    text->setTextArea(0, 0, 40, 20);
    text->updateGeometry();
    // Drop invalidations from setup so that only those caused by the text change remain.
    recorder->rects.clear();
    text->setText(u"A");
    text->render();
    ASSERT_FALSE(recorder->rects.empty());
    // The last invalidated rectangle is the component's whole 40x20 area in parent coordinates.
    EXPECT_EQ(recorder->rects.back(), (Rect { 0, 0, 40, 20 }));
}

TEST(TextBoxImage, DefaultRasterizerUsesTheSystemFonts)
{
    TextBoxImage box;
    ASSERT_NE(box.getRasterizer(), nullptr);
    // The default height is exactly 16, while the font height is only required to be positive
    // because it comes from whatever system face is found.
    EXPECT_EQ(box.getRasterizer()->height(), 16);
    EXPECT_GT(box.getRasterizer()->getFontHeight(), 0);
    box.setTextArea(0, 0, 64, 24);
    box.setText(u"Tyr");
    box.updateGeometry();
    const image::ImageBARGB& out = *box.getOutputImage();
    int inked = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 64; ++x)
            inked += alphaAt(out, x, y) != 0;
    EXPECT_GT(inked, 10);
}

}
}
