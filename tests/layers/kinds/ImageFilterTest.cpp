/*
 * Tests the filter kinds that createFilter builds by type name. It checks their parameter tables
 * and defaults, when each counts as identity, and how they grow output frames and map output
 * rectangles back to input rectangles. It also checks the pixels each kind draws, including the
 * edge cases of huge radii, odd periods and empty sources. The Kinds table drives the factory
 * check and the empty-source check, and the make helpers create a filter by name and then set
 * parameters by raw index in list order. Pixel checks build sources with solidImage and read
 * results with pixelAt in frame coordinates, so a target whose origin was set is read at shifted
 * or negative x. The mask and image-blend tests load images through a LayerTestScenario reader
 * after clearing the image resource cache.
 */
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageBARGB.h"
#include "image/ImageFactories.h"
#include "image/ImageLimits.h"
#include "layers/LayerAttributes.h"
#include "layers/kinds/FilterSequence.h"
#include "layers/kinds/ImageFilters.h"
#include "scenario/ImageResource.h"
#include "tests/layers/kinds/LayerTestScenario.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace tyr::imagefilter;
using tyr::test::LayerTestScenario;
using tyr::test::pixelAt;
using tyr::test::solidImage;
using Rect = ruvo::imagecompo::Rect;

namespace {

// One expected parameter: its descriptor name, its value right after creation, and the integer and
// resource flags its descriptor must carry.
struct ParameterRow {
    const char* name;
    int32_t defaultValue;
    bool integer;
    int32_t resource;
};

// The row's position in parameters is the parameter index the filter must use for it.
struct KindTable {
    const char* typeName;
    std::vector<ParameterRow> parameters;
};

// Parameter order matters beyond this table: later tests set parameters by bare index (0, 1, 3)
// and rely on this order, e.g. index 3 is COLOVL_OPACITY.
const std::vector<KindTable> Kinds {
    { "BOX_BLUR_FILTER", { { "BBLUR_WIDTH", 0, false, 0 }, { "BBLUR_HEIGHT", 0, false, 0 }, { "BBLUR_SCALE", 100, false, 0 } } },
    { "HOR_WAVE_FILTER", { { "HWAVE_AMP", 0, false, 0 }, { "HWAVE_PERIOD", 100, false, 0 }, { "HWAVE_PHASE", 0, false, 0 } } },
    { "VER_WAVE_FILTER", { { "VWAVE_AMP", 0, false, 0 }, { "VWAVE_PERIOD", 100, false, 0 }, { "VWAVE_PHASE", 0, false, 0 } } },
    { "MASK_FILTER",
        { { "MASK_IMAGE", -1, true, 1 }, { "MASK_VALUE", 0, false, 0 }, { "MASK_X", 0, false, 0 }, { "MASK_Y", 0, false, 0 },
            { "MASK_COMP_MID", 128, false, 0 }, { "MASK_COMP_WIDTH", 128, false, 0 } } },
    { "COLOR_OVERLAY_FILTER",
        { { "COLOVL_RED", 0, false, 0 }, { "COLOVL_GREEN", 0, false, 0 }, { "COLOVL_BLUE", 0, false, 0 },
            { "COLOVL_OPACITY", 0, false, 0 } } },
    { "IMAGE_BLEND_FILTER", { { "IMGBLEND_IMAGE", -1, true, 1 }, { "IMGBLEND_RATE", 0, false, 0 } } },
    { "NOISE_OVERLAY_FILTER",
        { { "NOISE_PHASE", 0, false, 0 }, { "NOISE_B", 0, true, 0 }, { "NOISE_G", 0, true, 0 }, { "NOISE_R", 0, true, 0 },
            { "NOISE_A", 7, true, 0 }, { "NOISE_COLOR_B", 0, false, 0 }, { "NOISE_COLOR_G", 0, false, 0 },
            { "NOISE_COLOR_R", 0, false, 0 }, { "NOISE_COLOR_A", 255, false, 0 }, { "NOISE_BLEND", 0, true, 0 } } },
};

// Always passes a null reader, so resource parameters cannot load an image here. A null result
// only records a non-fatal failure naming the type and is still returned.
std::shared_ptr<Filter> make(const char* typeName)
{
    std::shared_ptr<Filter> filter = createFilter(typeName, nullptr);
    EXPECT_NE(filter, nullptr) << typeName;
    return filter;
}

// Pairs are (index, value) applied in order, so a later pair for the same index wins. The change
// flag that setParameter returns is ignored.
std::shared_ptr<Filter> make(const char* typeName, std::vector<std::pair<int32_t, int32_t>> parameters)
{
    std::shared_ptr<Filter> filter = make(typeName);
    for (auto [index, value] : parameters)
        filter->setParameter(index, value);
    return filter;
}

}

