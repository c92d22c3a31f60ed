/*
 * Tests a composite layer type, whose child layers are drawn only through one composed picture
 * that its filters (a box blur here) treat as a whole. The fixture builds a 64 x 48 opaque black
 * root component and registers it as global layer -3. It also registers the image and composite
 * layer types with a LayerManager. Composition is deferred to the global timer task manager, so it
 * happens only when pass() runs. The tests read pixels of the painted screen and check composition
 * counts across bursts of changes, oversized child layouts, input mapping under rotation, saving
 * and loading, and script commands that create and modify composites.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "layers/LayerManager.h"
#include "layers/kinds/CompositeLayer.h"
#include "layers/kinds/FilterSequence.h"
#include "layers/kinds/ImageLayer.h"
#include "layers/kinds/LayerFilters.h"
#include "raster3d/Canvas.h"
#include "scenario/ImageResource.h"
#include "tests/layers/LayerCommandRunner.h"
#include "tests/layers/kinds/LayerTestScenario.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/image/PngWriter.h"
#include "tests/support/ui/ScreenFakes.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace tyr;
using namespace tyr::test;
using Op = tyr::test::CommandAssembler;
namespace A = tyr::LayerAttr;

namespace {

using Values = std::initializer_list<std::pair<int, double>>;

// The blur's parameters start at this layer attribute id.
constexpr int kBlur = imagefilter::FilterSequence::FirstParameterIndex;

// Each test gets a fresh manager, root and scenario; members are destroyed in reverse order, so
// the LayerManager goes before the root and the scenario reader its layers use.
class CompositeLayerTest : public ::testing::Test {
protected:
    // Installed once for the whole suite, before any fixture is built.
    static void SetUpTestSuite() { ruvo::test::FakeClock::install(); }

    CompositeLayerTest()
    {
        // Drains timer tasks still queued, so that a test's first pass() processes only the work
        // that test queued.
        pass();
        // The image cache is emptied so pictures are read through this fixture's scenario reader.
        clearImageResourceCache();
        root->setVisible(true);
        // The root's 64 x 48 rectangle matches the image that screen() paints into.
        root->setRectXYWH(0, 0, 64, 48);
        registerTypes(layers);
        // Id -3 is the parent that composite() attaches every composite to.
        layers.addGlobalLayer(-3, std::make_shared<ManagedGlobalLayer>(root.get()));
    }
    ~CompositeLayerTest() override
    {
        // The layers go first; the cache is then cleared again, as in the constructor, so no image
        // outlives the test in it.
        layers.reset();
        clearImageResourceCache();
    }

    void registerTypes(LayerManager& manager)
    {
        // Both types read their images through the scenario's reader.
        manager.addLayerType(std::make_shared<ImageLayerType>(&scenario.reader, nullptr));
        manager.addLayerType(std::make_shared<CompositeLayerType>(&scenario.reader, nullptr));
    }

    static void pass() { ruvo::core::GlobalTimerTaskManager::getInstance().process(); }

    // A layer of the type with the creation defaults and the values, registered and attached.
    std::shared_ptr<ManagedLayer> add(const char* type, int32_t id, int32_t parent, Values values)
    {
        // Values are set before the defaults, then applied and committed, so the layer has its
        // final attributes before it is registered and attached.
        std::shared_ptr<ManagedLayer> layer = layers.createLayer(type);
        LayerAttributeSet set;
        for (auto [attribute, value] : values)
            set.set(attribute, value);
        set.setDefaults(-double(id));
        set.applyTo(*layer->getAnimationTarget());
        layer->getAnimationTarget()->apply();
        // A duplicate id makes addLayer fail; EXPECT_TRUE reports it but lets the helper go on.
        EXPECT_TRUE(layers.addLayer(id, layer));
        layers.attachToLayer(layer->getComponent(), parent);
        return layer;
    }
    std::shared_ptr<CompositeLayer> composite(int32_t id, Values values)
    {
        // Every composite in these tests hangs under the root's global layer -3.
        return std::dynamic_pointer_cast<CompositeLayer>(add(CompositeLayer::kTypeName, id, -3, values));
    }
    // Two 8 x 6 pictures (left half red, right half blue) side by side under the parent.
    void addPictures(int32_t parent, Values extra = {})
    {
        // The pictures occupy x 0 to 7 and 8 to 15 in the parent, so they touch with no gap: the
        // seam is at x 8.
        add("ImageLayer", 1, parent, { { A::Image, LayerTestScenario::Pic } });
        add("ImageLayer", 2, parent, { { A::Image, LayerTestScenario::Pic }, { A::X, 8 } });
        // The extra values go to both pictures, each set committed by its own apply().
        for (auto [attribute, value] : extra) {
            for (int32_t id : { 1, 2 }) {
                layers.findLayerAnimationTarget(id)->set(attribute, value);
                layers.findLayerAnimationTarget(id)->apply();
            }
        }
    }
    static void addBlur(CompositeLayer& layer, int32_t radius)
    {
        // Key 0 and order 0, with the blur's parameters numbered from kBlur; the ASSERT returns
        // only from this helper.
        ASSERT_TRUE(layer.addFilter("BOX_BLUR_FILTER", 0, 0, kBlur));
        // The blur's width and height are kBlur and kBlur + 1, both set to the radius before
        // applyValues() commits them.
        layer.setValue(kBlur, radius);
        layer.setValue(kBlur + 1, radius);
        layer.applyValues();
    }

    // The 64 x 48 screen painted over black.
    std::shared_ptr<ruvo::image::Image> screen(const std::string& name = {})
    {
        // Painted fresh on every call; the root fills it with opaque black before the layers draw.
        std::shared_ptr<ruvo::image::Image> target = ruvo::image::createImageBRGB(64, 48);
        ruvo::screen2d::Canvas canvas(target);
        root->paintTree(canvas);
        // Saved only when a name is given and savePictureIfAsked chooses to write it.
        if (!name.empty())
            ruvo::test::savePictureIfAsked(*target, name);
        return target;
    }

    LayerTestScenario scenario;
    // An opaque black component that stands in for the screen.
    ruvo::imagecompo::ComponentPtr<ruvo::test::ColorComponent> root
        = ruvo::imagecompo::makeComponent<ruvo::test::ColorComponent>("root", 0xFF000000);
    LayerManager layers;
};

// Shifts bind tighter than &, so this is (argb >> 16) & 0xFF: 0xFF00FF00 gives 0x00.
uint32_t red(uint32_t argb) { return argb >> 16 & 0xFF; }
uint32_t blue(uint32_t argb) { return argb & 0xFF; }

// Each of R, G and B within 2 of the expected colour's (drawing through an ARGB bitmap may round).
bool closeTo(uint32_t argb, uint32_t rgb)
{
    // Only blue, green and red are compared; the alpha byte is ignored. Against 0xFF0000, a red of
    // 0xFD passes and 0xFC fails.
    for (int shift : { 0, 8, 16 }) {
        int a = int(argb >> shift & 0xFF), b = int(rgb >> shift & 0xFF);
        if (a < b - 2 || a > b + 2)
            return false;
    }
    return true;
}

TEST_F(CompositeLayerTest, BlurredCompositeBlursItsChildrenAsOnePicture)
{
    // The group sits at (20, 20), so group point (x, y) is screen point (20 + x, 20 + y).
    auto group = composite(10, { { A::X, 20 }, { A::Y, 20 } });
    addBlur(*group, 1);
    addPictures(10);
    EXPECT_EQ(group->getCompositionCount(), 0u) << "composed on the next pass, not at once";
    pass();
    EXPECT_EQ(group->getCompositionCount(), 1u);

    auto picture = screen("composite-blur");
    // The children are drawn only through the composite: nothing where they would lie on their own.
    EXPECT_EQ(ruvo::image::getPixelRGB(picture.get(), 3, 3), 0u);
    // Unblurred, the pixel right of the seam (x = 8 in the group) is pure red; the group's blur mixes in
    // the blue of the other child's last columns, so the two are one picture.
    uint32_t seam = ruvo::image::getPixel(picture.get(), 20 + 8, 20 + 3);
    EXPECT_GT(red(seam), 0x40u);
    EXPECT_GT(blue(seam), 0x40u);
    // Inside the left picture's red half, away from the seam, red stays pure.
    EXPECT_TRUE(closeTo(ruvo::image::getPixel(picture.get(), 20 + 2, 20 + 3), 0xFF0000));
    // The blur reaches past the pictures' outer edges, fading into the black beneath.
    uint32_t outside = ruvo::image::getPixelRGB(picture.get(), 20 - 1, 20 + 3);
    EXPECT_GT(red(outside), 0u);
    EXPECT_LT(red(outside), 0xFFu);
    uint32_t edge = ruvo::image::getPixelRGB(picture.get(), 20, 20 + 3);
    EXPECT_LT(red(edge), 0xFFu) << "the edge itself is blurred";
}

TEST_F(CompositeLayerTest, ABurstOfChildChangesComposesOnceOnTheNextPass)
{
    // The composite has no X or Y values, so group and screen coordinates are the same here.
    auto group = composite(10, {});
    pass();
    EXPECT_EQ(group->getCompositionCount(), 0u) << "no children, nothing to compose";
    EXPECT_EQ(ruvo::image::getPixelRGB(screen().get(), 0, 0), 0u) << "an empty composite shows nothing";

    addPictures(10);
    pass();
    ASSERT_EQ(group->getCompositionCount(), 1u);
    // Each child changes twice with an apply after each change, four changes in all. Child 1 ends
    // at (30, 10) and child 2 at (38, 10).
    for (int32_t id : { 1, 2 }) {
        auto* child = layers.findLayerAnimationTarget(id);
        child->set(A::Y, 10);
        child->apply();
        child->set(A::X, child->get(A::X) + 30);
        child->apply();
    }
    // Nothing is composed until the next pass.
    EXPECT_EQ(group->getCompositionCount(), 1u);
    pass();
    EXPECT_EQ(group->getCompositionCount(), 2u) << "four moves, one composition";
    pass();
    // A pass with nothing changed composes nothing.
    EXPECT_EQ(group->getCompositionCount(), 2u);

    auto picture = screen("composite-moved");
    // (31, 11) is point (1, 1) of child 1, in its red half.
    EXPECT_TRUE(closeTo(ruvo::image::getPixel(picture.get(), 30 + 1, 10 + 1), 0xFF0000));
    // (43, 15) is point (5, 5) of child 2, which starts at x 38, in its blue half.
    EXPECT_TRUE(closeTo(ruvo::image::getPixel(picture.get(), 30 + 13, 10 + 5), 0x0000FF));
    EXPECT_EQ(ruvo::image::getPixelRGB(picture.get(), 1, 1), 0u) << "the old place is repainted";
}

// Children spread further apart than the largest image may be: the composite shows nothing, with
// one warning, and the timer pass goes on; brought together again, it shows them.
TEST_F(CompositeLayerTest, ChildrenSpreadBeyondTheLargestImageShowNothingUntilTheyFit)
{
    // Captures log messages so the warning can be counted.
    tyr::testsupport::LogCapture log;
    auto group = composite(10, {});
    addPictures(10);
    pass();
    ASSERT_NE(group->getSourceImage(), nullptr);
    auto* far = layers.findLayerAnimationTarget(2);
    // Both spreads are too wide: the source image is dropped and the screen stays black. The
    // warning counted below comes once for the two of them.
    for (double x : { 100000000.0, 140000.0 }) {
        far->set(A::X, x);
        far->apply();
        pass();
        // The second value is streamed into the message, so a failure names the spread.
        EXPECT_EQ(group->getSourceImage(), nullptr) << x;
        EXPECT_EQ(ruvo::image::getPixelRGB(screen().get(), 1, 1), 0u) << x;
    }
    EXPECT_EQ(log.count(u"composed picture"), 1u) << log.text();
    // Back at x 8, the children fit again and the next pass composes them.
    far->set(A::X, 8);
    far->apply();
    pass();
    ASSERT_NE(group->getSourceImage(), nullptr);
    EXPECT_TRUE(closeTo(ruvo::image::getPixel(screen().get(), 1, 1), 0xFF0000));
}

TEST_F(CompositeLayerTest, InputUnderARotatedCompositeReachesTheChildAtTheMappedPoint)
{
    // Input goes only to layers with mouse input on and mouse transparency off, so the group and
    // both children get these values.
    Values inputOn { { A::MouseEnabled, 1 }, { A::MouseTransparent, 0 } };
    // Turned by 30 degrees about the group's position (40, 10): an image point (x, y) lands at
    // (x cos - y sin, x sin + y cos) from there.
    auto group = composite(10, { { A::X, 40 }, { A::Y, 10 }, { A::Angle, 30 }, { A::MouseEnabled, 1 },
                                   { A::MouseTransparent, 0 } });
    addPictures(10, inputOn);
    pass();
    screen("composite-rotated");

    // Group pixel (7, 7), centre (7.5, 7.5), turns back to (10.25, 2.75): the second picture's (2, 3).
    int32_t x = 0, y = 0;
    // On a hit, x and y receive the point in the found layer's own coordinates.
    ruvo::imagecompo::InputableComponent* target = root->findInputTargetAt(40 + 7, 10 + 7, x, y, 0);
    EXPECT_EQ(target, layers.findLayerComponent(2));
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    // Group pixel (0, 4) turns back to (2.68, 3.65): the first picture's (3, 4).
    target = root->findInputTargetAt(40, 10 + 4, x, y, 0);
    EXPECT_EQ(target, layers.findLayerComponent(1));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    // Group pixel (14, 1) lies on the unturned second picture, but turns back to (13.3, -5.95).
    target = root->findInputTargetAt(40 + 14, 10 + 1, x, y, 0);
    // A negative y lies above both children, so neither receives the point.
    EXPECT_NE(target, layers.findLayerComponent(1));
    EXPECT_NE(target, layers.findLayerComponent(2));
    EXPECT_EQ(group->getParent(), root.get());
}

TEST_F(CompositeLayerTest, SavedGroupComesBackWithItsChildrenAndPicture)
{
    // Half opacity is stored as a byte: 0.5 x 255 = 127.5 reads back as 128.
    auto group = composite(10, { { A::X, 20 }, { A::Y, 20 }, { A::Opacity, 0.5 } });
    addBlur(*group, 1);
    addPictures(10);
    pass();
    auto before = screen();
    ruvo::io::ByteArrayOutputStream out;
    // The whole manager is saved, the group with its filter and both children.
    layers.save(out);
    std::vector<uint8_t> bytes(out.data(), out.data() + out.length());
    // The test's own reference is dropped too, so the reset leaves no layer alive.
    group.reset();
    layers.reset();
    // (28, 23), on the seam before the reset, is now plain black.
    EXPECT_EQ(ruvo::image::getPixelRGB(screen().get(), 28, 23), 0u);

    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(layers.load(in));
    auto loaded = std::dynamic_pointer_cast<CompositeLayer>(layers.findLayer(10));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getChildren().size(), 2u);
    EXPECT_EQ(loaded->getOpacity(), 128);
    // Loading queues the composition like any change; it runs only on this pass.
    pass();
    auto after = screen("composite-loaded");
    // The loaded screen must match the saved one pixel for pixel, blur and opacity included.
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(ruvo::image::getPixel(after.get(), x, y), ruvo::image::getPixel(before.get(), x, y)) << x << "," << y;
}

TEST_F(CompositeLayerTest, RecordRoundTripsAndMalformedRecordsThrow)
{
    // The layer is hidden (Visible 0), turned by 30 degrees and moved to x 7, so the record holds
    // values that differ from the defaults.
    auto group = composite(10, { { A::X, 7 }, { A::Angle, 30 }, { A::Visible, 0 } });
    addBlur(*group, 3);
    ruvo::io::ByteArrayOutputStream out;
    group->save(out);
    std::vector<uint8_t> record(out.data(), out.data() + out.length());
    // A record starts with a four-byte tag naming its layer kind.
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "ComL");

    // A type of its own, not registered with the manager, is enough to read a record.
    CompositeLayerType type(&scenario.reader, nullptr);
    ruvo::io::MemoryInputStream in(record.data(), record.data() + record.size());
    auto loaded = std::dynamic_pointer_cast<CompositeLayer>(type.createFromStream(in));
    ASSERT_TRUE(loaded);
    // Every attribute id below ImageLayerCount must come back unchanged.
    for (int id = 0; id < A::ImageLayerCount; ++id)
        EXPECT_EQ(loaded->getValue(id), group->getValue(id)) << "id " << id;
    EXPECT_EQ(loaded->getValue(kBlur + 1), 3);
    // Visible 0 reads back as children that are not visible.
    EXPECT_FALSE(loaded->areChildrenVisible());

    auto read = [&type](std::vector<uint8_t> bytes) {
        ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
        return type.createFromStream(stream);
    };
    std::vector<uint8_t> foreign = record;
    // The image layer's tag in place of the composite's is rejected, not read as another kind.
    std::copy_n("ImgL", 4, foreign.begin());
    EXPECT_THROW(read(foreign), ruvo::io::IOFormatException) << "unlike the adjustment layer";
    std::vector<uint8_t> version = record;
    // Byte 4, just after the tag, is changed to 1; the reader rejects it.
    version[4] = 1;
    EXPECT_THROW(read(version), ruvo::io::IOFormatException);
    // One byte short of the end is enough to throw.
    EXPECT_THROW(read(std::vector<uint8_t>(record.begin(), record.end() - 1)), ruvo::io::IOFormatException);
}

// Runs composite-layer script commands against a manager with two global layers: a graph area at
// -3 and a screen area at -1.
class CompositeLayerCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ruvo::test::FakeClock::install(); }

    CompositeLayerCommandsTest()
    {
        graph = new ruvo::test::ColorComponent("graph", 0);
        manager->addGlobalLayer(-3, std::make_shared<ManagedGlobalLayer>(graph));
        // The component is released once handed to its global layer; the fixture keeps the raw
        // pointer only for comparisons.
        graph->release();
        screenArea = new ruvo::test::ColorComponent("screen", 0);
        manager->addGlobalLayer(-1, std::make_shared<ManagedGlobalLayer>(screenArea));
        screenArea->release();
        // No reader is given, since no layer here loads an image.
        manager->addLayerType(std::make_shared<CompositeLayerType>(nullptr, nullptr));
        manager->addLayerType(std::make_shared<ImageLayerType>(nullptr, nullptr));
    }

    std::shared_ptr<CompositeLayer> layer(int32_t id)
    {
        return std::dynamic_pointer_cast<CompositeLayer>(manager->findLayer(id));
    }

    std::shared_ptr<LayerManager> manager = std::make_shared<LayerManager>();
    // The executor works on the same manager the test inspects.
    CompositeLayerCmdExecutor executor { manager };
    ruvo::test::ColorComponent* graph { nullptr };
    ruvo::test::ColorComponent* screenArea { nullptr };
    LayerCommandRunner runner;
};

TEST_F(CompositeLayerCommandsTest, CreateAndModify)
{
    auto image = manager->createLayer("ImageLayer");
    ASSERT_TRUE(manager->addLayer(4, image));
    // Tag 0 carries the layer id, tag 1 the parent id, and tags 16 and up an attribute id plus 16.
    // The commands create 5, turn image layer 4 into a composite, try global layer -1, and modify
    // 5 and 4. They then create 6 and put it under 5.
    runner.c.command(0x130, { Op::intValue(0, 5), Op::doubleValue(16 + A::X, 3) })
        .command(0x130, { Op::intValue(0, 4), Op::intValue(1, -1) })
        .command(0x130, { Op::intValue(0, -1) })
        .command(0x131, { Op::intValue(0, 5), Op::doubleValue(16 + A::Y, 9) })
        .command(0x131, { Op::intValue(0, 4), Op::doubleValue(16 + A::Y, 9), Op::intValue(1, -3) })
        .command(0x130, { Op::intValue(0, 6) })
        .command(0x131, { Op::intValue(0, 6), Op::intValue(1, 5) });
    runner.run({ &executor });

    auto created = layer(5);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->getParent(), graph);
    EXPECT_EQ(created->getX(), 3);
    EXPECT_EQ(created->getY(), 9) << "modified in place";
    // The z order was never set by a command: -5 follows the created id 5.
    EXPECT_EQ(created->getZOrder(), -5);
    EXPECT_TRUE(created->isVisible());
    auto replaced = layer(4);
    ASSERT_TRUE(replaced) << "an image layer of the id is replaced";
    EXPECT_EQ(replaced->getParent(), graph) << "re-attached by tag 1";
    EXPECT_EQ(replaced->getY(), 9);
    // The 0x130 on -1 left the global layer's screen component in place.
    EXPECT_EQ(manager->findLayerComponent(-1), screenArea) << "a global layer is never replaced";
    ASSERT_TRUE(layer(6));
    // Tag 1 set to 5 attaches the new composite to composite 5.
    EXPECT_EQ(layer(6)->getParent(), created.get()) << "a composite inside a composite";
}

}
