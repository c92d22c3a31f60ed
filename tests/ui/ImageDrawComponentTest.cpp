/*
 * Tests ImageDrawComponent by placing generated images under a root component, committing staged
 * setters with applyDeferredChanges, then checking geometry (rect, bounds, exactness, opacity),
 * point mapping, hit testing and painted pixels. Painted output is checked pixel by pixel against
 * makeRgb's position-coded colours or, for rotated and projective transforms, against
 * test::compareWithReference. The Fixture root records the rectangles each commit invalidates, so
 * tests can see which repaints a change requests.
 */
#include "image/DrawingPrimitives.h"
#include "image/ImageAttributes.h"
#include "image/ImageFactories.h"
#include "raster3d/Canvas.h"
#include "raster3d/Matrix4.h"
#include "tests/support/image/PixelOracle.h"
#include "tests/support/ui/ReferenceSampler.h"
#include "tests/support/ui/ScreenFakes.h"
#include "ui/ComponentHandle.h"
#include "ui/ImageDrawComponent.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace ruvo::imagecompo {
namespace {

using gl::Matrix4;
using image::Image;

// Background filled into every paint target; comparisons mask it to its low 24 bits because
// drawRgbAt drops alpha.
constexpr uint32_t kDrawBackground = 0xFF102030;

// Opaque colour that encodes the pixel position: red 0x40 + 9x, green 0x30 + 11y, blue 0x99, so
// (2, 1) gives 0xFF523B99. For the images compared here, at most 8 by 8, each channel stays within
// its byte, so every pixel is distinct.
uint32_t drawTexelColor(int x, int y) { return 0xFF000000u | uint32_t(0x40 + x * 9) << 16 | uint32_t(0x30 + y * 11) << 8 | 0x99u; }

// One 1x1 setRect per pixel, so a painted pixel reveals which source pixel it came from.
std::shared_ptr<Image> makeRgb(int width, int height)
{
    std::shared_ptr<Image> image = image::createImageBRGB(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image::setRect(image.get(), x, y, 1, 1, drawTexelColor(x, y));
    return image;
}

// Packs channel 2 as red, 1 as green and 0 as blue into 0xRRGGBB with alpha dropped, to match
// colour & 0xFFFFFF.
uint32_t drawRgbAt(const Image& image, int x, int y)
{
    test::Pixel p = test::readPixel(image, x, y);
    return uint32_t(p.c[2]) << 16 | uint32_t(p.c[1]) << 8 | uint32_t(p.c[0]);
}

// Row-vector layout: x' = a*x + c*y + e and y' = b*x + d*y + f. For example affine(0, 1, -1, 0, 5,
// 1) sends image point (4, 0) to (5, 5) and (0, 3) to (2, 1).
Matrix4 affine(float a, float b, float c, float d, float e, float f)
{
    Matrix4 m;
    m.setIdentity();
    m(0, 0) = a, m(0, 1) = b, m(1, 0) = c, m(1, 1) = d, m(3, 0) = e, m(3, 1) = f;
    return m;
}

// Rotation scaled uniformly and translated by (10, 3); at 30 degrees and scale 1 the corners of a
// 4x3 image land between x 8.5 and 13.5 and y 3 and 7.6.
Matrix4 rotation(double degrees, float scale)
{
    double r = degrees * 3.14159265358979323846 / 180.0;
    float c = float(std::cos(r)) * scale, s = float(std::sin(r)) * scale;
    return affine(c, s, -s, c, 10, 3);
}

// An image draw component under a root that records the invalidations reaching it.
struct Fixture {
    ComponentPtr<test::InvalidationRecorder> root = makeComponent<test::InvalidationRecorder>();
    ComponentPtr<ImageDrawComponent> image = makeComponent<ImageDrawComponent>();

    Fixture()
    {
        root->setVisible(true);
        root->setRect({ -1000, -1000, 3000, 3000 });
        root->addChild(image.get());
        image->setVisible(true);
        // Setup itself invalidates; clearing here leaves rects holding only what the test body
        // causes.
        root->rects.clear();
    }
    // Returns false when no staged value differs from the committed one, as SettersWaitForApply
    // checks.
    bool apply() { return image->applyDeferredChanges(); }
};

// Position (3, 2) minus origin (1, 1) puts source pixel (0, 0) at canvas (2, 1), and the component
// rectangle starts at minus the origin, {-1, -1, 5, 4}.
TEST(ImageDrawComponent, IdentityPlacedImageReproducesItsPixels)
{
    auto root = makeComponent<Component>();
    root->setVisible(true);
    root->setRect({ 0, 0, 16, 12 });
    auto component = makeComponent<ImageDrawComponent>();
    root->addChild(component.get());
    component->setVisible(true);
    component->setPosition(3, 2);
    auto source = makeRgb(5, 4);
    source->setOrigin(1, 1);
    component->setImage(source);
    component->applyDeferredChanges();
    EXPECT_EQ(component->getRect(), (Rect { -1, -1, 5, 4 }));
    EXPECT_TRUE(component->isOpaque());
    EXPECT_TRUE(component->isIdentityTransform());

    std::shared_ptr<Image> target = image::createImageBRGB(16, 12);
    image::setRect(target.get(), 0, 0, 16, 12, kDrawBackground);
    screen2d::Canvas canvas(target);
    root->paintTree(canvas);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            int sx = x - 2, sy = y - 1; // buffer pixel of the source
            bool inside = sx >= 0 && sx < 5 && sy >= 0 && sy < 4;
            ASSERT_EQ(drawRgbAt(*target, x, y), (inside ? drawTexelColor(sx, sy) : kDrawBackground) & 0xFFFFFF) << x << "," << y;
        }
    }
}