TEST(ImageFilter, FactoryCreatesEveryKindWithItsParameterTable)
{
    for (const KindTable& kind : Kinds) {
        SCOPED_TRACE(kind.typeName);
        std::shared_ptr<Filter> filter = make(kind.typeName);
        ASSERT_NE(filter, nullptr);
        EXPECT_STREQ(filter->getTypeName(), kind.typeName);
        // ASSERT so the per-index loop below never reads past the table when the counts differ.
        ASSERT_EQ(filter->getParameterCount(), static_cast<int32_t>(kind.parameters.size()));
        for (size_t i = 0; i < kind.parameters.size(); ++i) {
            const ParameterRow& row = kind.parameters[i];
            const tyr::LayerAttributeDescriptor* d = filter->getParameterDescriptor(static_cast<int32_t>(i));
            ASSERT_NE(d, nullptr);
            EXPECT_STREQ(d->name, row.name);
            EXPECT_EQ(d->integer, row.integer) << row.name;
            EXPECT_EQ(d->resource, row.resource) << row.name;
            // Every parameter of every kind is expected to use scale 1.
            EXPECT_EQ(d->scale, 1) << row.name;
            EXPECT_EQ(filter->getParameter(static_cast<int32_t>(i)), row.defaultValue) << row.name;
        }
        int32_t count = filter->getParameterCount();
        // count is the first index past the end; all three values are out of range and must give
        // no descriptor, read as 0 and refuse any write.
        for (int32_t outside : { -1, count, 1000 }) {
            EXPECT_EQ(filter->getParameterDescriptor(outside), nullptr);
            EXPECT_EQ(filter->getParameter(outside), 0);
            EXPECT_FALSE(filter->setParameter(outside, 5));
        }
        // setParameter reports a change, not success: writing back the current value returns
        // false, and a new value returns true only the first time.
        EXPECT_FALSE(filter->setParameter(0, filter->getParameter(0)));
        EXPECT_TRUE(filter->setParameter(count - 1, 77));
        EXPECT_EQ(filter->getParameter(count - 1), 77);
        EXPECT_FALSE(filter->setParameter(count - 1, 77));
    }
    // Lookup is exact: a different name, the empty string, lower case and a trailing space all
    // give null.
    for (const char* unknown : { "BLUR", "", "box_blur_filter", "BOX_BLUR_FILTER " })
        EXPECT_EQ(createFilter(unknown, nullptr), nullptr) << unknown;
}

