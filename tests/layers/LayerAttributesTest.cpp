/*
 * Tests the image layer's attributes: the descriptor and default tables, attribute sets and the
 * order they write in, and how script values become component state. Values set on a layer stay
 * pending until applyValues, which converts them (floor, rounding, nonzero to 1), rebuilds the
 * selected transform and invalidates once. Drawing tests paint the tree into a 64 x 48 picture and
 * compare it pixel by pixel with the source pushed through an expected matrix. Saved values keep
 * image resources by name, so loading into a scenario with a different resource order renumbers
 * them.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageAttributes.h"
#include "image/ImageFactories.h"
#include "layers/LayerAttributes.h"
#include "layers/motion/Camera3DManager.h"
#include "scenario/ImageResource.h"
#include "scenario/VyrReader.h"
#include "tests/support/image/PngWriter.h"
#include "tests/support/layers/TestImageLayer.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "tests/support/ui/ReferenceSampler.h"
#include "tests/support/ui/ScreenFakes.h"
#include "raster3d/Canvas.h"
#include "ui/ComponentHandle.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

using namespace tyr;
using ruvo::gl::Matrix4;
using ruvo::imagecompo::Component;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::Rect;
namespace A = tyr::LayerAttr;

namespace {

// Fills the target picture before painting and is passed to the reference comparison as its
// background colour.
constexpr uint32_t kBackground = 0xFF102030;

std::shared_ptr<ruvo::image::Image> makeRgb(int width, int height)
{
    std::shared_ptr<ruvo::image::Image> image = ruvo::image::createImageBRGB(width, height);
    // Red grows by 9 per column and green by 11 per row, so in the sizes used here (up to 16 x 12)
    // every pixel has its own colour, and a shifted or flipped drawing shows up as mismatches.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ruvo::image::setRect(image.get(), x, y, 1, 1,
                0xFF000000u | uint32_t(0x40 + x * 9) << 16 | uint32_t(0x30 + y * 11) << 8 | 0x99u);
    return image;
}

Matrix4 affine(float a, float b, float c, float d, float e, float f)
{
    Matrix4 m;
    m.setIdentity();
    // Row-vector layout: a point (x, y) becomes (a x + c y + e, b x + d y + f).
    m(0, 0) = a, m(0, 1) = b, m(1, 0) = c, m(1, 1) = d, m(3, 0) = e, m(3, 1) = f;
    return m;
}

// A test layer under a root of 64 x 48 that records the invalidations reaching it.
struct Scene {
    Camera3DManager cameras { 64, 48 };
    // The root records in `rects` the rectangles invalidated beneath it.
    ComponentPtr<ruvo::test::InvalidationRecorder> root = makeComponent<ruvo::test::InvalidationRecorder>();
    test::TestImageLayerType type { nullptr, &cameras };
    std::shared_ptr<test::TestImageLayer> layer = type.make();

    Scene()
    {
        root->setVisible(true);
        root->setRect({ 0, 0, 64, 48 });
        root->addChild(layer.get());
        // Making the layer visible causes invalidations; these are cleared so each test starts
        // with an empty record.
        layer->setValue(A::Visible, 1);
        layer->applyValues();
        root->rects.clear();
    }

    // Paints the tree into a 64 x 48 picture and compares it with drawing the source through
    // `expected` (image coordinates to root coordinates).
    void expectDrawnAs(const Matrix4& expected, const std::string& pngName, int minimumDrawn = 20)
    {
        std::shared_ptr<ruvo::image::Image> target = ruvo::image::createImageBRGB(64, 48);
        ruvo::image::setRect(target.get(), 0, 0, 64, 48, kBackground);
        ruvo::screen2d::Canvas canvas(target);
        root->paintTree(canvas);
        ruvo::test::savePictureIfAsked(*target, "layers_" + pngName);
        const ruvo::image::Image& source = *layer->getSourceImage();
        // The comparison allows a 0.05 tolerance, and at least minimumDrawn source pixels must be
        // found drawn, so a layer that draws nothing cannot pass.
        ruvo::test::ReferenceComparison r = ruvo::test::compareWithReference(*target, source, expected,
            { 0, 0, source.width(), source.height() }, kBackground, 0.05);
        EXPECT_EQ(r.mismatches, 0) << r.firstMismatch;
        EXPECT_GE(r.drawn, minimumDrawn);
    }
};

// A target that records the order of the writes it gets.
struct RecordingTarget final : ruvo::animation::AnimationTargetElement {
    // get reports 0 and apply does nothing; only set matters, appending each id and value in call
    // order.
    double get(int) override { return 0; }
    void set(int id, double value) override { writes.emplace_back(id, value); }
    void apply() override { }
    std::vector<std::pair<int, double>> writes;
};

// A scenario with the image resources `names`, read into `reader`.
void readScenarioWith(VyrReader& reader, const std::vector<std::string>& names)
{
    test::ScenarioBuilder builder;
    // The scenario's code is a single end command; resources are added in the order of `names`,
    // and the resource test's ids depend on that order.
    test::CommandAssembler code(builder.code());
    code.end();
    for (const std::string& name : names)
        builder.resources().add(name, "image", "file-iar", { { "path", std::string("none.iar") }, { "arc-index", 0 } });
    std::vector<uint8_t> bytes = builder.bytes();
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    // On a failed read, the fatal failure returns from this helper only.
    ASSERT_TRUE(reader.readStream(in));
}

}

TEST(LayerAttributes, DescriptorsAndDefaults)
{
    struct Case {
        int id;
        const char* name;
        bool integer;
        int32_t resource;
        int32_t scale;
    };
    // Sampled across the table from IMAGE at 0 to DEPTH_TEST_ENABLED at 71; only IMAGE and
    // HITIMAGE are marked as resources.
    const Case cases[] = {
        { 0, "IMAGE", true, 1, 1 }, { 3, "Z", false, 0, 1 }, { 7, "MOUSE_TRANSPARENT_SPECS", true, 0, 1 },
        { 10, "OPACITY", false, 0, 255 }, { 11, "SX", false, 0, 2048 }, { 15, "ANGLE", false, 0, 10 },
        { 16, "HITOPACITY", false, 0, 255 }, { 17, "HITIMAGE", true, 1, 1 }, { 24, "SRC_CLIP_ENABLED", true, 0, 1 },
        { 30, "MOVE_X", false, 0, 2048 }, { 34, "TFORM", true, 0, 1 }, { 36, "SKY", false, 0, 10 },
        { 44, "P3Y", false, 0, 2048 }, { 45, "3D_CAMERA_ID", true, 0, 1 }, { 60, "SZ3D", false, 0, 2048 },
        { 66, "ORZ3D", false, 0, 10 }, { 70, "3D_AUTO_Z_MAX", false, 0, 1 }, { 71, "DEPTH_TEST_ENABLED", true, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const LayerAttributeDescriptor* d = getImageLayerAttributeDescriptor(c.id);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->name, c.name);
        EXPECT_EQ(d->integer, c.integer);
        EXPECT_EQ(d->resource, c.resource);
        EXPECT_EQ(d->scale, c.scale);
        // Only ids 0 to 17 also have a descriptor in the common table; the image table goes beyond
        // them.
        EXPECT_EQ(getLayerAttributeDescriptor(c.id) != nullptr, c.id <= 17);
    }
    // −1 and 72 lie outside the table, while 18 and 23 are gaps inside it.
    for (int id : { -1, 18, 23, 72 })
        EXPECT_EQ(getImageLayerAttributeDescriptor(id), nullptr) << id;

    // Defaults of the common ids; Z takes the given z.
    std::vector<std::pair<int, double>> defaults;
    // Ids 5 to 8 and 18 to 23 report no default and are left out of the list.
    for (int id = 0; id < 24; ++id) {
        LayerAttributeDefault d = getDefaultLayerAttribute(id, -12);
        if (d.present)
            defaults.emplace_back(id, d.value);
    }
    EXPECT_EQ(defaults, (std::vector<std::pair<int, double>> { { 0, -1 }, { 1, 0 }, { 2, 0 }, { 3, -12 }, { 4, 1 },
                            { 9, 0 }, { 10, 1 }, { 11, 1 }, { 12, 1 }, { 13, 0 }, { 14, 0 }, { 15, 0 }, { 16, 0 },
                            { 17, -1 } }));

    // setDefaults keeps given values; applyTo writes in ascending id order; ids beyond the set are ignored.
    LayerAttributeSet set;
    set.set(40, 2.5);
    set.set(3, 7);
    set.set(72, 9);
    // setDefaults fills the 14 defaulted ids but keeps id 3 at 7, and id 72 is dropped; 14
    // defaults plus id 40 give 15 writes, the fourth of which is id 3.
    set.setDefaults(-5);
    RecordingTarget target;
    set.applyTo(target);
    ASSERT_EQ(target.writes.size(), 15u);
    EXPECT_EQ(target.writes.front(), (std::pair<int, double> { 0, -1 }));
    EXPECT_EQ(target.writes[3], (std::pair<int, double> { 3, 7 }));
    EXPECT_EQ(target.writes.back(), (std::pair<int, double> { 40, 2.5 }));
    SmallLayerAttributeSet small;
    // The small set writes id 28 but not id 29, which lies beyond its range.
    small.set(28, 1);
    small.set(29, 1);
    RecordingTarget smallTarget;
    small.applyTo(smallTarget);
    EXPECT_EQ(smallTarget.writes, (std::vector<std::pair<int, double>> { { 28, 1 } }));
}

TEST(ImageLayerBase, StartsTransparentToTheMouseWithTheIdentityPlacement)
{
    Scene s;
    EXPECT_FALSE(s.layer->isInputEnabled());
    EXPECT_TRUE(s.layer->isMouseTransparent());
    EXPECT_EQ(s.layer->getTransform(), affine(1, 0, 0, 1, 0, 0));
    EXPECT_EQ(s.layer->getValue(A::TForm), 0);
    EXPECT_EQ(s.layer->getValue(A::HitImage), -1);
    EXPECT_EQ(s.layer->getValue(A::Image), -1);
    EXPECT_EQ(s.layer->getValue(A::SX), 1);
    EXPECT_EQ(s.layer->getValue(A::AutoZMax3D), 1073741823);
    // Ids 18 to 23 have no descriptor yet read back 0, as does an id far past the table.
    for (int id = 18; id < 24; ++id)
        EXPECT_EQ(s.layer->getValue(id), 0) << id;
    EXPECT_EQ(s.layer->getValue(500), 0); // no filter parameter
    EXPECT_EQ(s.layer->getAttributeDescriptor(20), nullptr);
}

TEST(ImageLayerBase, PendingValuesAreReadBackAndAppliedInOneStep)
{
    Scene s;
    s.layer->show(makeRgb(10, 8));
    s.root->rects.clear();
    // Until applyValues, getValue reports the pending values while the transform, position and
    // invalidation record stay unchanged.
    Matrix4 before = s.layer->getTransform();
    s.layer->setValue(A::SX, 2);
    s.layer->setValue(A::X, 5);
    s.layer->setValue(A::Opacity, 0.5);
    EXPECT_EQ(s.layer->getValue(A::SX), 2);
    EXPECT_EQ(s.layer->getValue(A::X), 5);
    EXPECT_EQ(s.layer->getTransform(), before);
    EXPECT_EQ(s.layer->getX(), 0);
    EXPECT_TRUE(s.root->rects.empty());
    // Applying rebuilds the transform with SX 2, moves the layer to x 5 and invalidates exactly
    // once for all three changes.
    s.layer->applyValues();
    EXPECT_EQ(s.layer->getTransform(), affine(2, 0, 0, 1, 0, 0));
    EXPECT_EQ(s.layer->getX(), 5);
    EXPECT_EQ(s.root->rects.size(), 1u);

    // A change below float precision rebuilds and repaints nothing.
    s.root->rects.clear();
    // 2 + 1e-12 equals 2 in single precision, so the applied value is unchanged and reads back as
    // exactly 2.
    s.layer->setValue(A::SX, 2 + 1e-12);
    s.layer->applyValues();
    EXPECT_TRUE(s.root->rects.empty());
    EXPECT_EQ(s.layer->getValue(A::SX), 2);
}

TEST(ImageLayerBase, ScriptValuesBecomeComponentValues)
{
    struct Case {
        int id;
        double value;
        double readBack; // getValue after apply
        // Reads the component-side value that the attribute drives.
        int32_t (*live)(test::TestImageLayer&);
        int32_t expected;
    };
    // Positions are floored (−0.5 gives −1, 3.9 gives 3); opacities are scaled by 255 and rounded
    // (0.5 × 255 = 127.5 gives 128, 0.2 × 255 = 51) and read back as that level over 255; flags
    // become 1 for any nonzero value; a NaN X becomes INT_MIN.
    const Case cases[] = {
        { A::X, 10.7, 10, [](test::TestImageLayer& l) { return l.getX(); }, 10 },
        { A::X, -0.5, -1, [](test::TestImageLayer& l) { return l.getX(); }, -1 },
        { A::Y, -3.0, -3, [](test::TestImageLayer& l) { return l.getY(); }, -3 },
        { A::Z, 3.9, 3, [](test::TestImageLayer& l) { return l.getZOrder(); }, 3 },
        { A::Opacity, 0.5, 128 / 255.0, [](test::TestImageLayer& l) { return l.getOpacity(); }, 128 },
        { A::HitOpacity, 0.2, 51 / 255.0, [](test::TestImageLayer& l) { return l.getHitThreshold(); }, 51 },
        { A::BlendMode, 3.99, 3, [](test::TestImageLayer& l) { return l.getBlendMode(); }, 3 },
        { A::MouseEnabled, 0.5, 1, [](test::TestImageLayer& l) { return int32_t(l.isInputEnabled()); }, 1 },
        { A::MouseTransparentSpecs, 6.5, 6, [](test::TestImageLayer& l) { return int32_t(l.getIgnoredMouseMask()); }, 6 },
        { A::KeyEnabled, 1, 1, [](test::TestImageLayer& l) { return int32_t(l.isFocusable()); }, 1 },
        { A::SrcClipW, 7.5, 7, [](test::TestImageLayer& l) { return l.getClipRect().width; }, 7 },
        { A::InterpolationMode, 1, 1, [](test::TestImageLayer& l) { return l.getInterpolation(); }, 1 },
        { A::DepthTestEnabled, 2, 1, [](test::TestImageLayer& l) { return int32_t(l.isDepthTest()); }, 1 },
        { A::X, NAN, INT_MIN, [](test::TestImageLayer& l) { return l.getX(); }, INT_MIN },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(getImageLayerAttributeDescriptor(c.id)->name + std::string(" ") + std::to_string(c.value));
        // Each case gets a fresh scene so earlier values cannot carry over into it.
        Scene s;
        s.layer->setValue(c.id, c.value);
        s.layer->applyValues();
        EXPECT_EQ(c.live(*s.layer), c.expected);
        EXPECT_EQ(s.layer->getValue(c.id), c.readBack);
    }
}

TEST(ImageLayerBase, TransformValuesStayWithTheirTransform)
{
    Scene s;
    s.layer->show(makeRgb(10, 8));
    s.layer->setValue(A::TForm, 1);
    // These corners are the 10 x 8 image's own rectangle, so the free transform is the identity.
    const double corners[8] = { 0, 0, 10, 0, 10, 8, 0, 8 };
    for (int i = 0; i < 8; ++i)
        s.layer->setValue(A::P0X + i, corners[i]);
    s.layer->applyValues();
    Matrix4 free = s.layer->getTransform();
    EXPECT_EQ(free, affine(1, 0, 0, 1, 0, 0));

    // SX while the free transform is current is stored and shown only once TFORM is back to 0.
    s.layer->setValue(A::SX, 3);
    s.layer->applyValues();
    EXPECT_EQ(s.layer->getTransform(), free);
    EXPECT_EQ(s.layer->getValue(A::SX), 3);
    s.layer->setValue(A::TForm, 0);
    s.layer->applyValues();
    EXPECT_EQ(s.layer->getTransform(), affine(3, 0, 0, 1, 0, 0));

    // Unknown kinds select the affine transform; -1 draws untransformed.
    s.layer->setValue(A::TForm, 7);
    s.layer->applyValues();
    EXPECT_EQ(s.layer->getValue(A::TForm), 0);
    s.layer->setValue(A::TForm, -1);
    s.layer->applyValues();
    EXPECT_EQ(s.layer->getTransform(), affine(1, 0, 0, 1, 0, 0));
    EXPECT_EQ(s.layer->getCurrentTransform(), nullptr);
}

TEST(ImageLayerBase, PlacementsDrawAsTheirMatrices)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> values;
        Matrix4 expected; // image to root coordinates
    };
    // 30° in radians; the rotated case expects (cos, sin) on the x row, so a positive angle turns
    // x toward +y.
    const double r = 30 * 3.14159265358979 / 180;
    const float c = float(std::cos(r)), sn = float(std::sin(r));
    // Worked values: scaling by 2 and 1.5 about (8, 4) and then moving 12 gives x' = (x − 8) × 2 +
    // 8 + 12 = 2x + 4 and y' = (y − 4) × 1.5 + 4 = 1.5y − 2; the skew adds y to x, and LOCAL 0.25
    // plus X 4 give the 4.25 offset.
    std::vector<Case> cases = {
        { "moved", { { A::X, 20 }, { A::Y, 9 } }, affine(1, 0, 0, 1, 20, 9) },
        { "scaled about a pivot", { { A::SX, 2 }, { A::SY, 1.5 }, { A::SOX, 8 }, { A::SOY, 4 }, { A::MoveX, 12 } },
            affine(2, 0, 0, 1.5f, 4, -2) },
        // A quarter-pixel local offset keeps the texel edges off the pixel centres.
        { "skewed", { { A::SKX, 45 }, { A::LocalX, 0.25 }, { A::X, 4 }, { A::Y, 3 } }, affine(1, 0, 1, 1, 4.25f, 3) },
        { "rotated", { { A::Angle, 30 }, { A::X, 30 }, { A::Y, 10 } }, affine(c, sn, -sn, c, 30, 10) },
        { "free", { { A::TForm, 1 }, { A::P0X, 10 }, { A::P0Y, 5 }, { A::P1X, 50 }, { A::P1Y, 5 }, { A::P2X, 60 },
                      { A::P2Y, 40 }, { A::P3X, 0 }, { A::P3Y, 40 } },
            ruvo::gl::Matrix4 {} },
        // Camera 0 maps the plane z = 0 onto window pixels one to one.
        { "3D on camera 0", { { A::TForm, 2 }, { A::X3D, 20 }, { A::Y3D, 12 }, { A::SX3D, 2 } }, affine(2, 0, 0, 1, 20, 12) },
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        Scene s;
        s.layer->show(makeRgb(16, 12));
        for (auto [id, v] : k.values)
            s.layer->setValue(id, v);
        s.layer->applyValues();
        // The free case's expected matrix comes from ImageTransformFree with the same corners over
        // the 16 x 12 image, replacing its table entry.
        if (std::string(k.name) == "free") {
            const float corners[8] = { 10, 5, 50, 5, 60, 40, 0, 40 };
            k.expected = ImageTransformFree::computeMatrix(corners, { 0, 0, 16, 12 });
        }
        std::string name = k.name;
        // Spaces become underscores in the saved picture's name.
        for (char& ch : name)
            ch = ch == ' ' ? '_' : ch;
        s.expectDrawnAs(k.expected, name);
    }
}

TEST(ImageLayerBase, SourceRectFollowsOriginAndDisplayRatio)
{
    Scene s;
    // Without an image the source rectangle is empty; with one it starts at minus the image's
    // origin.
    EXPECT_EQ(s.layer->getSourceRect(), (Rect { 0, 0, 0, 0 }));
    auto image = makeRgb(10, 8);
    image->setOrigin(3, 2);
    s.layer->show(image);
    EXPECT_EQ(s.layer->getSourceRect(), (Rect { -3, -2, 10, 8 }));
    auto attributes = std::make_unique<ruvo::image::ImageAttributes>();
    attributes->values = { 0, 0, 0, 0, 1, 2, 3, 1 };
    image->setAttributes(std::move(attributes));
    // The ratio values are x 1/2 and y 3/1: width 10 × 1/2 = 5, height 8 × 3 = 24, top −2 × 3 =
    // −6, and left −3 × 1/2 = −1.5 comes out as −1.
    EXPECT_EQ(s.layer->getSourceRect(), (Rect { -1, -6, 5, 24 }));
    EXPECT_FLOAT_EQ(s.layer->getScreenScale(), 1.0f);
    s.layer->setValue(A::SX, 3);
    s.layer->applyValues();
    // The screen scale follows SX once applyValues has run.
    EXPECT_FLOAT_EQ(s.layer->getScreenScale(), 3.0f);
}

// The pixel scale: one image pixel at the integer centre of the source rectangle, under the draw
// matrix that also carries the image's display ratio, in single precision.
TEST(ImageLayerBase, ScreenScaleUsesTheDrawMatrixAtTheIntegerCentre)
{
    Matrix4 perspective;
    perspective.setIdentity();
    perspective(0, 3) = 0.1f; // W grows with x
    struct Case {
        const char* name;
        int width, height;
        std::vector<int32_t> ratio; // x numerator, denominator, y numerator, denominator
        double sx;
        const Matrix4* transform;
        float expected;
    };
    // A half-size ratio gives 0.5, and SX 3 on top of it gives 1.5; SX 0 leaves the matrix without
    // an inverse, and the scale falls back to 1.
    const Case cases[] = {
        { "no image", 0, 0, {}, 1, nullptr, 1.0f },
        { "plain image", 10, 8, {}, 1, nullptr, 1.0f },
        { "half-size display ratio", 10, 8, { 1, 2, 1, 2 }, 1, nullptr, 0.5f },
        { "display ratio and a scale of 3", 10, 8, { 1, 2, 1, 2 }, 3, nullptr, 1.5f },
        // Centre (2, 2), not (2.5, 2): one step down from there is 1 / 1.2 long.
        { "perspective", 5, 4, {}, 1, &perspective, 1.0f / 1.2f },
        { "no inverse", 5, 4, {}, 0, nullptr, 1.0f },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Scene s;
        if (k.width > 0) {
            auto image = makeRgb(k.width, k.height);
            if (!k.ratio.empty()) {
                auto attributes = std::make_unique<ruvo::image::ImageAttributes>();
                attributes->values = { 0, 0, 0, 0, k.ratio[0], k.ratio[1], k.ratio[2], k.ratio[3] };
                image->setAttributes(std::move(attributes));
            }
            s.layer->show(image);
        }
        s.layer->setValue(A::SX, k.sx);
        s.layer->applyValues();
        // The matrix set here takes effect only after applyDeferredChanges; at x 2 the divisor is
        // 1 + 0.1 × 2 = 1.2, so rows 2 and 3 land 1/1.2 apart.
        if (k.transform) {
            s.layer->setTransform(*k.transform);
            s.layer->applyDeferredChanges();
        }
        EXPECT_FLOAT_EQ(s.layer->getScreenScale(), k.expected);
    }
}

TEST(ImageLayerBase, ResourceValuesAreSavedByName)
{
    // Cleared before and after, so this test neither sees nor leaves cached images.
    clearImageResourceCache();
    VyrReader before, after;
    readScenarioWith(before, { "bg", "hit", "other" });
    // The second scenario orders the names differently: bg moves from 0 to 2 and hit from 1 to 0.
    readScenarioWith(after, { "hit", "new", "bg" });
    test::TestImageLayerType beforeType(&before, nullptr), afterType(&after, nullptr);

    auto layer = beforeType.make();
    layer->setValue(A::HitImage, 1);
    layer->setValue(A::Image, 0);
    layer->setValue(A::X, 12.25);
    layer->setValue(A::Opacity, 0.5);
    layer->setValue(A::SKY, -4);
    layer->applyValues();
    ruvo::io::ByteArrayOutputStream out;
    // 72 attributes are saved; the two resource ids are written as names, each taking four bytes
    // plus its characters, and the other 70 take eight bytes each: 560 + 6 + 7 = 573.
    layer->saveValues(out, 72);
    EXPECT_EQ(out.length(), 70 * 8 + 4 + 2 + 4 + 3u); // "bg" and "hit"
    std::vector<uint8_t> bytes(out.data(), out.data() + out.length());

    auto loaded = afterType.make();
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    // Loading maps each name back to its index in the new scenario; the values stay pending until
    // applyValues.
    loaded->loadValues(in, 72);
    EXPECT_EQ(loaded->getValue(A::HitImage), 0); // pending, renumbered
    loaded->applyValues();
    EXPECT_EQ(loaded->getHitImageId(), 0);
    EXPECT_EQ(loaded->getImageId(), 2);
    // X 12.25 floors to 12 and opacity 0.5 rounds to 128, as after a direct set.
    EXPECT_EQ(loaded->getX(), 12);
    EXPECT_EQ(loaded->getOpacity(), 128);
    EXPECT_EQ(loaded->getValue(A::SKY), -4);

    // A name the scenario does not have, and short data, throw.
    VyrReader without;
    readScenarioWith(without, { "bg" });
    test::TestImageLayerType withoutType(&without, nullptr);
    ruvo::io::MemoryInputStream unknown(bytes.data(), bytes.data() + bytes.size());
    // "hit" is missing from this scenario, so the load throws; data cut short by one byte throws
    // as well.
    EXPECT_THROW(withoutType.make()->loadValues(unknown, 72), ruvo::io::IOFormatException);
    ruvo::io::MemoryInputStream shortData(bytes.data(), bytes.data() + bytes.size() - 1);
    EXPECT_THROW(afterType.make()->loadValues(shortData, 72), ruvo::io::IOFormatException);
    clearImageResourceCache();
}