TEST(ImageDrawComponent, RotatedAndProjectedComponentsMatchTheReference)
{
    Matrix4 projected = affine(2.5f, 0.3f, -0.4f, 2.0f, 6, 4);
    // Non-zero entries in column 3 make w depend on x and y, so the mapping is projective rather
    // than affine.
    projected(0, 3) = 0.04f;
    projected(1, 3) = 0.06f;
    for (const Matrix4& m : { rotation(35, 2.0f), projected }) {
        auto root = makeComponent<Component>();
        root->setVisible(true);
        root->setRect({ 0, 0, 32, 28 });
        auto component = makeComponent<ImageDrawComponent>();
        root->addChild(component.get());
        component->setVisible(true);
        auto source = makeRgb(8, 6);
        component->setImage(source);
        component->setTransform(m);
        component->applyDeferredChanges();
        std::shared_ptr<Image> target = image::createImageBRGB(32, 28);
        image::setRect(target.get(), 0, 0, 32, 28, kDrawBackground);
        screen2d::Canvas canvas(target);
        root->paintTree(canvas);
        // drawn must exceed 40 so that an empty paint cannot pass with zero mismatches.
        test::ReferenceComparison r = test::compareWithReference(*target, *source, m, { 0, 0, 8, 6 }, kDrawBackground);
        EXPECT_EQ(r.mismatches, 0) << r.firstMismatch;
        EXPECT_GT(r.drawn, 40);
    }
}