TEST(ImageFilter, IdentityRules)
{
    struct Case {
        const char* kind;
        std::vector<std::pair<int32_t, int32_t>> parameters;
        bool identity;
    };
    // Worked cases: for the mask at Value 255, CompMid 128 with CompWidth 126 (128 + 126 = 254) is
    // identity but 127 is not. A wave's period alone never breaks identity, but any amplitude,
    // even -1, does. Colour overlay is identity at opacity 0 whatever its colour. For noise, the
    // level A selects which colour byte must be zero: A 4 goes with ColorB, A 7 with ColorA, and
    // at A 3 a zero ColorA is not enough.
    const Case cases[] {
        { "BOX_BLUR_FILTER", {}, true },
        { "BOX_BLUR_FILTER", { { BoxBlurFilter::Scale, 50 } }, false },
        { "BOX_BLUR_FILTER", { { BoxBlurFilter::Width, 1 } }, false },
        { "HOR_WAVE_FILTER", { { HorizontalWaveFilter::Period, 3 } }, true },
        { "HOR_WAVE_FILTER", { { HorizontalWaveFilter::Amplitude, -1 } }, false },
        { "VER_WAVE_FILTER", { { VerticalWaveFilter::Amplitude, 2 } }, false },
        { "MASK_FILTER", {}, false }, // copies at table[0] = 0: fully transparent
        { "MASK_FILTER", { { MaskFilter::Value, 255 } }, false }, // 128 + 128 > 254
        { "MASK_FILTER", { { MaskFilter::Value, 255 }, { MaskFilter::CompWidth, 126 } }, true },
        { "MASK_FILTER", { { MaskFilter::Value, 255 }, { MaskFilter::CompWidth, 127 } }, false },
        { "COLOR_OVERLAY_FILTER", { { ColorOverlayFilter::Red, 255 } }, true },
        { "COLOR_OVERLAY_FILTER", { { ColorOverlayFilter::Opacity, 1 } }, false },
        { "IMAGE_BLEND_FILTER", {}, true },
        { "IMAGE_BLEND_FILTER", { { ImageBlendFilter::Rate, 128 } }, false },
        { "NOISE_OVERLAY_FILTER", {}, false }, // NOISE_A 7 picks colour byte A = 255
        { "NOISE_OVERLAY_FILTER", { { NoiseOverlayFilter::ColorA, 0 } }, true },
        { "NOISE_OVERLAY_FILTER", { { NoiseOverlayFilter::A, 4 }, { NoiseOverlayFilter::ColorB, 0 } }, true },
        { "NOISE_OVERLAY_FILTER", { { NoiseOverlayFilter::A, 4 }, { NoiseOverlayFilter::ColorB, 9 } }, false },
        { "NOISE_OVERLAY_FILTER", { { NoiseOverlayFilter::A, 3 }, { NoiseOverlayFilter::ColorA, 0 } }, false },
    };
    for (const Case& c : cases) {
        std::shared_ptr<Filter> filter = make(c.kind, c.parameters);
        // &c - cases is the index of the failing case, for the message.
        EXPECT_EQ(filter->isIdentity(), c.identity) << c.kind << " case " << (&c - cases);
    }
}

