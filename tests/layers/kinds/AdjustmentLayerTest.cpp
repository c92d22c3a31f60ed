/*
 * Checks the adjustment layer, which recolours the pixels already under its rectangle rather than
 * drawing a picture of its own, and its command executor. Free tests create layers through
 * AdjustmentLayerType, set attributes that stay pending until apply(), paint over a small picture
 * and compare pixels with values worked from the integer formulas. The record test saves every
 * attribute and reads it back through the type, and checks rejected records. The command fixture
 * gives a LayerManager two global layers, graph at -3 and screen at -1, and runs 0x1e0 and 0x1e1
 * to check where layers are created, sized and attached.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "image/BlendNoise.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "layers/LayerManager.h"
#include "layers/kinds/AdjustmentLayer.h"
#include "layers/kinds/ColorLayer.h"
#include "raster3d/Canvas.h"
#include "tests/layers/LayerCommandRunner.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/ui/ScreenFakes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tyr;
using Op = tyr::test::CommandAssembler;
namespace A = tyr::LayerAttr;
using L = tyr::AdjustmentLayer;

namespace {

std::shared_ptr<AdjustmentLayer> newAdjustmentLayer()
{
    // Null if the type creates anything other than an AdjustmentLayer.
    return std::dynamic_pointer_cast<AdjustmentLayer>(AdjustmentLayerType().create());
}

constexpr uint32_t kSample = 0xC86432; // r 200, g 100, b 50

// A 4 x 4 picture: every pixel kSample except (0, 0), pure red.
std::shared_ptr<ruvo::image::Image> picture()
{
    // Filled with kSample, then (0, 0) set to red, so one pixel outside a rectangle placed at (1,
    // 1) has a known, different colour.
    std::shared_ptr<ruvo::image::Image> image = ruvo::image::createImageBRGB(4, 4);
    ruvo::image::setRect(image.get(), 0, 0, 4, 4, kSample);
    ruvo::image::setPixel(image.get(), 0, 0, 0xFF0000);
    return image;
}

// Paints the layer, placed at (1, 1) with a 3 x 3 rectangle, over the picture.
std::shared_ptr<ruvo::image::Image> paintOverPicture(AdjustmentLayer& layer)
{
    std::shared_ptr<ruvo::image::Image> image = picture();
    ruvo::screen2d::Canvas canvas(image);
    // paintContent draws in the layer's own coordinates; moving the image origin to the layer's
    // position lines them up with the picture, and putting it back makes later pixel reads use
    // picture coordinates.
    image->setOrigin(layer.getX(), layer.getY());
    layer.paintContent(canvas);
    image->setOrigin(0, 0);
    return image;
}

std::shared_ptr<AdjustmentLayer> layerWith(std::initializer_list<std::pair<int, double>> values)
{
    // Position and size are set first, so an entry in values can override them; apply() runs once
    // after all of them.
    auto layer = newAdjustmentLayer();
    layer->set(A::X, 1);
    layer->set(A::Y, 1);
    layer->set(L::Width, 3);
    layer->set(L::Height, 3);
    for (auto [id, value] : values)
        layer->set(id, value);
    layer->apply();
    return layer;
}

uint32_t rgbAt(const ruvo::image::Image& image, int32_t x, int32_t y) { return ruvo::image::getPixelRGB(&image, x, y); }

TEST(AdjustmentLayerTest, ModeIsClampedAndAttributesReadBack)
{
    struct Case {
        double given;
        int32_t stored;
    } cases[] = { { 9, 4 }, { -2, 0 }, { 3.7, 3 }, { 4, 4 }, { 0.2, 0 } };
    // Mode is truncated toward zero and clamped to 0..4: 9 -> 4, -2 -> 0, 3.7 -> 3, 0.2 -> 0.
    for (const Case& c : cases) {
        auto layer = newAdjustmentLayer();
        layer->set(L::Mode, c.given);
        // Before apply(), get() returns the raw given value, not the clamped one.
        EXPECT_EQ(layer->get(L::Mode), c.given) << "pending";
        layer->apply();
        EXPECT_EQ(layer->getMode(), c.stored) << c.given;
        EXPECT_EQ(layer->get(L::Mode), c.stored) << c.given;
    }

    auto layer = newAdjustmentLayer();
    EXPECT_EQ(layer->get(L::ColorA), 255);
    EXPECT_EQ(layer->get(L::NoiseA), 7);
    EXPECT_EQ(layer->get(A::Image), -1);
    // Id 39 has no attribute: it reads 0 and has no descriptor.
    EXPECT_EQ(layer->get(39), 0);
    EXPECT_FALSE(layer->isOpaque());
    layer->set(L::Hue, -12.5);
    layer->set(L::Width, -1);
    layer->set(A::Opacity, 0.01);
    layer->apply();
    EXPECT_EQ(layer->get(L::Hue), -13) << "rounded down";
    EXPECT_EQ(layer->get(L::Width), 4294967295.0) << "held unsigned";
    // Opacity 0.01 becomes 0.01 * 255 + 0.5 = 3.05, kept as 3.
    EXPECT_EQ(layer->getOpacity(), 3);
    EXPECT_EQ(layer->getAttributeDescriptor(L::NoiseA)->name, std::string("NOISE_A"));
    EXPECT_TRUE(layer->getAttributeDescriptor(L::Mode)->integer);
    EXPECT_FALSE(layer->getAttributeDescriptor(L::Hue)->integer);
    EXPECT_EQ(layer->getAttributeDescriptor(39), nullptr);
}

// Expected pixels from the operations' integer formulas (HSL hue in 1536 steps, saturation and
// lightness in 256ths; grey (B + 4G + 2R) / 7 scaled by c * 256 / 255).
TEST(AdjustmentLayerTest, EachModeRecoloursOnlyItsRectangleInPlace)
{
    // atSample is the expected colour at (2, 2), inside the 3 x 3 rectangle from (1, 1) that
    // layerWith sets up.
    struct Case {
        const char* what;
        std::initializer_list<std::pair<int, double>> values;
        uint32_t atSample; // kSample at (2, 2)
    } cases[] = {
        { "none", { { L::Mode, 0 } }, kSample },
        // l = (200 + 50) / 2 = 125 < 128: q = 125 + 125, p = 0; hue 0 is all red.
        { "colourise red", { { L::Mode, 1 }, { L::Saturation, 256 } }, 0xFA0000 },
        // saturation 0: every channel the lightness.
        { "colourise grey", { { L::Mode, 1 }, { L::Hue, 700 } }, 0x7D7D7D },
        // Saturation scale 256 and lightness 0 with no hue shift copy the pixel.
        { "hsl identity", { { L::Mode, 2 }, { L::Saturation, 256 } }, kSample },
        // Lightness -256 moves every pixel to black.
        { "hsl black", { { L::Mode, 2 }, { L::Saturation, 256 }, { L::Lightness, -256 } }, 0 },
        // grey = (50 + 400 + 400) / 7 = 121; R 255 -> 121, G 128 -> 121 * 128 >> 8 = 60, B 0 -> 0.
        { "monochrome", { { L::Mode, 4 }, { L::ColorR, 255 }, { L::ColorG, 128 }, { L::ColorB, -4 } }, 0x793C00 },
        { "opacity 0", { { L::Mode, 4 }, { A::Opacity, 0 } }, kSample },
        { "opacity 0.01 is full strength", { { L::Mode, 4 }, { A::Opacity, 0.01 }, { L::ColorR, 255 } }, 0x790000 },
    };
    // Every row also checks (0, 0) and (0, 3), outside the rectangle from (1, 1) to (3, 3), so a
    // mode that spilled past its rectangle would show there. Opacity 0 keeps the sample, while
    // opacity 0.01, stored as 3, still gives the full monochrome red of grey 121, 0x79.
    for (const Case& c : cases) {
        auto layer = layerWith(c.values);
        auto image = paintOverPicture(*layer);
        EXPECT_EQ(rgbAt(*image, 2, 2), c.atSample) << c.what;
        EXPECT_EQ(rgbAt(*image, 0, 0), 0xFF0000u) << c.what << ": outside the rectangle";
        EXPECT_EQ(rgbAt(*image, 0, 3), kSample) << c.what << ": outside the rectangle";
    }

    // Pure red shifted by a third of a turn: l = 127, full saturation -> (0, 254, 0).
    auto shift = newAdjustmentLayer();
    // X and Y keep their defaults, so this 1 x 1 rectangle covers only the red pixel at (0, 0);
    // hue 512 of 1536 steps is the third of a turn.
    shift->set(L::Width, 1);
    shift->set(L::Height, 1);
    shift->set(L::Mode, 2);
    shift->set(L::Hue, 512);
    shift->set(L::Saturation, 256);
    shift->apply();
    EXPECT_EQ(rgbAt(*paintOverPicture(*shift), 0, 0), 0x00FE00u);
}

TEST(AdjustmentLayerTest, NoiseModeBlendsNoiseWithTheLayersColourAndSelectors)
{
    // ColorR 300 is beyond a byte and clamps to 0xFF.
    auto layer = layerWith({ { L::Mode, 3 }, { L::ColorR, 300 }, { L::ColorG, 7 }, { L::ColorB, 9 }, { L::Phase, 42 },
        { L::NoiseR, 6 }, { L::NoiseG, 1 }, { L::NoiseB, 0 }, { A::BlendMode, 1 } });
    auto painted = paintOverPicture(*layer);

    // The same noise drawn directly: colour bytes clamped, level n selects n * 8, NOISE_A 7 picks the
    // colour's alpha byte (255).
    std::shared_ptr<ruvo::image::Image> expected = picture();
    // The arguments mirror the layer: rectangle (1, 1, 3, 3), colour 0xFFFF0709 with alpha 255,
    // red clamped to 0xFF, green 7 and blue 9, and the levels 6, 1, 0 and 7 times 8, giving 48, 8,
    // 0 and 56.
    ruvo::image::blendNoise(expected.get(), 1, 1, 3, 3, 0xFFFF0709, 48, 8, 0, 56, 42, 1);
    // All 16 pixels must match, so the ones outside the rectangle are checked as unchanged too.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(rgbAt(*painted, x, y), rgbAt(*expected, x, y)) << x << "," << y;
    EXPECT_NE(rgbAt(*painted, 2, 2), kSample) << "the noise is visible";

    // An alpha selector that picks a zero colour byte draws nothing.
    auto silent = layerWith({ { L::Mode, 3 }, { L::ColorA, 0 } });
    EXPECT_EQ(rgbAt(*paintOverPicture(*silent), 2, 2), kSample);
}

TEST(AdjustmentLayerTest, RecordRoundTripsAndRejectsForeignOrShortRecords)
{
    auto layer = newAdjustmentLayer();
    // Every attribute gets the distinct value id * 3, except opacity, visibility and mode, which
    // get in-range values; the comparison uses what get() returns after apply().
    for (int id = 0; id < L::AttributeCount; ++id)
        layer->set(id, id == A::Opacity ? 0.2 : id == A::Visible ? 1 : id == L::Mode ? 2 : id * 3);
    layer->apply();
    std::vector<double> before;
    for (int id = 0; id < L::AttributeCount; ++id)
        before.push_back(layer->get(id));
    ruvo::io::ByteArrayOutputStream out;
    layer->save(out);
    std::vector<uint8_t> record(out.data(), out.data() + out.length());
    // 8 header bytes, then 39 values of 8 bytes each: 8 + 312 = 320 bytes.
    ASSERT_EQ(record.size(), 8u + 39 * 8);
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "AdjL");

    AdjustmentLayerType type;
    ruvo::io::MemoryInputStream in(record.data(), record.data() + record.size());
    auto loaded = std::dynamic_pointer_cast<AdjustmentLayer>(type.createFromStream(in));
    ASSERT_TRUE(loaded);
    for (int id = 0; id < L::AttributeCount; ++id)
        EXPECT_EQ(loaded->get(id), before[size_t(id)]) << "id " << id;

    std::vector<uint8_t> foreign = record;
    // The colour layer's tag replaces AdjL.
    std::copy_n("ClrL", 4, foreign.begin());
    ruvo::io::MemoryInputStream foreignIn(foreign.data(), foreign.data() + foreign.size());
    EXPECT_EQ(type.createFromStream(foreignIn), nullptr) << "a foreign tag gives no layer, no exception";
    std::vector<uint8_t> version = record;
    // A changed byte 4, right after the tag, is also refused with null.
    version[4] = 1;
    ruvo::io::MemoryInputStream versionIn(version.data(), version.data() + version.size());
    EXPECT_EQ(type.createFromStream(versionIn), nullptr);
    // 6 bytes break off inside the header, and 8 + 38 * 8 is one value short of the full record;
    // both throw.
    for (size_t size : { size_t(6), size_t(8 + 38 * 8) }) {
        ruvo::io::MemoryInputStream cut(record.data(), record.data() + size);
        EXPECT_THROW(type.createFromStream(cut), ruvo::io::IOFormatException) << size;
    }
}

class AdjustmentLayerCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ruvo::test::FakeClock::install(); }

    AdjustmentLayerCommandsTest()
    {
        // Graph is a 640 x 480 global layer at -3 and screen an 800 x 600 one at -1; each creating
        // reference is dropped once the manager holds the layer.
        graph = new ruvo::test::ColorComponent("graph", 0);
        graph->setRectXYWH(0, 0, 640, 480);
        manager->addGlobalLayer(-3, std::make_shared<ManagedGlobalLayer>(graph));
        graph->release();
        screen = new ruvo::test::ColorComponent("screen", 0);
        screen->setRectXYWH(0, 0, 800, 600);
        manager->addGlobalLayer(-1, std::make_shared<ManagedGlobalLayer>(screen));
        screen->release();
        manager->addLayerType(std::make_shared<AdjustmentLayerType>());
        // The colour type is registered so the colour executor can make the non-adjustment layer
        // used in the modify test.
        manager->addLayerType(std::make_shared<ColorLayerType>());
    }

    std::shared_ptr<AdjustmentLayer> layer(int32_t id)
    {
        // Null when the id is unknown or names a layer of another type.
        return std::dynamic_pointer_cast<AdjustmentLayer>(manager->findLayer(id));
    }

    std::shared_ptr<LayerManager> manager = std::make_shared<LayerManager>();
    AdjustmentLayerCmdExecutor executor { manager };
    ColorLayerCmdExecutor colors { manager };
    ruvo::test::ColorComponent* graph { nullptr };
    ruvo::test::ColorComponent* screen { nullptr };
    tyr::test::LayerCommandRunner runner;
};

TEST_F(AdjustmentLayerCommandsTest, CreateTakesTheParentsSizeAndDefaults)
{
    // Operand 0 is the layer id, and attributes travel as tag 16 + attribute id. Layer 5 has no
    // operand 1, so it goes under graph and takes its full 640 x 480. Layer 6 names parent 1234,
    // which matches no global layer, so it stays unattached with width 7 and the default height
    // 100. The third command has no id and creates nothing.
    runner.c.command(0x1e0, { Op::intValue(0, 5), Op::doubleValue(16 + L::Mode, 2), Op::doubleValue(16 + L::Hue, 100) })
        .command(0x1e0, { Op::intValue(0, 6), Op::intValue(1, 1234), Op::doubleValue(16 + L::Width, 7) })
        .command(0x1e0, { Op::intValue(1, -3) });
    runner.run({ &executor });
    auto under = layer(5);
    ASSERT_TRUE(under);
    EXPECT_EQ(under->getParent(), graph);
    EXPECT_EQ(under->getRect(), (ruvo::imagecompo::Rect { 0, 0, 640, 480 }));
    EXPECT_EQ(under->getZOrder(), -5);
    EXPECT_TRUE(under->isVisible());
    EXPECT_EQ(under->getMode(), L::ModeHsl);
    EXPECT_EQ(under->get(L::Hue), 100);
    EXPECT_EQ(under->get(L::ColorA), 255) << "the initial value stays";
    auto orphan = layer(6);
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->getParent(), nullptr);
    EXPECT_EQ(orphan->getRect(), (ruvo::imagecompo::Rect { 0, 0, 7, 100 }));
    EXPECT_EQ(manager->countLocalLayers(), 2u) << "no layer without an id";
}

TEST_F(AdjustmentLayerCommandsTest, ModifyAlwaysReattachesUnderTheGraphAreaWithoutAParent)
{
    // Layer 1 starts under screen through operand 1 of -1, and layer 2 is a colour layer made by
    // the colour executor, also under screen.
    runner.c.command(0x1e0, { Op::intValue(0, 1), Op::intValue(1, -1) })
        .command(0x190, { Op::intValue(0, 2), Op::intValue(1, -1) })
        // Under the screen area until here; a modify without tag 1 moves it to the graph area.
        .command(0x1e1, { Op::intValue(0, 1), Op::doubleValue(16 + L::Mode, 4) })
        .command(0x1e0, { Op::intValue(0, 3) })
        .command(0x1e1, { Op::intValue(0, 3), Op::intValue(1, -1) })
        // Not an adjustment layer: nothing happens, not even a re-attachment.
        .command(0x1e1, { Op::intValue(0, 2), Op::doubleValue(16 + A::X, 5) });
    // The colour executor runs alongside so that 0x190 makes layer 2.
    runner.run({ &executor, &colors });
    ASSERT_TRUE(layer(1) && layer(3));
    EXPECT_EQ(layer(1)->getParent(), graph);
    EXPECT_EQ(layer(1)->getMode(), L::ModeMonochrome);
    // Layer 3 was created under graph and moved to screen because its modify named -1.
    EXPECT_EQ(layer(3)->getParent(), screen);
    auto color = manager->findLayerComponent(2);
    // The adjustment modify aimed at colour layer 2 changed neither its parent nor its X.
    EXPECT_EQ(color->getParent(), screen);
    EXPECT_EQ(color->getX(), 0);
}

}