// Setters only stage values: the getters keep the old image (null) and opacity (255) until apply
// commits them, clears the change bits and invalidates the image area.
TEST(ImageDrawComponent, SettersWaitForApplyAndTheSameImageRepaints)
{
    Fixture f;
    auto source = makeRgb(4, 4);
    f.image->setImage(source);
    f.image->setOpacity(100);
    EXPECT_EQ(f.image->getImage(), nullptr);
    EXPECT_EQ(f.image->getOpacity(), 255);
    EXPECT_TRUE(f.apply());
    EXPECT_EQ(f.image->getImage(), source);
    EXPECT_EQ(f.image->getOpacity(), 100);
    EXPECT_EQ(f.image->getChangeBits(), 0u);
    EXPECT_EQ(f.root->rects, (std::vector<Rect> { { 0, 0, 4, 4 } }));

    // The same image again: its pixels changed, so it repaints.
    f.root->rects.clear();
    f.image->setImage(source);
    EXPECT_TRUE(f.apply());
    EXPECT_EQ(f.root->rects, (std::vector<Rect> { { 0, 0, 4, 4 } }));

    // Unchanged values commit nothing and repaint nothing.
    f.root->rects.clear();
    f.image->setOpacity(100);
    f.image->setBlendMode(0);
    Matrix4 identity;
    identity.setIdentity();
    f.image->setTransform(identity);
    EXPECT_FALSE(f.apply());
    EXPECT_TRUE(f.root->rects.empty());

    // A moved image repaints the old and the new place through the rectangle change.
    f.image->setTransform(affine(1, 0, 0, 1, 2, 0));
    EXPECT_TRUE(f.apply());
    EXPECT_EQ(f.image->getRect(), (Rect { 2, 0, 4, 4 }));
    // The old area {0, 0, 4, 4} and the new {2, 0, 4, 4} arrive as one rectangle, their union {0,
    // 0, 6, 4}.
    EXPECT_EQ(f.root->rects, (std::vector<Rect> { { 0, 0, 6, 4 } }));
}