TEST(ImageFilter, OutputFramesAndInputRectangles)
{
    // The last four fields are expected to pass through to every output frame unchanged.
    const ImageFrame frame { 0, 0, 100, 50, 2, 3, 4, 5 };
    struct Case {
        const char* kind;
        std::vector<std::pair<int32_t, int32_t>> parameters;
        ImageFrame output;
        Rect input; // needed for the output rectangle (10, 10, 20, 20)
    };
    // Growing kinds widen the frame by twice the parameter on its axis and shift the origin by it:
    // amplitude 5 gives width 100 + 10 = 110 at origin x 5, and blur 3 x 2 gives 106 x 54 at (3,
    // 2). Input rectangles grow the same way around the output rectangle: for the blur, x 10 - 3 =
    // 7 and width 20 + 6 = 26. The other kinds keep both as they are.
    const Case cases[] {
        { "HOR_WAVE_FILTER", { { 0, 5 } }, { 5, 0, 110, 50, 2, 3, 4, 5 }, { 5, 10, 30, 20 } },
        { "VER_WAVE_FILTER", { { 0, 5 } }, { 0, 5, 100, 60, 2, 3, 4, 5 }, { 10, 5, 20, 30 } },
        { "BOX_BLUR_FILTER", { { 0, 3 }, { 1, 2 } }, { 3, 2, 106, 54, 2, 3, 4, 5 }, { 7, 8, 26, 24 } },
        { "MASK_FILTER", {}, frame, { 10, 10, 20, 20 } },
        { "COLOR_OVERLAY_FILTER", { { 3, 100 } }, frame, { 10, 10, 20, 20 } },
        { "NOISE_OVERLAY_FILTER", {}, frame, { 10, 10, 20, 20 } },
        { "IMAGE_BLEND_FILTER", { { 1, 100 } }, frame, { 10, 10, 20, 20 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::shared_ptr<Filter> filter = make(c.kind, c.parameters);
        EXPECT_EQ(filter->getOutputBounds(frame), c.output);
        EXPECT_EQ(filter->getInputBounds({ 10, 10, 20, 20 }, frame), c.input);
    }
    // Blur and waves turn empty frames and rectangles into zeros.
    for (const char* kind : { "HOR_WAVE_FILTER", "VER_WAVE_FILTER", "BOX_BLUR_FILTER" }) {
        std::shared_ptr<Filter> filter = make(kind, { { 0, 5 } });
        // A zero width makes the whole frame default-constructed, not just zero-sized; origin and
        // extras are dropped too.
        EXPECT_EQ(filter->getOutputBounds({ 7, 7, 0, 10, 2, 2, 2, 2 }), ImageFrame {}) << kind;
        // A negative height counts as empty and gives an all-zero rectangle.
        EXPECT_EQ(filter->getInputBounds({ 3, 3, 10, -1 }, frame), Rect {}) << kind;
    }
}

// Radii and amplitudes from scripts and saves span the whole int32 range: the output frame is the
// exact one while it fits the largest image, and past it stays past it (or empty, for shrinking
// values) instead of wrapping around into a small frame.
TEST(ImageFilter, FarRadiiAndAmplitudesNeverWrapIntoSmallFrames)
{
    const ImageFrame frame { 0, 0, 100, 50, 1, 1, 1, 1 };
    struct Axis {
        const char* kind;
        int32_t parameter;
        bool horizontal;
    };
    const Axis axes[] { { "BOX_BLUR_FILTER", BoxBlurFilter::Width, true }, { "BOX_BLUR_FILTER", BoxBlurFilter::Height, false },
        { "HOR_WAVE_FILTER", HorizontalWaveFilter::Amplitude, true },
        { "VER_WAVE_FILTER", VerticalWaveFilter::Amplitude, false } };
    // Values straddle sign, small sizes, the largest image edge and overflow of 100 + 2 * v in 32
    // bits.
    const int32_t values[] { INT_MIN, -100000000, -70000, -60, -3, 3, 32718, 32743, 40000, 1000000, 100000000,
        1 << 30, INT_MAX };
    for (const Axis& axis : axes) {
        for (int32_t v : values) {
            SCOPED_TRACE(std::string(axis.kind) + " " + std::to_string(axis.parameter) + " = " + std::to_string(v));
            std::shared_ptr<Filter> filter = make(axis.kind, { { axis.parameter, v } });
            const ImageFrame out = filter->getOutputBounds(frame);
            // Worked in 64 bits so the reference cannot overflow: v = INT_MIN gives 100 - 2^32,
            // far below zero, so the filter must report a size of 0 or less, while INT_MAX must
            // stay above MaxImageEdge rather than wrap.
            const int64_t exact = int64_t { axis.horizontal ? frame.width : frame.height } + 2 * int64_t { v };
            const int32_t size = axis.horizontal ? out.width : out.height;
            if (exact <= 0)
                EXPECT_LE(size, 0);
            else if (exact <= ruvo::image::MaxImageEdge)
                EXPECT_EQ(size, exact);
            else
                EXPECT_GT(size, ruvo::image::MaxImageEdge);
            // Only the parameter's own axis may change; the other edge stays the source's.
            EXPECT_EQ(axis.horizontal ? out.height : out.width, axis.horizontal ? frame.height : frame.width);
        }
    }
}

TEST(ImageFilter, BoxBlurDivisorIsTheScaledWindowAndAtLeastOne)
{
    // Built directly rather than through make, so divisor() is reachable without a cast.
    auto blur = std::make_shared<BoxBlurFilter>();
    EXPECT_EQ(blur->divisor(), 1);
    blur->setParameter(BoxBlurFilter::Scale, 50); // 1 x 1 window: 50 / 100 = 0 becomes 1
    EXPECT_EQ(blur->divisor(), 1);
    EXPECT_FALSE(blur->isIdentity());
    // Window edges are 2 * radius + 1, so width 2 and height 1 give a 5 x 3 window.
    blur->setParameter(BoxBlurFilter::Width, 2);
    blur->setParameter(BoxBlurFilter::Height, 1);
    EXPECT_EQ(blur->divisor(), 7); // 3 * 5 * 50 / 100
    // A negative scale makes the product negative; the divisor is still held at 1.
    blur->setParameter(BoxBlurFilter::Scale, -10);
    EXPECT_EQ(blur->divisor(), 1);

    // A 1 x 1 window at scale 50 divides by 1: the picture comes through unchanged.
    blur->setParameter(BoxBlurFilter::Width, 0);
    blur->setParameter(BoxBlurFilter::Height, 0);
    auto source = solidImage(3, 2, 0xFF204060);
    auto out = ruvo::image::createImageBARGB(3, 2, true);
    blur->apply(out.get(), source.get());
    EXPECT_EQ(pixelAt(*out, 2, 1), 0xFF204060u);
}

// Windows past 32 bits at the default scale and beyond: the divisor is the whole scaled window. A
// 2400 x 2400 blur of a small picture spreads it so thin that nothing is left of it.
TEST(ImageFilter, BoxBlurDivisorOfWideWindowsIsExact)
{
    // The largest window edge: the INT_MAX case below expects radii to act as if capped at
    // MaxImageEdge on each axis.
    const int64_t widest = 2 * int64_t { ruvo::image::MaxImageEdge } + 1;
    const struct {
        int32_t width, height, scale;
        int64_t divisor;
    } cases[] = {
        { 2400, 2400, 100, 23049601 },
        { 2400, 2400, 200, 46099202 },
        { 2400, 0, INT_MAX, int64_t { 4801 } * INT_MAX / 100 },
        { INT_MAX, INT_MAX, INT_MAX, static_cast<int64_t>(static_cast<__int128>(widest) * widest * INT_MAX / 100) },
        { INT_MIN, 0, 100, 1 }, // a negative window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.scale);
        auto blur = make("BOX_BLUR_FILTER", { { BoxBlurFilter::Width, c.width }, { BoxBlurFilter::Height, c.height },
                                                { BoxBlurFilter::Scale, c.scale } });
        EXPECT_EQ(std::static_pointer_cast<BoxBlurFilter>(blur)->divisor(), c.divisor);
    }

    // Default scale 100, so the divisor is 23049601. The 16 x 16 white source sums to at most 256
    // * 255 = 65280 per channel, below the divisor, so every channel rounds to 0.
    auto blur = make("BOX_BLUR_FILTER", { { BoxBlurFilter::Width, 2400 }, { BoxBlurFilter::Height, 2400 } });
    auto source = solidImage(16, 16, 0xFFFFFFFF);
    // The part of the grown output over the source itself.
    auto out = ruvo::image::createImageBARGB(16, 16, false);
    // Grey prefill shows that apply overwrites the target instead of leaving its old pixels.
    ruvo::image::setRect(out.get(), 0, 0, 16, 16, 0xFF808080);
    blur->apply(out.get(), source.get());
    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 8, 8 }, std::pair { 15, 15 } })
        EXPECT_EQ(pixelAt(*out, x, y), 0u) << x << "," << y;
}

