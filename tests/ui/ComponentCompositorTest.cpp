/*
 * Checks ComponentCompositor, which renders a component's visible children into one bitmap that
 * covers their common bounds. setComponent picks the root and each compose() paints into the
 * bitmap that getImage returns. The bitmap's origin is the negated top-left corner of the bounds,
 * so drawing it at 0,0 puts every pixel back in place. The bitmap is RGB when an opaque child
 * covers it and ARGB otherwise. Later composes repaint only what addDirtyRect collected and keep
 * the same bitmap until the extent grows or the format changes.
 */
#include "image/Blit.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "image/PixelFormat.h"
#include "raster3d/Canvas.h"
#include "raster3d/Matrix4.h"
#include "tests/support/image/PixelOracle.h"
#include "tests/support/ui/ScreenFakes.h"
#include "ui/ComponentCompositor.h"
#include "ui/ComponentHandle.h"
#include "ui/ImageDrawComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::imagecompo {
namespace {

using gl::Matrix4;
using image::Image;
using test::ColorComponent;

// Opaque grey, so that transparent parts of a composite stay distinguishable from painted ones
// after blending.
constexpr uint32_t kCompositorBackground = 0xFF808080;

// Adding the origin turns image coordinates into the offsets readPixel takes. For the bitmap with
// origin -2,-3, image point 2,3 reads buffer pixel 0,0. Channels c[2], c[1] and c[0] are packed as
// 0xAARRGGBB.
uint32_t argbAt(const Image& image, int x, int y) // image coordinates
{
    test::Pixel p = test::readPixel(image, x + image.originX(), y + image.originY());
    return uint32_t(p.a) << 24 | uint32_t(p.c[2]) << 16 | uint32_t(p.c[1]) << 8 | uint32_t(p.c[0]);
}

// Drops alpha, for comparing RGB targets whose alpha byte carries no meaning.
uint32_t compositorRgbAt(const Image& image, int x, int y) { return argbAt(image, x, y) & 0xFFFFFF; }

// a, b, c and d form the 2x2 linear part, and e, f go to row 3, columns 0 and 1, as the
// translation.
Matrix4 compositorAffine(float a, float b, float c, float d, float e, float f)
{
    Matrix4 m;
    m.setIdentity();
    m(0, 0) = a, m(0, 1) = b, m(1, 0) = c, m(1, 1) = d, m(3, 0) = e, m(3, 1) = f;
    return m;
}

// The tests read log as the names of the components that were painted, in order.
ComponentPtr<ColorComponent> addColor(Component& root, const char* name, Rect rect, int x, int y, uint32_t color,
    std::vector<std::string>* log = nullptr)
{
    auto c = makeComponent<ColorComponent>(name, color, log);
    root.addChild(c.get());
    c->setVisible(true);
    c->setRect(rect);
    c->setPosition(x, y);
    return c;
}

// An ARGB image: a coloured square with a transparent hole, drawn rotated.
ComponentPtr<ImageDrawComponent> addRotatedImage(Component& root)
{
    // Pixels with both x and y in 2..3 are never set, which leaves a 2x2 hole. The colour varies
    // with x and y, so a misplaced texel shows: x=5, y=1 gives 0xFFA02555.
    std::shared_ptr<Image> image = image::createImageBARGB(6, 6, true);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            if (x < 2 || x > 3 || y < 2 || y > 3)
                image::setRect(image.get(), x, y, 1, 1, 0xFF000000u | uint32_t(0x20 * x) << 16 | uint32_t(0x25 * y) << 8 | 0x55);
    auto c = makeComponent<ImageDrawComponent>();
    root.addChild(c.get());
    c->setVisible(true);
    c->setImage(image);
    double r = 0.6;
    // A rotation by 0.6 radians scaled by 2, then shifted by 14,3. applyDeferredChanges runs
    // before the component is returned for composing.
    c->setTransform(compositorAffine(float(2 * std::cos(r)), float(2 * std::sin(r)), float(-2 * std::sin(r)), float(2 * std::cos(r)), 14, 3));
    c->setPosition(2, 1);
    c->applyDeferredChanges();
    return c;
}

// An RGB target filled with the background, shared by the direct and the composed paths so that
// they can be compared pixel by pixel.
std::shared_ptr<Image> backgroundTarget(int width, int height)
{
    std::shared_ptr<Image> target = image::createImageBRGB(width, height);
    image::setRect(target.get(), 0, 0, width, height, kCompositorBackground);
    return target;
}

TEST(ComponentCompositor, OutputEqualsDrawingTheChildrenDirectly)
{
    auto root = makeComponent<Component>();
    root->setVisible(true);
    root->setRect({ 0, 0, 40, 40 });
    addColor(*root, "back", { 0, 0, 20, 16 }, 2, 3, 0xFF336699);
    auto image = addRotatedImage(*root);
    addColor(*root, "front", { 8, 8, 6, 6 }, 1, 1, 0xFF00FF00);

    ComponentCompositor compositor;
    compositor.setComponent(root.get());
    compositor.compose();
    std::shared_ptr<Image> bitmap = compositor.getImage();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->format(), image::PixelFormat::BARGB);
    // back spans 2..22 by 3..19 and front spans 9..15. The rotated image reaches x 26 and y 21, so
    // the union is 2..26 by 3..21, that is 24 by 18.
    EXPECT_EQ(compositor.getBounds(), (Rect { 2, 3, 24, 18 }));
    EXPECT_EQ(bitmap->originX(), -2);
    EXPECT_EQ(bitmap->originY(), -3);
    EXPECT_EQ(bitmap->width(), 24);

