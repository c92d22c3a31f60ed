/*
 * Tests TextAreaLayer through its layer type and the layer manager. Layers are made by type name
 * or directly; then their canvas, their attribute ids and their saved records are checked. One
 * test covers the text-window selector, which keeps its current window only while the manager
 * still holds it. The fixture owns the glyph source, glyph cache and an image map of ids 1 and 2.
 * It passes them to the type as services, so the backgrounds can resolve image ids. It also adds a
 * global screen layer at -1.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "image/DrawingPrimitives.h"
#include "image/GlyphCache.h"
#include "image/ImageBARGB.h"
#include "image/ImageFactories.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "message/CharAtr.h"
#include "message/TextArea.h"
#include "message/TextAreaLayer.h"
#include "message/TextAreaLayerSelector.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/image/TestGlyphSource.h"
#include "tests/support/message/ImageMapResources.h"
#include "ui/Component.h"
#include "ui/ComponentHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

using namespace tyr;
using namespace tyr::textarealayer;
using ruvo::imagecompo::Component;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::Rect;

namespace {

std::vector<uint8_t> bytesOf(const std::function<void(ruvo::io::OutputStream&)>& write)
{
    ruvo::io::ByteArrayOutputStream out;
    write(out);
    // Copies the bytes the writer produced into a vector, so records can be compared or edited
    // byte by byte.
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

class TextAreaLayerTest : public ::testing::Test {
protected:
    // The fake clock is installed once for the whole suite, before any fixture is constructed.
    static void SetUpTestSuite() { ruvo::test::FakeClock::install(); }

    TextAreaLayerTest()
    {
        // Images 1 and 2 are solid red and green 8 × 8. The pixel checks below tell which
        // background image was drawn by these two colours.
        images[1] = solidImage(8, 8, 0xFFFF0000);
        images[2] = solidImage(8, 8, 0xFF00FF00);
        TextAreaServices s;
        s.glyphSource = &glyphs;
        s.glyphCache = &cache;
        s.resources = tyr::test::imageMapResources(images);
        type = std::make_shared<TextAreaLayerType>(nullptr, nullptr, s);
        manager.addLayerType(type);
        // The -1 global layer wraps the plain screen component. The selector test adds a text
        // window at -2 beside it.
        manager.addGlobalLayer(-1, std::make_shared<ManagedGlobalLayer>(screen.get()));
    }

    static std::shared_ptr<ruvo::image::Image> solidImage(int w, int h, uint32_t color)
    {
        std::shared_ptr<ruvo::image::Image> image(ruvo::image::createImageBARGB(w, h, true));
        ruvo::image::setRect(image.get(), 0, 0, w, h, color);
        return image;
    }

    ruvo::image::test::TestGlyphSource glyphs;
    ruvo::image::GlyphCache cache;
    std::map<int32_t, std::shared_ptr<ruvo::image::Image>> images;
    ComponentPtr<Component> screen = makeComponent<Component>();
    LayerManager manager;
    std::shared_ptr<TextAreaLayerType> type;
};

}

TEST_F(TextAreaLayerTest, TheTypeMakesLayersWhoseCanvasIsTheirImage)
{
    // Creating by type name goes through the type registered in the fixture.
    auto made = manager.createLayer("TextAreaLayer");
    ASSERT_TRUE(made);
    EXPECT_STREQ(made->getTypeName(), "TextAreaLayer");
    auto layer = std::dynamic_pointer_cast<TextAreaLayer>(made);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->getComponent(), static_cast<Component*>(layer.get()));
    layer->setTextArea(10, 20, 100, 50);
    layer->addText(u"あい");
    layer->showAll();
    EXPECT_EQ(layer->getSourceImage(), layer->canvas());
    EXPECT_EQ(layer->getSourceRect(), (Rect { 10, 20, 100, 50 }));
    EXPECT_EQ(layer->getImage(), layer->canvas()); // the component shows it unfiltered

    // Layer attributes pass through the pending set; the text survives their apply.
    layer->setValue(LayerAttr::X, 30);
    // Before `applyValues` the value is read back from the pending set. After it, the same value
    // holds, and the text is not lost.
    EXPECT_EQ(layer->getValue(LayerAttr::X), 30.0);
    layer->applyValues();
    EXPECT_EQ(layer->getValue(LayerAttr::X), 30.0);
    EXPECT_EQ(layer->getText(), u"あい");
}

TEST_F(TextAreaLayerTest, ExposedBackgroundParametersComeBeforeLayerAttributes)
{
    auto layer = type->createTextAreaLayer();
    layer->setTextArea(0, 0, 40, 40);
    // With the background exposed from LayerAttr::X, that id and the following ones read the
    // background's attributes. The layer's own X is hidden, while ids outside the range, such as
    // Z, keep their common names.
    layer->setSingleBackground(0, true, LayerAttr::X, 1); // overlaps the common ids on purpose
    layer->applyValues();
    EXPECT_EQ(layer->getValue(LayerAttr::X), 1.0); // BG_OPACITY
    EXPECT_STREQ(layer->getAttributeDescriptor(LayerAttr::X + 1)->name, "BG_SINGLE_IMAGE");
    EXPECT_STREQ(layer->getAttributeDescriptor(LayerAttr::Z)->name, "Z");
    EXPECT_EQ(ruvo::image::getPixel(layer->canvas().get(), 1, 1), 0xFFFF0000u);
    // The background's image changes at once, but the canvas shows green only after `applyValues`
    // redraws it.
    layer->setValue(LayerAttr::X + 1, 2);
    auto& background = static_cast<TextAreaLayerBackground::BackgroundSingle&>(*layer->backgrounds().map[0]);
    EXPECT_EQ(background.image, images[2]); // at once, before the layer applies
    EXPECT_EQ(layer->getValue(LayerAttr::X + 1), 2.0);
    layer->applyValues();
    EXPECT_EQ(ruvo::image::getPixel(layer->canvas().get(), 1, 1), 0xFF00FF00u);
}

TEST_F(TextAreaLayerTest, RecordRoundTrip)
{
    auto layer = type->createTextAreaLayer();
    layer->setTextArea(5, 6, 70, 80);
    layer->setSingleBackground(3, true, 100, 2);
    layer->setVertical(true);
    layer->setValue(LayerAttr::Opacity, 0.5);
    layer->applyValues();
    std::vector<uint8_t> record = bytesOf([&](ruvo::io::OutputStream& out) { layer->save(out); });

    ruvo::io::MemoryInputStream in(record.data(), record.data() + record.size());
    auto copy = std::dynamic_pointer_cast<TextAreaLayer>(type->createFromStream(in));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->textRect(), (Rect { 5, 6, 70, 80 }));
    EXPECT_TRUE(copy->isVertical());
    EXPECT_EQ(copy->getValue(101), 2.0);
    // Opacity 0.5 is saved as 128 of 255 steps. Comparing with the original layer's value, not
    // with 0.5, keeps the check to what the record can hold.
    EXPECT_EQ(copy->getValue(LayerAttr::Opacity), layer->getValue(LayerAttr::Opacity)); // 128 / 255
    EXPECT_EQ(bytesOf([&](ruvo::io::OutputStream& out) { copy->save(out); }), record);

    // Dropping the last byte of the record is enough to make the load throw.
    std::vector<uint8_t> cut(record.begin(), record.end() - 1);
    ruvo::io::MemoryInputStream shortIn(cut.data(), cut.data() + cut.size());
    EXPECT_THROW(type->createFromStream(shortIn), ruvo::io::IOFormatException);

    // Saved text area sizes are held within the layout's range when they are read; a canvas that
    // is still too large is refused before it is made: 65536 x 65536 pixels (16 GB) is held at
    // 16384 x 16384 (1 GB), over the limit, while a row of 2^30 pixels loads as a row of 16384.
    const std::vector<uint8_t> saved { 5, 0, 0, 0, 6, 0, 0, 0, 70, 0, 0, 0, 80, 0, 0, 0 };
    // The text rectangle is found by its four little-endian int32 values. Width and height are
    // then at offsets 8 and 12 from that point.
    auto at = std::search(record.begin(), record.end(), saved.begin(), saved.end());
    ASSERT_NE(at, record.end());
    auto withSize = [&](int32_t width, int32_t height) {
        std::vector<uint8_t> huge = record;
        const int32_t size[2] = { width, height };
        for (size_t i = 0; i < 2; ++i)
            for (size_t b = 0; b < 4; ++b)
                huge[size_t(at - record.begin()) + 8 + 4 * i + b] = uint8_t(uint32_t(size[i]) >> (8 * b));
        return huge;
    };
    std::vector<uint8_t> square = withSize(65536, 65536);
    ruvo::io::MemoryInputStream squareIn(square.data(), square.data() + square.size());
    EXPECT_THROW(type->createFromStream(squareIn), ruvo::io::IOFormatException);
    std::vector<uint8_t> row = withSize(1 << 30, 1);
    ruvo::io::MemoryInputStream rowIn(row.data(), row.data() + row.size());
    // The 2^30 width is held at MaxLength, so a one-pixel row of that length is small enough to
    // load.
    auto held = std::dynamic_pointer_cast<TextAreaLayer>(type->createFromStream(rowIn));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->textRect(), (Rect { 5, 6, TextArea::MaxLength, 1 }));
}

TEST_F(TextAreaLayerTest, SelectorFollowsTheLayers)
{
    auto global = type->createTextAreaLayer();
    ASSERT_TRUE(manager.addGlobalLayer(-2, global));
    auto other = type->createTextAreaLayer();
    ASSERT_TRUE(manager.addLayer(7, other));
    ComponentPtr<Component> plain = makeComponent<Component>();
    ASSERT_TRUE(manager.addLayer(8, std::make_shared<ManagedGlobalLayer>(plain.get())));
    // After this reset the manager's reference to layer 7 is the only one left, so erasing it from
    // the manager removes it.
    other.reset();

    TextAreaLayerSelector selector(manager);
    // Before `reset` the id is already the global window -2, but it is not yet selected.
    EXPECT_EQ(selector.getCurrentId(), std::make_pair(-2, false));
    ASSERT_TRUE(selector.reset());
    EXPECT_EQ(selector.getCurrent(), global);
    auto save = [&] { return bytesOf([&](ruvo::io::OutputStream& out) { selector.save(out); }); };
    // A selected window saves as a 1 byte followed by its id as little-endian int32. Here that is
    // -2, written as 0xFE, 0xFF, 0xFF, 0xFF.
    EXPECT_EQ(save(), (std::vector<uint8_t> { 1, 0xFE, 0xFF, 0xFF, 0xFF }));

    // Layer 8 exists but is not a text window. The selector then has no current window and saves
    // the single byte 0.
    selector.select(8); // not a message window
    EXPECT_FALSE(selector.getCurrent());
    EXPECT_EQ(save(), std::vector<uint8_t> { 0 });

    selector.select(7);
    EXPECT_EQ(selector.getCurrentId(), std::make_pair(7, true));
    manager.eraseLayer(7);
    // Erasing the selected layer sends the selector back to the global id. It is left unselected,
    // as before `reset`.
    EXPECT_EQ(selector.getCurrentId(), std::make_pair(-2, false));
    EXPECT_FALSE(selector.getCurrent());

    struct Case {
        std::vector<uint8_t> bytes;
        std::shared_ptr<TextAreaLayer> expected;
    };
    for (const Case& c : { Case { { 1, 0xFE, 0xFF, 0xFF, 0xFF }, global }, Case { { 0 }, nullptr },
             Case { { 1, 8, 0, 0, 0 }, nullptr }, Case { { 1, 9, 0, 0, 0 }, nullptr } }) {
        ruvo::io::MemoryInputStream in(c.bytes.data(), c.bytes.data() + c.bytes.size());
        EXPECT_TRUE(selector.load(in));
        EXPECT_EQ(selector.getCurrent(), c.expected);
    }
    // An empty stream, or an id cut short after the 1 byte, is a format error.
    for (std::vector<uint8_t> bad : { std::vector<uint8_t> {}, std::vector<uint8_t> { 1, 2, 0 } }) {
        ruvo::io::MemoryInputStream in(bad.data(), bad.data() + bad.size());
        EXPECT_THROW(selector.load(in), ruvo::io::IOFormatException);
    }
}