TEST(ImageFilter, BoxBlurSpreadsTheSourceOverItsGrownFrame)
{
    // Width radius 1 and height 0 give a 3 x 1 window, so the 2-pixel source spreads over 4 output
    // pixels.
    auto blur = make("BOX_BLUR_FILTER", { { 0, 1 }, { 1, 0 } });
    auto source = solidImage(2, 1, 0xFF000000 | 0x0000FF);
    ImageFrame out = blur->getOutputBounds(frameOf(source.get()));
    auto target = ruvo::image::createImageBARGB(out.width, out.height, true);
    // The output frame puts the source's left edge one pixel in, so pixelAt reads x from -1 to 2.
    target->setOrigin(out.originX, out.originY);
    blur->apply(target.get(), source.get());
    // A 3-pixel window over 2 opaque pixels: alpha 255 * {1, 2, 2, 1} / 3.
    EXPECT_EQ(pixelAt(*target, -1, 0), 0x550000FFu);
    EXPECT_EQ(pixelAt(*target, 0, 0), 0xAA0000FFu);
    EXPECT_EQ(pixelAt(*target, 1, 0), 0xAA0000FFu);
    EXPECT_EQ(pixelAt(*target, 2, 0), 0x550000FFu);
}

TEST(ImageFilter, WavePeriodsBelowTwoActAsOnePixel)
{
    auto source = solidImage(6, 5, 0xFF336699);
    auto reference = ruvo::image::createImageBARGB(10, 5, true);
    reference->setOrigin(2, 0);
    // Parameters by index: amplitude 2, period 1, phase 30. The target is 6 + 2 * 2 = 10 wide with
    // origin x 2 to hold the grown frame.
    make("HOR_WAVE_FILTER", { { 0, 2 }, { 1, 1 }, { 2, 30 } })->apply(reference.get(), source.get());
    // Period 0 and a negative period must give exactly the period-1 picture, pixel for pixel.
    for (int32_t period : { 0, -7 }) {
        auto target = ruvo::image::createImageBARGB(10, 5, true);
        target->setOrigin(2, 0);
        make("HOR_WAVE_FILTER", { { 0, 2 }, { 1, period }, { 2, 30 } })->apply(target.get(), source.get());
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = -2; x < 8; ++x)
                ASSERT_EQ(pixelAt(*target, x, y), pixelAt(*reference, x, y)) << period << " at " << x << "," << y;
    }
}