    // The same tree is painted straight onto one target, while the composite bitmap is drawn onto
    // another, both over the same background.
    auto direct = backgroundTarget(40, 40);
    screen2d::Canvas canvas(direct);
    root->paintTree(canvas);
    auto composed = backgroundTarget(40, 40);
    image::drawImage(composed.get(), bitmap.get(), 0, 0);
    // Equal up to the rounding of one compositing step: an opaque ARGB texel drawn straight onto RGB goes
    // through the span's alpha arithmetic, which may land one level lower than the plain copy the
    // composite's transparent bitmap takes it with.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Only the three colour channels are compared, each within one level. The targets are
            // RGB, so their alpha carries nothing.
            test::Pixel d = test::readPixel(*direct, x, y), c = test::readPixel(*composed, x, y);
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(d.c[k], c.c[k], 1) << x << "," << y;
        }
    }
    // front's rectangle 8,8 at position 1,1 covers 9..15, so 10,10 is green. 38,38 lies outside
    // the bounds and keeps the background.
    EXPECT_EQ(compositorRgbAt(*composed, 10, 10), 0x00FF00u);
    EXPECT_EQ(compositorRgbAt(*composed, 38, 38), kCompositorBackground & 0xFFFFFF);
}

TEST(ComponentCompositor, OpaqueCoverMakesAnRgbBitmapAndHidingItRepaintsAllInArgb)
{
    std::vector<std::string> log;
    auto root = makeComponent<Component>();
    root->setVisible(true);
    auto back = addColor(*root, "back", { 0, 0, 10, 10 }, 0, 0, 0xFFFF0000, &log);
    auto front = addColor(*root, "front", { 0, 0, 10, 10 }, 0, 0, 0xFF00FF00, &log);
    front->setOpaque(true);

    ComponentCompositor compositor;
    compositor.setComponent(root.get());
    compositor.compose();
    // front is opaque and covers the whole 10x10 bounds, so the bitmap needs no alpha channel.
    EXPECT_EQ(compositor.getImage()->format(), image::PixelFormat::BRGB);
    EXPECT_EQ(compositorRgbAt(*compositor.getImage(), 5, 5), 0x00FF00u);

    // Nothing dirty: nothing is painted.
    log.clear();
    compositor.compose();
    EXPECT_TRUE(log.empty());

    front->setVisible(false);
    // Only one pixel is marked dirty, yet all 100 pixels are checked below. The switch from RGB to
    // ARGB repaints the whole bitmap, and back is the only visible child.
    compositor.addDirtyRect({ 0, 0, 1, 1 });
    compositor.compose();
    std::shared_ptr<Image> bitmap = compositor.getImage();
    EXPECT_EQ(bitmap->format(), image::PixelFormat::BARGB);
    EXPECT_EQ(log, (std::vector<std::string> { "back" }));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(argbAt(*bitmap, x, y), 0xFFFF0000u) << x << "," << y;
    // After the full repaint the clip spans the whole bitmap, and compose has emptied the dirty
    // rectangle.
    EXPECT_EQ(bitmap->clipRect(), (Rect { 0, 0, 10, 10 }));
    EXPECT_TRUE(compositor.getDirtyRect().isEmpty());
}