// The cases expect exactness for pixel-aligned turns by multiples of 90 degrees and for scaling,
// but not for mirroring, half-pixel offsets or 30 degrees; for these RGB images isOpaque follows
// the same answer.
TEST(ImageDrawComponent, ExactRectFollowsPixelAlignedUnmirroredPlacement)
{
    struct Case {
        const char* name;
        Matrix4 matrix;
        Rect bounds;
        bool exact;
    };
    // Scaled: 4 * 1.5 = 6 wide and 3 * 2 = 6 tall. Mirrored still covers {0, 0, 4, 3} yet is not
    // exact.
    std::vector<Case> cases = {
        { "identity", affine(1, 0, 0, 1, 0, 0), { 0, 0, 4, 3 }, true },
        { "rotated 90", affine(0, 1, -1, 0, 5, 1), { 2, 1, 3, 4 }, true },
        { "rotated 180", affine(-1, 0, 0, -1, 4, 3), { 0, 0, 4, 3 }, true },
        { "scaled", affine(1.5f, 0, 0, 2, 0, 0), { 0, 0, 6, 6 }, true },
        { "mirrored", affine(-1, 0, 0, 1, 4, 0), { 0, 0, 4, 3 }, false },
        { "half pixel", affine(1, 0, 0, 1, 0.5f, 0), { 0, 0, 4, 3 }, false },
        { "rotated 30", rotation(30, 1), { 8, 3, 5, 5 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.image->setImage(makeRgb(4, 3));
        f.image->setTransform(c.matrix);
        f.apply();
        EXPECT_EQ(f.image->getBounds(), c.bounds);
        EXPECT_EQ(f.image->isExactRect(), c.exact);
        EXPECT_EQ(f.image->isOpaque(), c.exact);
    }

    // A hit-test image larger than the drawn part widens the bounds and makes them inexact.
    Fixture f;
    f.image->setImage(makeRgb(4, 3));
    f.image->setHitTestImage(image::createImageBARGB(6, 5, true));
    f.image->setTransform(affine(1, 0, 0, 1, 0, 0));
    f.apply();
    EXPECT_EQ(f.image->getBounds(), (Rect { 0, 0, 6, 5 }));
    EXPECT_FALSE(f.image->isExactRect());
}

// isOpaque needs an image without alpha (RGB, grey and indexed pass, ARGB fails), opacity of at
// least 255 (300 also counts), blend mode 0 and no depth test.
TEST(ImageDrawComponent, OpaqueOnlyWhenEveryPixelIsCoveredPlainly)
{
    struct Case {
        const char* name;
        std::shared_ptr<Image> image;
        int opacity;
        int blendMode;
        bool depth;
        bool opaque;
    };
    std::vector<Case> cases = {
        { "rgb", makeRgb(4, 4), 255, 0, false, true },
        { "grey", image::createImageBS(4, 4), 255, 0, false, true },
        { "indexed", image::createImageBI(4, 4), 255, 0, false, true },
        { "argb", image::createImageBARGB(4, 4, true), 255, 0, false, false },
        { "opacity 254", makeRgb(4, 4), 254, 0, false, false },
        { "opacity above 255", makeRgb(4, 4), 300, 0, false, true },
        { "blend mode", makeRgb(4, 4), 255, 1, false, false },
        { "depth test", makeRgb(4, 4), 255, 0, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.image->setImage(c.image);
        f.image->setOpacity(c.opacity);
        f.image->setBlendMode(c.blendMode);
        f.image->setDepthTest(c.depth);
        f.apply();
        EXPECT_EQ(f.image->isOpaque(), c.opaque);
    }
    // Back to opaque once the setting is undone.
    Fixture f;
    f.image->setImage(makeRgb(4, 4));
    f.image->setOpacity(254);
    f.apply();
    EXPECT_FALSE(f.image->isOpaque());
    f.image->setOpacity(255);
    f.apply();
    EXPECT_TRUE(f.image->isOpaque());
}

TEST(ImageDrawComponent, MappingRoundsPixelCentres)
{
    Fixture f;
    f.image->setImage(makeRgb(8, 8));
    f.apply();
    EXPECT_EQ(f.image->mapToImage(2, 3).x, 2); // centre 2.5 -> 2
    f.image->setTransform(affine(1, 0, 0, 1, -0.01f, 0));
    f.apply();
    MappedPoint p = f.image->mapToImage(2, 3);
    EXPECT_TRUE(p.valid);
    EXPECT_EQ(p.x, 3); // centre 2.51 -> 3
    EXPECT_EQ(p.y, 3);

    f.image->setTransform(affine(2, 0, 0, 4, 10, 0));
    f.apply();
    p = f.image->mapFromImage(1, 1);
    EXPECT_TRUE(p.valid);
    EXPECT_EQ(p.x, 13); // 1.5 * 2 + 10 = 13 -> ceil(12.5)
    EXPECT_EQ(p.y, 6);  // 6 -> ceil(5.5)
    // The reverse way: ((14.5 - 10) / 2, 7.5 / 4) = (2.25, 1.875), both rounding to 2.
    p = f.image->mapToImage(14, 7);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 2);
}

// The rank-one matrix still spreads the 4x4 corners over 8x8 bounds, but with no inverse no
// component point maps into the image: hit alpha is 0, which passes threshold 0 and fails
// threshold 1.
TEST(ImageDrawComponent, SingularTransformMapsNothing)
{
    Fixture f;
    std::shared_ptr<Image> source = image::createImageBARGB(4, 4, true);
    image::setRect(source.get(), 0, 0, 4, 4, 0xFFFFFFFF);
    f.image->setImage(source);
    // Every point lands on the diagonal x = y: the bounds are not empty, the mapping has no inverse.
    f.image->setTransform(affine(1, 1, 1, 1, 0, 0));
    f.apply();
    EXPECT_EQ(f.image->getBounds(), (Rect { 0, 0, 8, 8 }));
    EXPECT_FALSE(f.image->getInverse().valid);
    EXPECT_FALSE(f.image->mapToImage(0, 0).valid);
    EXPECT_EQ(f.image->getHitAlpha(0, 0), 0);
    EXPECT_TRUE(f.image->hitTest(0, 0)); // threshold 0: every point hits
    f.image->setHitThreshold(1);
    EXPECT_FALSE(f.image->hitTest(0, 0));
    std::shared_ptr<Image> target = image::createImageBRGB(8, 8);
    // The paint region here is the 4x4 image rectangle itself.
    EXPECT_EQ(f.image->getPaintRegion(*target), (Rect { 0, 0, 4, 4 }));
}

// Hit testing reads alpha from the drawn image until a hit-test image is set, which then takes
// over; neither the threshold nor the hit-test image needs another apply here.
TEST(ImageDrawComponent, HitsFollowTheAlphaOfTheHitTestImage)
{
    Fixture f;
    std::shared_ptr<Image> source = image::createImageBARGB(4, 2, true);
    image::setRect(source.get(), 0, 0, 2, 2, 0xC8FFFFFF); // alpha 200 left, 0 right
    f.image->setImage(source);
    f.image->setTransform(affine(2, 0, 0, 2, 0, 0));
    f.apply();
    f.image->setHitThreshold(128);
    // Component x 2 maps to 1.25, rounded to image pixel 1; x 4 to 2.25, pixel 2.
    EXPECT_TRUE(f.image->hitTest(2, 1));
    EXPECT_FALSE(f.image->hitTest(4, 1));
    EXPECT_EQ(f.image->getHitAlpha(1, 1), 200);
    EXPECT_EQ(f.image->getHitAlpha(100, 1), 0); // outside the image

    std::shared_ptr<Image> hit = image::createImageBARGB(4, 2, true);
    image::setRect(hit.get(), 2, 0, 2, 2, 0xFF000000);
    f.image->setHitTestImage(hit);
    EXPECT_FALSE(f.image->hitTest(2, 1));
    // Component x 5 samples 5.5 / 2 = 2.75, rounded to pixel 3, in the opaque right half of the
    // hit image.
    EXPECT_TRUE(f.image->hitTest(5, 1));
}

// Records the regions it is asked to prepare.
class PreparingImage : public ImageDrawComponent {
public:
    std::vector<Rect> regions;
    // Does not call the base version; it only records.
    void prepareRegion(const Rect& region) override { regions.push_back(region); }
};

// With the target clipped to {5, 6, 10, 10} and an identity transform, paint asks once for the
// clip grown by 16 pixels on every side: {-11, -10, 42, 42}.
TEST(ImageDrawComponent, PaintPreparesTheRegionItReads)
{
    auto root = makeComponent<Component>();
    root->setVisible(true);
    root->setRect({ 0, 0, 64, 64 });
    auto component = makeComponent<PreparingImage>();
    root->addChild(component.get());
    component->setVisible(true);
    component->setImage(makeRgb(40, 40));
    component->setTransform(affine(1, 0, 0, 1, 0, 0));
    component->applyDeferredChanges();
    std::shared_ptr<Image> target = image::createImageBRGB(64, 64);
    target->setClipRect({ 5, 6, 10, 10 });
    screen2d::Canvas canvas(target);
    root->paintTree(canvas);
    ASSERT_EQ(component->regions.size(), 1u);
    EXPECT_EQ(component->regions[0], (Rect { 5 - 16, 6 - 16, 10 + 32, 10 + 32 }));

    // Clipped to part of the image: the source rectangle is the clip's part.
    component->setClipEnabled(true);
    component->setClipRect(10, 12, 100, 5);
    component->applyDeferredChanges();
    // Clip {10, 12, 100, 5} meets the 40x40 image in {10, 12, 30, 5}; the component rectangle
    // shrinks to the same area.
    EXPECT_EQ(component->getSourceRect(), (Rect { 10, 12, 30, 5 }));
    EXPECT_EQ(component->getRect(), (Rect { 10, 12, 30, 5 }));
}

// Attribute values 4 to 7 hold x and y scale ratios; 1/2 on both axes draws the 8x6 image at 4x3,
// and point (3, 2) samples centre 3.5 * 2 = 7 in the image.
TEST(ImageDrawComponent, SourceScaleFromTheImageAttributes)
{
    struct Case {
        std::array<int32_t, 4> ratio; // x numerator, x denominator, y numerator, y denominator
        Rect bounds;
        int imageX; // of the point (3, 2)
    };
    // A zero denominator on either axis cancels both ratios: {3, 1, 1, 0} also draws at 8x6.
    const Case cases[] = {
        { { 1, 2, 1, 2 }, { 0, 0, 4, 3 }, 7 },
        // A zero denominator is no ratio: the image is drawn at its own size.
        { { 1, 0, 1, 2 }, { 0, 0, 8, 6 }, 3 },
        { { 3, 1, 1, 0 }, { 0, 0, 8, 6 }, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio[1]);
        Fixture f;
        auto source = makeRgb(8, 6);
        auto attributes = std::make_unique<image::ImageAttributes>();
        attributes->values = { 0, 0, 0, 0, c.ratio[0], c.ratio[1], c.ratio[2], c.ratio[3] };
        source->setAttributes(std::move(attributes));
        f.image->setImage(source);
        f.apply();
        EXPECT_EQ(f.image->getBounds(), c.bounds);
        EXPECT_EQ(f.image->isIdentityTransform(), c.bounds.width == 8);
        EXPECT_EQ(f.image->mapToImage(3, 2).x, c.imageX);

        std::shared_ptr<Image> target = image::createImageBRGB(10, 8);
        image::setRect(target.get(), 0, 0, 10, 8, kDrawBackground);
        screen2d::Canvas canvas(target);
        // Painted directly, without a root; the last pixel inside the bounds is drawn and the one
        // just right of them is not.
        f.image->paint(canvas);
        EXPECT_NE(drawRgbAt(*target, c.bounds.width - 1, c.bounds.height - 1), kDrawBackground & 0xFFFFFF);
        EXPECT_EQ(drawRgbAt(*target, c.bounds.width, 0), kDrawBackground & 0xFFFFFF);
    }
}

// farther is added second and painted on top, yet with depth testing the overlap at (3, 3) keeps
// nearer's texel, its z translation 0.25 being below farther's 0.5; (5, 5) is covered only by
// farther's red.
TEST(ImageDrawComponent, DepthTestedImagesKeepTheNearerOneWhicheverIsInFront)
{
    auto root = makeComponent<Component>();
    root->setVisible(true);
    root->setRect({ 0, 0, 8, 8 });
    auto nearer = makeComponent<ImageDrawComponent>();
    auto farther = makeComponent<ImageDrawComponent>();
    root->addChild(nearer.get());
    root->addChild(farther.get()); // in front
    Matrix4 nearMatrix = affine(1, 0, 0, 1, 0, 0);
    nearMatrix(3, 2) = 0.25f;
    Matrix4 farMatrix = affine(1, 0, 0, 1, 2, 2);
    farMatrix(3, 2) = 0.5f;
    auto red = image::createImageBRGB(4, 4);
    image::setRect(red.get(), 0, 0, 4, 4, 0xFFFF0000);
    for (auto [component, matrix, image] : { std::tuple { nearer.get(), nearMatrix, makeRgb(4, 4) },
             std::tuple { farther.get(), farMatrix, std::shared_ptr<Image>(std::move(red)) } }) {
        component->setVisible(true);
        component->setImage(image);
        component->setTransform(matrix);
        component->setDepthTest(true);
        component->applyDeferredChanges();
    }
    std::shared_ptr<Image> target = image::createImageBRGB(8, 8);
    screen2d::Canvas canvas(target);
    root->paintTree(canvas);
    EXPECT_TRUE(canvas.isDepthCleared());
    EXPECT_EQ(drawRgbAt(*target, 3, 3), drawTexelColor(3, 3) & 0xFFFFFF);
    EXPECT_EQ(drawRgbAt(*target, 5, 5), 0xFF0000u);
}

}
}