TEST(ImageFilter, MaskRampTables)
{
    uint8_t table[256];
    // Null reader: only the ramp parameters matter to buildCompTable.
    MaskFilter mask(nullptr);
    mask.buildCompTable(table);
    // Defaults CompMid 128 and CompWidth 128 map every entry to itself.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], i) << "defaults give the identity at " << i;

    mask.setParameter(MaskFilter::CompMid, 100);
    mask.setParameter(MaskFilter::CompWidth, 0);
    mask.buildCompTable(table);
    // Width 0 is a hard step: entries up to and including 100 give 0, all above give 255.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], i <= 100 ? 0 : 255) << i;

    // Width 1 ends the ramp where width 0 does, but starts it one entry lower.
    mask.setParameter(MaskFilter::CompWidth, 1);
    mask.buildCompTable(table);
    // Unlike width 0, entry 100 now reaches 255.
    EXPECT_EQ(table[99], 0);
    EXPECT_EQ(table[100], 255);
}

TEST(ImageFilter, MaskWithoutImageCopiesAtTheRampValue)
{
    auto source = solidImage(2, 2, 0xFF102030);
    // Prefilled with a non-zero pixel so the check shows the filter overwrote it.
    auto out = solidImage(2, 2, 0x12345678);
    make("MASK_FILTER")->apply(out.get(), source.get());
    EXPECT_EQ(pixelAt(*out, 1, 1) >> 24, 0u) << "MASK_VALUE 0: transparent";

    make("MASK_FILTER", { { MaskFilter::Value, 300 } })->apply(out.get(), source.get());
    EXPECT_EQ(pixelAt(*out, 1, 1), 0xFF102030u) << "clamped to 255, table[255] = 255";
}