TEST(ComponentCompositor, RecomposesOnlyTheDirtyPart)
{
    auto root = makeComponent<Component>();
    root->setVisible(true);
    auto a = addColor(*root, "a", { 0, 0, 10, 6 }, 0, 0, 0xFFFF0000);
    addColor(*root, "b", { 0, 0, 4, 4 }, 12, 0, 0x80FFFFFF);

    ComponentCompositor compositor;
    compositor.setComponent(root.get());
    compositor.compose();
    std::shared_ptr<Image> first = compositor.getImage();
    // a spans x 0..10 and b spans 12..16, so the bounds are 16 by 6.
    EXPECT_EQ(compositor.getBounds(), (Rect { 0, 0, 16, 6 }));

    a->setColor(0xFF0000FF);
    compositor.addDirtyRect({ 0, 0, 5, 6 });
    compositor.addDirtyRect({ 14, 5, 1, 1 }); // an uncovered part: cleared to transparent
    compositor.compose();
    EXPECT_EQ(compositor.getImage(), first); // the same bitmap, kept
    EXPECT_EQ(argbAt(*first, 2, 2), 0xFF0000FFu);
    EXPECT_EQ(argbAt(*first, 8, 2), 0xFF0000FFu); // inside the dirty union {0, 0, 15, 6}
    // x 15 lies outside the dirty union 0..15, so b's half-transparent white from the first
    // compose is kept.
    EXPECT_EQ(argbAt(*first, 15, 2), 0x80FFFFFFu);
    // 14,5 lies inside the union but below b's four rows, and no child covers it.
    EXPECT_EQ(argbAt(*first, 14, 5), 0u);

    // A child moving beyond the bitmap makes a new one of the new extent.
    a->setPosition(-3, 0);
    compositor.addDirtyRect({ -3, 0, 1, 1 });
    compositor.compose();
    EXPECT_NE(compositor.getImage(), first);
    // a now starts at -3 while b still ends at 16, so the width grows to 19 and a new bitmap with
    // origin 3,0 is made.
    EXPECT_EQ(compositor.getBounds(), (Rect { -3, 0, 19, 6 }));
    EXPECT_EQ(argbAt(*compositor.getImage(), -3, 0), 0xFF0000FFu);

    // Removing the root drops the bitmap, and compose without a root leaves getImage null.
    compositor.setComponent(nullptr);
    EXPECT_EQ(compositor.getImage(), nullptr);
    compositor.compose(); // no root: nothing
    EXPECT_EQ(compositor.getImage(), nullptr);
}

// The depth buffer of the composite is cleared for every compose: a depth-tested child that moves
// farther away is still drawn instead of failing against its own depths of the last compose.
TEST(ComponentCompositor, DepthTestedChildSurvivesMovingFartherAway)
{
    auto root = makeComponent<Component>();
    root->setVisible(true);
    auto child = makeComponent<ImageDrawComponent>();
    root->addChild(child.get());
    child->setVisible(true);
    std::shared_ptr<Image> image = image::createImageBRGB(4, 4);
    image::setRect(image.get(), 0, 0, 4, 4, 0xFF123456);
    child->setImage(image);
    child->setDepthTest(true);
    Matrix4 m = compositorAffine(1, 0, 0, 1, 0, 0);
    // Row 3, column 2 is the depth translation. The second compose moves it from 0.5 to 0.75,
    // farther away.
    m(3, 2) = 0.5f;
    child->setTransform(m);
    child->applyDeferredChanges();

    ComponentCompositor compositor;
    compositor.setComponent(root.get());
    compositor.compose();
    EXPECT_EQ(argbAt(*compositor.getImage(), 1, 1), 0xFF123456u);

    m(3, 2) = 0.75f;
    child->setTransform(m);
    child->applyDeferredChanges();
    compositor.addDirtyRect(child->getRect());
    compositor.compose();
    EXPECT_EQ(argbAt(*compositor.getImage(), 1, 1), 0xFF123456u);
    // A depth buffer exists, so the second compose drew with depth testing and still reached the
    // pixel.
    ASSERT_NE(compositor.getCanvas()->existingDepthBuffer(), nullptr);
}

}
}
