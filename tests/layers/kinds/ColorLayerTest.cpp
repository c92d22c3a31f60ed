/*
 * Checks the colour layer, which fills its rectangle with one colour, and its command executor.
 * Attribute tests set values that stay pending until apply(), then read back the rectangle,
 * opacity, opaque flag and stored values; paintedAt paints one layer over grey to check the fill.
 * The record test saves every attribute and reads it back through ColorLayerType. The command
 * fixture runs 0x190 and 0x191 against a LayerManager with a 64 x 48 global graph layer at -3.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "layers/LayerManager.h"
#include "layers/kinds/ColorLayer.h"
#include "raster3d/Canvas.h"
#include "tests/layers/LayerCommandRunner.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/ui/ScreenFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace tyr;
using Op = tyr::test::CommandAssembler;
namespace A = tyr::LayerAttr;

namespace {

// Null if the type creates another kind of layer.
std::shared_ptr<ColorLayer> newLayer() { return std::dynamic_pointer_cast<ColorLayer>(ColorLayerType().create()); }

// Paints the layer alone over a grey picture.
uint32_t paintedAt(ColorLayer& layer, int32_t width, int32_t height, int32_t x, int32_t y)
{
    // A fresh grey image each call; the origin is moved to the layer's position so paintContent,
    // drawing in layer coordinates, lands in place, then put back so the pixel read uses image
    // coordinates.
    std::shared_ptr<ruvo::image::Image> image = ruvo::image::createImageBRGB(width, height);
    ruvo::image::setRect(image.get(), 0, 0, width, height, 0xFF808080);
    ruvo::screen2d::Canvas canvas(image);
    image->setOrigin(layer.getX(), layer.getY());
    layer.paintContent(canvas);
    image->setOrigin(0, 0);
    return ruvo::image::getPixel(image.get(), x, y) & 0xFFFFFF;
}

TEST(ColorLayerTest, RectangleIsScaledAboutTheScaleOrigin)
{
    auto layer = newLayer();
    // Scaling about the origin: x = 10 - 10 * 2 = -10 and width 100 * 2 = 200; y = 7 - 7 * 0.5 =
    // 3.5, kept as 4, and height 50 * 0.5 = 25.
    layer->set(A::SX, 2);
    layer->set(A::SOX, 10);
    layer->set(ColorLayer::Width, 100);
    layer->set(ColorLayer::Height, 50);
    layer->set(A::SY, 0.5);
    layer->set(A::SOY, 7);
    layer->apply();
    EXPECT_EQ(layer->getRect(), (ruvo::imagecompo::Rect { -10, 4, 200, 25 }));
    // get() still returns the scale as set and the unscaled width.
    EXPECT_EQ(layer->get(A::SX), 2.0);
    EXPECT_EQ(layer->get(ColorLayer::Width), 100.0);

    // Scales that carry the origin past the 32-bit range saturate the position.
    layer->set(A::SX, -1e12);
    layer->set(A::SOX, 1);
    layer->set(A::SY, 1e12);
    layer->set(A::SOY, 3);
    layer->apply();
    EXPECT_EQ(layer->getRect(), (ruvo::imagecompo::Rect { INT32_MAX, INT32_MAX, 0, 0 }));
}

TEST(ColorLayerTest, AttributesReadBackAsApplied)
{
    auto layer = newLayer();
    // Defaults of a fresh layer, plus 0 for id 29, which has no attribute.
    EXPECT_EQ(layer->get(A::Image), -1);
    EXPECT_EQ(layer->get(A::HitImage), -1);
    EXPECT_EQ(layer->get(A::Opacity), 1.0);
    EXPECT_EQ(layer->get(A::MouseEnabled), 0.0);
    EXPECT_EQ(layer->get(A::MouseTransparent), 1.0);
    EXPECT_EQ(layer->get(29), 0.0);
    layer->set(A::Opacity, 0.5);
    layer->set(A::Angle, 30);
    EXPECT_EQ(layer->get(A::Angle), 30) << "pending";
    layer->set(ColorLayer::Width, -1);
    layer->set(A::X, 3.7);
    layer->set(A::Visible, 1);
    layer->apply();
    EXPECT_EQ(layer->getOpacity(), 128) << "0.5 * 255 + 0.5";
    EXPECT_EQ(layer->get(A::Angle), 0) << "accepted and dropped";
    EXPECT_EQ(layer->get(ColorLayer::Width), 4294967295.0) << "held unsigned";
    EXPECT_EQ(layer->getRect().width, 0) << "a meaningless size draws nothing";
    // X 3.7 truncates to 3.
    EXPECT_EQ(layer->getX(), 3);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->getAttributeDescriptor(ColorLayer::Blue)->name, std::string("BLUE"));
    EXPECT_EQ(layer->getAttributeDescriptor(A::Opacity)->scale, 255);
    EXPECT_EQ(layer->getAttributeDescriptor(29), nullptr);
}

TEST(ColorLayerTest, FillColourAndOpaqueRule)
{
    // painted is checked only for blend 0; the blend-20 rows check the opaque flag alone.
    struct Case {
        double blend, opacity, red, green, blue;
        bool opaque;
        uint32_t painted; // at (1, 1) over grey 0x808080
    } cases[] = {
        { 0, 1, -1, 0, 16, true, 0xFF0010 },       // RED -1 paints as 255
        { 0, 0.5, 255, 255, 255, false, 0xBFBFBF }, // half over grey
        { 0, 0, 255, 0, 0, false, 0x808080 },       // opacity 0 draws nothing
        { 20, 1, 255, 255, 255, true, 0xFFFFFF },
        { 20, 1, 255, 254, 255, false, 0 },
    };
    // In these rows the layer is opaque at blend 0 only with opacity 1, and at blend 20 only when
    // the colour is pure white.
    for (const Case& c : cases) {
        auto layer = newLayer();
        layer->set(ColorLayer::Width, 4);
        layer->set(ColorLayer::Height, 4);
        layer->set(A::BlendMode, c.blend);
        layer->set(A::Opacity, c.opacity);
        layer->set(ColorLayer::Red, c.red);
        layer->set(ColorLayer::Green, c.green);
        layer->set(ColorLayer::Blue, c.blue);
        layer->apply();
        EXPECT_EQ(layer->isOpaque(), c.opaque) << "blend " << c.blend << " green " << c.green;
        if (c.blend == 0) {
            uint32_t painted = paintedAt(*layer, 8, 8, 1, 1);
            if (c.opacity == 0.5) {
                // Half the way from 0x80 to 0xFF is about 0xBF, and rounding may land one off, so
                // the low byte is checked within 1.
                EXPECT_NEAR(int(painted & 0xFF), 0xBF, 1);
            } else {
                EXPECT_EQ(painted, c.painted);
            }
            // (5, 5) is outside the 4 x 4 rectangle at the origin and keeps the grey.
            EXPECT_EQ(paintedAt(*layer, 8, 8, 5, 5), 0x808080u) << "outside the rectangle";
        }
    }
}

TEST(ColorLayerTest, RecordRoundTripsAndRejectsForeignOrShortRecords)
{
    auto layer = newLayer();
    for (int id = 0; id < ColorLayer::AttributeCount; ++id)
        layer->set(id, id == A::Opacity ? 0.2 : id == A::Visible ? 1 : id * 3);
    layer->apply();
    std::vector<double> before;
    for (int id = 0; id < ColorLayer::AttributeCount; ++id)
        before.push_back(layer->get(id));
    ruvo::io::ByteArrayOutputStream out;
    layer->save(out);
    std::vector<uint8_t> record(out.data(), out.data() + out.length());
    // 8 header bytes and 29 values of 8 bytes: 240 bytes.
    ASSERT_EQ(record.size(), 8u + 29 * 8);
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "ClrL");

    ColorLayerType type;
    ruvo::io::MemoryInputStream in(record.data(), record.data() + record.size());
    auto loaded = std::dynamic_pointer_cast<ColorLayer>(type.createFromStream(in));
    ASSERT_TRUE(loaded);
    for (int id = 0; id < ColorLayer::AttributeCount; ++id)
        EXPECT_EQ(loaded->get(id), before[size_t(id)]) << "id " << id;

    std::vector<uint8_t> foreign = record;
    // A changed first tag byte or a changed byte 4 gives null; 3 bytes, inside the tag, and a
    // record with only ten values throw.
    foreign[0] = 'X';
    ruvo::io::MemoryInputStream foreignIn(foreign.data(), foreign.data() + foreign.size());
    EXPECT_EQ(type.createFromStream(foreignIn), nullptr);
    std::vector<uint8_t> version = record;
    version[4] = 1;
    ruvo::io::MemoryInputStream versionIn(version.data(), version.data() + version.size());
    EXPECT_EQ(type.createFromStream(versionIn), nullptr);
    for (size_t size : { size_t(3), size_t(8 + 10 * 8) }) {
        ruvo::io::MemoryInputStream cut(record.data(), record.data() + size);
        EXPECT_THROW(type.createFromStream(cut), ruvo::io::IOFormatException) << size;
    }
}

class ColorLayerCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ruvo::test::FakeClock::install(); }

    ColorLayerCommandsTest()
    {
        // A 64 x 48 global layer at -3; the manager keeps it after the creating reference is
        // released.
        graph = new ruvo::test::ColorComponent("graph", 0);
        graph->setRectXYWH(0, 0, 64, 48);
        manager->addGlobalLayer(-3, std::make_shared<ManagedGlobalLayer>(graph));
        graph->release();
        manager->addLayerType(std::make_shared<ColorLayerType>());
    }

    std::shared_ptr<ColorLayer> layer(int32_t id) { return std::dynamic_pointer_cast<ColorLayer>(manager->findLayer(id)); }

    std::shared_ptr<LayerManager> manager = std::make_shared<LayerManager>();
    ColorLayerCmdExecutor executor { manager };
    ruvo::test::ColorComponent* graph { nullptr };
    tyr::test::LayerCommandRunner runner;
};

TEST_F(ColorLayerCommandsTest, CreateTakesTheParentsSizeAndTheColourOperand)
{
    // Operand 0 is the id and operand 2 the colour, so 0x7F102030 fills as 0xFF102030. Layer 6
    // names parent 1234, no global layer, so it stays unattached at the default 100 x 100, and tag
    // 43 sets Green after the colour operand, so 99 wins. The command with no id creates nothing.
    runner.c.command(0x190, { Op::intValue(0, 5), Op::intValue(2, int32_t(0x7F102030)) })
        .command(0x190, { Op::intValue(0, 6), Op::intValue(1, 1234), Op::intValue(2, 0x102030), Op::doubleValue(43, 99) })
        .command(0x190, { Op::intValue(1, -3) });
    runner.run({ &executor });
    auto under = layer(5);
    ASSERT_TRUE(under);
    EXPECT_EQ(under->getParent(), graph);
    EXPECT_EQ(under->getRect(), (ruvo::imagecompo::Rect { 0, 0, 64, 48 }));
    EXPECT_EQ(under->getFillColor(), 0xFF102030u) << "the top byte is ignored";
    EXPECT_EQ(under->getZOrder(), -5);
    EXPECT_TRUE(under->isVisible());
    auto orphan = layer(6);
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->getParent(), nullptr);
    EXPECT_EQ(orphan->getRect(), (ruvo::imagecompo::Rect { 0, 0, 100, 100 }));
    EXPECT_EQ(orphan->get(ColorLayer::Green), 99) << "a later attribute operand wins";
    EXPECT_EQ(manager->countLocalLayers(), 2u) << "no layer without an id";
}

TEST_F(ColorLayerCommandsTest, ModifyChangesOnlyColourLayersAndReattachesOnRequest)
{
    // A second global layer at -1 to reattach to.
    auto other = new ruvo::test::ColorComponent("other", 0);
    manager->addGlobalLayer(-1, std::make_shared<ManagedGlobalLayer>(other));
    other->release();
    // The first modify sets X 12 and red; the modify of unknown id 7 creates nothing; the last
    // reattaches to -1, and tag 44 sets blue to 9 over the red colour, giving 0xFFFF0009.
    runner.c.command(0x190, { Op::intValue(0, 1) })
        .command(0x191, { Op::intValue(0, 1), Op::doubleValue(16 + A::X, 12), Op::intValue(2, 0xFF0000) })
        .command(0x191, { Op::intValue(0, 7), Op::doubleValue(16 + A::X, 12) })
        .command(0x191, { Op::intValue(0, 1), Op::intValue(1, -1), Op::doubleValue(44, 9) });
    runner.run({ &executor });
    auto changed = layer(1);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->getX(), 12);
    EXPECT_EQ(changed->getFillColor(), 0xFFFF0009u);
    EXPECT_EQ(changed->getParent(), other);
    EXPECT_FALSE(manager->findLayer(7));
}

TEST_F(ColorLayerCommandsTest, CreateOverAnExistingLayerReplacesItButNeverAGlobalOne)
{
    // The second create for id 2 replaces the first, and the create with id -3 leaves the global
    // graph layer alone; graph ends with one child, the replacement.
    runner.c.command(0x190, { Op::intValue(0, 2), Op::intValue(2, 0x0000FF) })
        .command(0x190, { Op::intValue(0, 2), Op::intValue(2, 0x00FF00) })
        .command(0x190, { Op::intValue(0, -3) });
    runner.run({ &executor });
    ASSERT_TRUE(layer(2));
    EXPECT_EQ(layer(2)->getFillColor(), 0xFF00FF00u);
    EXPECT_EQ(manager->findLayerComponent(-3), graph);
    EXPECT_EQ(graph->getChildren().size(), 1u);
}

}