TEST(ImageFilter, MaskImageScalesAlphaThroughTheRamp)
{
    LayerTestScenario scenario;
    tyr::clearImageResourceCache();
    // Built with the scenario's reader so the Image parameter can load LayerTestScenario::Mask.
    auto filter = std::make_shared<MaskFilter>(&scenario.reader);
    EXPECT_TRUE(filter->setParameter(MaskFilter::Image, LayerTestScenario::Mask));
    ASSERT_NE(filter->maskImage(), nullptr);
    auto source = solidImage(8, 6, 0xFF808080);
    auto out = ruvo::image::createImageBARGB(8, 6, true);
    filter->apply(out.get(), source.get());
    // Mask value 0 at the top-left corner gives alpha 0 through the default ramp.
    EXPECT_EQ(pixelAt(*out, 0, 0) >> 24, 0u);
    EXPECT_EQ(pixelAt(*out, 4, 2) >> 24, 128u); // mask 128 through the identity ramp

    filter->setParameter(MaskFilter::CompMid, 100);
    filter->setParameter(MaskFilter::CompWidth, 0);
    // Step ramp at 100 together with the mask shifted right by one pixel.
    filter->setParameter(MaskFilter::X, 1); // mask moved one pixel right
    filter->apply(out.get(), source.get());
    EXPECT_EQ(pixelAt(*out, 4, 2) >> 24, 0u) << "mask 96 at or below the step";
    EXPECT_EQ(pixelAt(*out, 5, 2) >> 24, 255u) << "mask 128 above it";

    // -1 clears the mask image.
    filter->setParameter(MaskFilter::Image, -1);
    EXPECT_EQ(filter->maskImage(), nullptr);
    filter->setParameter(MaskFilter::Image, 99); // no such resource: no image
    EXPECT_EQ(filter->maskImage(), nullptr);
}

TEST(ImageFilter, ColorOverlayKeepsAlpha)
{
    auto source = solidImage(2, 1, 0x80FF0000);
    auto out = ruvo::image::createImageBARGB(2, 1, true);
    // By index: red 0, green 0, blue 300, opacity 128.
    make("COLOR_OVERLAY_FILTER", { { 0, 0 }, { 1, 0 }, { 2, 300 }, { 3, 128 } })->apply(out.get(), source.get());
    // Each colour byte d + floor((s - d) * 128 / 256): red 255 -> 127, blue 0 -> 127 (300 clamped to 255).
    EXPECT_EQ(pixelAt(*out, 1, 0), 0x807F007Fu);
}

TEST(ImageFilter, ImageBlendByRate)
{
    LayerTestScenario scenario;
    tyr::clearImageResourceCache();
    auto source = solidImage(8, 6, 0xFF00FF00);

    // Without an image: the source at opacity 255 - rate.
    ImageBlendFilter blend(&scenario.reader);
    blend.setParameter(ImageBlendFilter::Rate, 128);
    EXPECT_FALSE(blend.isIdentity());
    auto out = ruvo::image::createImageBARGB(8, 6, true);
    blend.apply(out.get(), source.get());
    // Rate 128 leaves opacity 255 - 128 = 127 on the opaque source.
    EXPECT_EQ(pixelAt(*out, 3, 3) >> 24, 127u);

    // With the image: the output frame spans both, and the two mix.
    blend.setParameter(ImageBlendFilter::Image, LayerTestScenario::Pic);
    ASSERT_NE(blend.getReplacementImage(), nullptr);
    ImageFrame frame = blend.getOutputBounds(frameOf(solidImage(4, 4, 0, 3, 0).get()));
    // The output rectangle spans the given frame and the image: 11 wide from x -3, 6 high.
    EXPECT_EQ(frame.rect(), (Rect { -3, 0, 11, 6 }));
    blend.apply(out.get(), source.get());
    uint32_t mixed = pixelAt(*out, 0, 0);
    // Opaque source under the image keeps alpha 255 while red and green both come through.
    EXPECT_EQ(mixed >> 24, 255u);
    EXPECT_GT(mixed >> 16 & 0xFF, 100u); // red from the image
    EXPECT_GT(mixed >> 8 & 0xFF, 100u); // green from the source

    // Only the image (no source): the image at opacity rate.
    blend.apply(out.get(), nullptr);
    EXPECT_EQ(pixelAt(*out, 0, 0), 0x80FF0000u);

    // Replacement only at rate 255, and the replacement is the same cached image the resource
    // lookup returns.
    EXPECT_FALSE(blend.replacesImage());
    blend.setParameter(ImageBlendFilter::Rate, 255);
    EXPECT_TRUE(blend.replacesImage());
    EXPECT_EQ(blend.getReplacementImage(), tyr::getImageResource(&scenario.reader, LayerTestScenario::Pic));
    blend.setParameter(ImageBlendFilter::Rate, 0);
    // Rate 0 is identity even with an image set.
    EXPECT_TRUE(blend.isIdentity());
}

TEST(ImageFilter, NoiseChannelSelector)
{
    // Levels 0 to 7 map to level * 8 (4 gives 32, 7 gives 56); 8 and -1 fall outside and give 0.
    const std::pair<int32_t, int32_t> cases[] { { 0, 0 }, { 1, 8 }, { 4, 32 }, { 7, 56 }, { 8, 0 }, { -1, 0 } };
    for (auto [level, selector] : cases)
        EXPECT_EQ(noiseChannelSelector(level), selector) << level;
}

TEST(ImageFilter, NoiseOverlayPaintsOverACopyAndIsRepeatable)
{
    auto source = solidImage(4, 3, 0x80102030);
    // Red level 1 with phase 9; the two applies below must agree, so the noise depends only on the
    // parameters and pixel positions.
    auto filter = make("NOISE_OVERLAY_FILTER", { { NoiseOverlayFilter::R, 1 }, { NoiseOverlayFilter::Phase, 9 } });
    auto first = ruvo::image::createImageBARGB(4, 3, true);
    auto second = ruvo::image::createImageBARGB(4, 3, true);
    filter->apply(first.get(), source.get());
    filter->apply(second.get(), source.get());
    bool changed = false;
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(pixelAt(*first, x, y), pixelAt(*second, x, y));
            // Noise changes colour bytes only; the source alpha 0x80 survives at every pixel.
            EXPECT_EQ(pixelAt(*first, x, y) >> 24, 0x80u) << "alpha kept";
            changed |= pixelAt(*first, x, y) != 0x80102030u;
        }
    // At least one pixel must differ from the source, or the overlay drew nothing.
    EXPECT_TRUE(changed);
}

TEST(ImageFilter, EmptySourcesDrawNothing)
{
    auto out = solidImage(2, 2, 0x11223344);
    auto empty = ruvo::image::createImageBARGB(0, 0, true);
    for (const KindTable& kind : Kinds) {
        // Index 3 is past the end for the kinds with two or three parameters, and those writes are
        // refused as the factory test shows. Index 0 set to 1 makes the blur and waves grow.
        auto filter = make(kind.typeName, { { 0, 1 }, { 3, 50 } });
        // A null source and a 0 x 0 source must both leave the target untouched for every kind.
        filter->apply(out.get(), nullptr);
        filter->apply(out.get(), empty.get());
        EXPECT_EQ(pixelAt(*out, 1, 1), 0x11223344u) << kind.typeName;
    }
}
