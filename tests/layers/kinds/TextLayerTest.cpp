/*
 * Tests the text layer kind from command to drawn pixels. The fixture loads the scenario,
 * registers the text and colour layer types, the text layer natives and both command executors,
 * then runs the assembled commands; tests then look at layers through the layer manager and at
 * each text box's rasterizer. Natives are called directly on a hand-filled execution context.
 * Record tests save a layer and read it back through a TextLayerType, changing bytes to check
 * refusals. Virtual font changes reach layers only when the message pump is processed.
 */
#include "app/settings/VirtualFontNameTable.h"
#include "core/ByteArrayOutputStream.h"
#include "core/MemoryInputStream.h"
#include "core/MessagePump.h"
#include "image/Blit.h"
#include "image/DrawingPrimitives.h"
#include "image/FontDescription.h"
#include "image/GlyphCache.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "image/TextRasterizer.h"
#include "layers/LayerAttributes.h"
#include "layers/kinds/ColorLayer.h"
#include "layers/kinds/FilterSequence.h"
#include "layers/kinds/LayerFilters.h"
#include "layers/kinds/TextLayer.h"
#include "layers/kinds/TextLayerCmdExecutor.h"
#include "raster3d/Canvas.h"
#include "scenario/Decoder.h"
#include "scenario/ExecutionContext.h"
#include "scenario/NativeFunctionId.h"
#include "scenario/Object.h"
#include "scenario/ArrayType.h"
#include "scenario/PrimitiveType.h"
#include "scenario/VMException.h"
#include "tests/layers/LayerCommandRunner.h"
#include "tests/layers/kinds/LayerCommandFixture.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/image/PngWriter.h"
#include "tests/support/image/TestGlyphSource.h"
#include "ui/TextBoxImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

using namespace tyr;
using namespace tyr::test;
using Op = tyr::test::CommandAssembler;
namespace A = tyr::LayerAttr;

namespace {

// Attribute operands are tagged from 16 up, so attribute id 0 is tag 16 and id n is tag 16 + n.
constexpr uint8_t attr(int id) { return static_cast<uint8_t>(16 + id); }

// The natives' ids as stored bytes.
constexpr char SetTextNative[33] = "93ed605eccef7342801fca130df8fdf4";
// Each id is 32 hex digits plus the terminator, the size callNative takes.
constexpr char SetFontNative[33] = "b3af1680da699c4181ea5235334a650f";
constexpr char SetRgbNative[33] = "f397a180e9151c42a9f0b57b0e81140c";
constexpr char SetArgbNative[33] = "722303b450a9eb4998b8d3cd3d658628";
constexpr char SetLayoutNative[33] = "350fc3973f5d6d438d5ac789258033df";
constexpr char SetAreaNative[33] = "3d194612f4d42943a392ec195e794a53";

// Counts the pixels of an image whose alpha is not 0.
int countInk(const ruvo::image::Image& image)
{
    // The loop walks the stored columns and rows and subtracts the origin, so each stored pixel is
    // counted once whatever the origin.
    int count = 0;
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x)
            count += ruvo::image::getPixelAlpha(&image, x - image.originX(), y - image.originY()) != 0;
    return count;
}

class TextLayerTest : public LayerCommandFixture {
protected:
    TextLayerTest()
    {
        // Every TextLayerType built from these services draws with the fixture's test glyph source
        // and cache and looks names up in virtualFonts, so tests can change the table and count
        // renders.
        services.glyphSource = &glyphs;
        services.glyphCache = &cache;
        services.virtualFonts = virtualFonts;
    }

    // Processes the queued messages of the process-wide pump; a virtual font change reaches a
    // layer only here.
    static void deliver() { ruvo::core::MessagePump::getInstance().process(); }

    // Loads the scenario with the text layer type, its commands and its natives, then runs the code.
    void runText(bool registerType = true)
    {
        // Registration needs the read scenario and the decoder, so it sits between load() and
        // execute().
        load();
        // With registerType false the text commands are still registered but no text layer type
        // exists.
        if (registerType)
            layers.addLayerType(std::make_shared<TextLayerType>(&scenario->reader, nullptr, services));
        layers.addLayerType(std::make_shared<ColorLayerType>());
        initTextLayerFunctions(natives, layers, scenario->reader);
        decoder->registerExecutor(&textCommands);
        decoder->registerExecutor(&colorCommands);
        execute();
    }

    // Null both when no layer has the id and when the layer is of another type, so one check
    // covers both.
    std::shared_ptr<TextLayer> text(int32_t id) { return std::dynamic_pointer_cast<TextLayer>(layers.findLayer(id)); }
    ruvo::image::TextRasterizer& rasterizer(int32_t id) { return *text(id)->textBox().getRasterizer(); }

    void pushString(ketvm::ExecutionContext& context, const std::string& value)
    {
        // The text goes on the stack as an int8 array object exactly as long as the string, with
        // no terminator, which the context adopts.
        auto type = ketvm::makeArrayType(ketvm::makePrimitiveType(ketvm::PrimitiveKind::Int8), uint32_t(value.size()));
        ketvm::Object* object = ketvm::Object::create(type);
        std::memcpy(object->data(), value.data(), value.size());
        context.pushAdoptedObject(object);
    }

    ruvo::image::test::TestGlyphSource glyphs;
    ruvo::image::GlyphCache cache;
    std::shared_ptr<VirtualFontNameTable> virtualFonts = std::make_shared<VirtualFontNameTable>();
    TextLayerServices services;
    // An aliasing shared_ptr with an empty owner: it points at the fixture's layer manager but
    // never deletes it, so the executors can hold a shared_ptr to a member.
    std::shared_ptr<LayerManager> sharedLayers { std::shared_ptr<LayerManager>(), &layers };
    TextLayerCmdExecutor textCommands { sharedLayers };
    ColorLayerCmdExecutor colorCommands { sharedLayers };
};

TEST_F(TextLayerTest, CreatePlacesTheLayerAndReplacesOnlyLocalLayers)
{
    // Operand 0 is the id, 1 the parent (-1 for the screen area), 2 the text, 3 and 4 the area's
    // width and height, 5 its x. 0x190 first makes a colour layer of id 7 for the text create to
    // replace.
    c.command(0x190, { Op::intValue(0, 7) })
        .command(0x120, { Op::intValue(0, 5), str(2, "Hi"), Op::intValue(3, 40), Op::intValue(4, 20), Op::intValue(5, 2) })
        .command(0x120, { Op::intValue(0, 7), Op::intValue(1, -1), str(2, "x") })
        .command(0x120, { Op::intValue(0, -1), str(2, "global") })
        .command(0x120, { str(2, "no id") });
    runText();

    auto layer = text(5);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->getParent(), graphArea.get());
    // The z order is the negated id: id 5 gives -5.
    EXPECT_EQ(layer->getZOrder(), -5);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->textBox().getText(), u"Hi");
    EXPECT_EQ(layer->textBox().getTextArea(), (ruvo::imagecompo::TextBoxRect { 2, 0, 40, 20 }));
    ASSERT_TRUE(layer->getSourceImage());
    // The layer shows the text box's output image itself, and its source rect is the text area,
    // here at (2, 0) and 40 x 20.
    EXPECT_EQ(layer->getSourceImage(), layer->textBox().getOutputImage());
    EXPECT_GT(countInk(*layer->getSourceImage()), 0) << "the text is drawn";
    EXPECT_EQ(layer->getSourceRect(), (ruvo::imagecompo::Rect { 2, 0, 40, 20 }));

    ASSERT_TRUE(text(7)) << "the colour layer of id 7 is replaced";
    EXPECT_EQ(text(7)->getParent(), screenArea.get());
    // The create by id -1 leaves the screen area component in place.
    EXPECT_EQ(layers.findLayerComponent(-1), screenArea.get()) << "a global layer is never replaced";
    // Only 5 and 7 are local: the creates by -1 and with no id add none.
    EXPECT_EQ(layers.countLocalLayers(), 2u);
}

TEST_F(TextLayerTest, CreateWithoutTheLayerTypeStopsTheDecoder)
{
    // Creating layer 5 fails with no text layer type and stops the decoder, so the colour create
    // of id 6 never runs.
    c.command(0x120, { Op::intValue(0, 5) }).command(0x190, { Op::intValue(0, 6) });
    runText(false);
    EXPECT_FALSE(layers.findLayer(5));
    EXPECT_FALSE(layers.findLayer(6)) << "nothing runs after the stop";
}

TEST_F(TextLayerTest, ChangeAndRemove)
{
    // 0x121 by id removes that one layer (2, then the colour layer 4); with operand 1 true it
    // removes every text layer, here 1, 3 and 8, so only 9, created after, is left.
    c.command(0x120, { Op::intValue(0, 1), str(2, "a"), Op::intValue(3, 30), Op::intValue(4, 20) })
        .command(0x120, { Op::intValue(0, 2) })
        .command(0x120, { Op::intValue(0, 3) })
        .command(0x190, { Op::intValue(0, 4) })
        .command(0x121, { Op::intValue(0, 2) })
        .command(0x121, { Op::intValue(0, 4) })
        .command(0x120, { Op::intValue(0, 8) })
        .command(0x121, { Op::boolValue(1, true) })
        .command(0x120, { Op::intValue(0, 9) });
    runText();
    EXPECT_FALSE(layers.findLayer(1)) << "removed with every text layer";
    EXPECT_FALSE(layers.findLayer(4)) << "0x121 by id erases a layer of any type";
    ASSERT_TRUE(text(9));
    EXPECT_EQ(layers.countLocalLayers(), 1u);
}

TEST_F(TextLayerTest, ChangeKeepsTheAreaValuesNotGiven)
{
    // 0x122 changes only the operands it carries: the text, operand 6 the area's y, parent -1 and
    // the X attribute. The width, height and x from the create stay, so the area becomes {0, 5,
    // 30, 20}.
    c.command(0x120, { Op::intValue(0, 1), str(2, "a"), Op::intValue(3, 30), Op::intValue(4, 20) })
        .command(0x122, { Op::intValue(0, 1), str(2, "bc"), Op::intValue(6, 5), Op::intValue(1, -1),
                            Op::doubleValue(attr(A::X), 9) });
    runText();
    auto layer = text(1);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->textBox().getText(), u"bc");
    EXPECT_EQ(layer->textBox().getTextArea(), (ruvo::imagecompo::TextBoxRect { 0, 5, 30, 20 }));
    EXPECT_EQ(layer->getX(), 9);
    EXPECT_EQ(layer->getParent(), screenArea.get());
}

TEST_F(TextLayerTest, FontCommandSetsOnlyWhatItCarries)
{
    // Operand 12 is the body RGB, given an opaque alpha (0x12345678 gives 0xFF345678). For layer
    // 2: 2 the height, 8 bold (weight 700), 3 the face, 6 underline, 13 the decoration RGB, whose
    // hidden alpha is kept (0xAA102030 gives 0x00102030).
    c.command(0x120, { Op::intValue(0, 1), str(2, "a"), Op::intValue(3, 30), Op::intValue(4, 20) })
        .command(0x120, { Op::intValue(0, 2), str(2, "a"), Op::intValue(3, 30), Op::intValue(4, 20) })
        .command(0x123, { Op::intValue(0, 1), Op::intValue(12, int32_t(0x12345678)) })
        .command(0x123, { Op::intValue(0, 2), Op::intValue(2, 24), Op::boolValue(8, true), str(3, "Serif"),
                            Op::boolValue(6, true), Op::intValue(13, int32_t(0xAA102030)) });
    runText();
    ASSERT_TRUE(text(1) && text(2));
    EXPECT_EQ(rasterizer(1).getBodyColor(), 0xFF345678u);
    EXPECT_EQ(rasterizer(1).face(), u"sans-serif") << "the font is left alone";
    // Layer 1 keeps the default face and height 16 since its command carries neither.
    EXPECT_EQ(rasterizer(1).height(), 16);

    ruvo::image::TextRasterizer& r = rasterizer(2);
    EXPECT_EQ(r.height(), 24);
    EXPECT_EQ(r.weight(), 700);
    EXPECT_EQ(r.face(), u"Serif");
    EXPECT_EQ(text(2)->getFace(), u"Serif");
    EXPECT_TRUE(r.isUnderline());
    EXPECT_EQ(r.getDecorColor(), 0x00102030u) << "RGB set, the transparent alpha kept";
    // Layer 2's command carries no body colour, so the default opaque white stays.
    EXPECT_EQ(r.getBodyColor(), 0xFFFFFFFFu);
}

// Shadow and outline write the same decoration: the last one given decides, and hiding keeps the RGB.
TEST_F(TextLayerTest, ShadowAndOutlineToggleTheDecoration)
{
    struct Step {
        std::initializer_list<Op::Operand> operands;
        uint32_t color;
        int32_t shift;
        int32_t blur; // width = height
    };
    // Operand 10 is the shadow, 11 the outline, 13 the decoration RGB. Step 0 sets only the RGB,
    // still hidden; 1 shows a shadow shifted 2; 2 hides it, keeping the RGB; 3 shows an outline
    // blurred 2 with a new RGB; 4 turns the shadow on and then the outline off, and the later
    // outline-off hides everything.
    const Step steps[] = {
        { { Op::intValue(13, 0x405060) }, 0x00405060, 0, 0 },
        { { Op::boolValue(10, true) }, 0xFF405060, 2, 0 },
        { { Op::boolValue(10, false) }, 0x00405060, 0, 0 },
        { { Op::boolValue(11, true), Op::intValue(13, 0x010203) }, 0xFF010203, 0, 2 },
        { { Op::boolValue(10, true), Op::boolValue(11, false) }, 0x00010203, 0, 0 },
    };
    c.command(0x120, { Op::intValue(0, 1), str(2, "a"), Op::intValue(3, 30), Op::intValue(4, 20) });
    runText();
    // Each step through the command on a fresh decoder run of its own code.
    for (size_t i = 0; i < std::size(steps); ++i) {
        // Each step runs its own one-command code through a new runner with the same executor, so
        // layer 1 from the first run carries its state from step to step.
        LayerCommandRunner runner;
        std::vector<Op::Operand> operands { Op::intValue(0, 1) };
        operands.insert(operands.end(), steps[i].operands.begin(), steps[i].operands.end());
        runner.c.command(0x123, operands);
        runner.run({ &textCommands });
        ruvo::image::TextRasterizer& r = rasterizer(1);
        EXPECT_EQ(r.getDecorColor(), steps[i].color) << "step " << i;
        int32_t sx, sy, bw, bh, bs;
        r.getDecorShift(sx, sy);
        r.getDecorBlur(bw, bh, bs);
        EXPECT_EQ(sx, steps[i].shift) << "step " << i;
        EXPECT_EQ(sy, steps[i].shift) << "step " << i;
        EXPECT_EQ(bw, steps[i].blur) << "step " << i;
        EXPECT_EQ(bh, steps[i].blur) << "step " << i;
    }
}

TEST_F(TextLayerTest, AlignmentsFromTheCommandAndTheNative)
{
    // Operand 2 is the vertical alignment, 3 the horizontal, 4 the line and 5 the letter spacing.
    // The second command overwrites the alignments with 7 and 5 and leaves the spacings.
    c.command(0x120, { Op::intValue(0, 1), str(2, "ab"), Op::intValue(3, 60), Op::intValue(4, 40) })
        .command(0x124, { Op::intValue(0, 1), Op::intValue(2, 1), Op::intValue(3, 2), Op::intValue(4, 3),
                            Op::intValue(5, 4) })
        .command(0x124, { Op::intValue(0, 1), Op::intValue(2, 7), Op::intValue(3, 5) });
    runText();
    auto layer = text(1);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->getVerticalAlign(), 0) << "the command takes 7 as top";
    EXPECT_EQ(layer->getHorizontalAlign(), 3) << "any other horizontal value is kept as 3";
    EXPECT_EQ(rasterizer(1).getLineSpacing(), 3);
    EXPECT_EQ(rasterizer(1).getLetterSpacing(), 4);

    // Horizontal 3 draws as left.
    auto left = layers.createLayer("TextLayer");
    // A layer made outside the scenario with the same text, area and spacings but default
    // alignments must draw the same pixels, so horizontal 3 with top draws as the defaults do.
    auto* reference = dynamic_cast<TextLayer*>(left.get());
    reference->setText(u"ab");
    reference->setTextArea(0, 0, 60, 40);
    reference->setLineSpacing(3);
    reference->setLetterSpacing(4);
    reference->relayout();
    const auto& drawn = *layer->textBox().getOutputImage();
    const auto& expected = *reference->textBox().getOutputImage();
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 60; ++x)
            ASSERT_EQ(ruvo::image::getPixel(&drawn, x, y), ruvo::image::getPixel(&expected, x, y)) << x << "," << y;

    // The layout native clamps instead: vertical 7 is bottom.
    ketvm::ExecutionContext context(nullptr, nullptr);
    // Cells in argument order: layer 1, vertical 7, horizontal -4, then three zero cells. The
    // native clamps 7 to 2 and -4 to 0 where the command mapped 7 to top.
    for (int32_t v : { 1, 7, -4, 0, 0, 0 })
        context.pushInt32(v);
    callNative(SetLayoutNative, context);
    EXPECT_EQ(layer->getVerticalAlign(), 2);
    EXPECT_EQ(layer->getHorizontalAlign(), 0);
}

TEST_F(TextLayerTest, FontNativeWithShadowButNoOutlineLeavesNoDecoration)
{
    c.command(0x120, { Op::intValue(0, 1), str(2, "ab"), Op::intValue(3, 60), Op::intValue(4, 40) });
    runText();
    ketvm::ExecutionContext context(nullptr, nullptr);
    context.pushInt32(1);
    // After the id and the face come ten ints and a last 0 cell, which every native call here ends
    // with.
    pushString(context, "Mono");
    // height, width, vertical, italic, underline, strike-out, bold, shadow, outline, decoration colour
    for (int32_t v : { 20, 9, 0, 1, 0, 1, 1, 1, 0, 0x112233 })
        context.pushInt32(v);
    context.pushInt32(0);
    callNative(SetFontNative, context);
    ruvo::image::TextRasterizer& r = rasterizer(1);
    EXPECT_EQ(r.face(), u"Mono");
    EXPECT_EQ(r.height(), 20);
    EXPECT_EQ(r.width(), 9);
    // Bold 1 gives weight 700; italic is the only flag left set, strike-out is read on its own and
    // underline 0 stays off.
    EXPECT_EQ(r.weight(), 700);
    EXPECT_EQ(r.flags(), ruvo::image::FontItalic);
    EXPECT_TRUE(r.isStrikeout());
    // Shadow 1 and then outline 0: the later outline-off hides the decoration, alpha 0 and no
    // shift, as with the command.
    EXPECT_EQ(r.getDecorColor(), 0x00112233u) << "the outline step made it transparent";
    int32_t sx, sy;
    r.getDecorShift(sx, sy);
    EXPECT_EQ(sx, 0);

    // The colour natives: RGB with an opaque alpha, ARGB taken whole.
    context.clear();
    // Same cells to both natives: RGB forces alpha 0xFF, giving 0xFF00FF00, while ARGB keeps
    // 0x7F00FF00.
    for (int32_t v : { 1, int32_t(0x7F00FF00), 0 })
        context.pushInt32(v);
    callNative(SetRgbNative, context);
    EXPECT_EQ(r.getBodyColor(), 0xFF00FF00u);
    context.clear();
    for (int32_t v : { 1, int32_t(0x7F00FF00), 0 })
        context.pushInt32(v);
    callNative(SetArgbNative, context);
    EXPECT_EQ(r.getBodyColor(), 0x7F00FF00u);

    // Text and area natives; a missing layer does nothing; the checks of cells and tags.
    context.clear();
    context.pushInt32(1);
    pushString(context, "new");
    context.pushInt32(0);
    callNative(SetTextNative, context);
    EXPECT_EQ(text(1)->textBox().getText(), u"new");
    context.clear();
    for (int32_t v : { 1, 4, 5, 6, 7, 0 })
        context.pushInt32(v);
    callNative(SetAreaNative, context);
    EXPECT_EQ(text(1)->textBox().getTextArea(), (ruvo::imagecompo::TextBoxRect { 4, 5, 6, 7 }));
    context.clear();
    // Id 99 names no layer, so the area native returns without throwing.
    for (int32_t v : { 99, 4, 5, 6, 7, 0 })
        context.pushInt32(v);
    EXPECT_NO_THROW(callNative(SetAreaNative, context));
    context.clear();
    for (int32_t v : { 1, 2 })
        context.pushInt32(v);
    // Two cells where the text native takes three throws, and an int cell where the string object
    // belongs throws too.
    EXPECT_THROW(callNative(SetTextNative, context), ketvm::VMException) << "short stack";
    context.clear();
    for (int32_t v : { 1, 2, 0 })
        context.pushInt32(v);
    EXPECT_THROW(callNative(SetTextNative, context), ketvm::VMException) << "an int where the text goes";
}

TEST_F(TextLayerTest, ImageAttributeShowsAResourceBehindTheText)
{
    // The Image attribute 0.7 is taken as resource 0, the picture. The area is 20 x 10 and the
    // picture 8 x 6, so (15, 8) lies outside it and, with no text, is transparent.
    c.command(0x120, { Op::intValue(0, 1), Op::intValue(3, 20), Op::intValue(4, 10),
                         Op::doubleValue(attr(A::Image), LayerTestScenario::Pic + 0.7) });
    runText();
    auto layer = text(1);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->getBackgroundImageId(), LayerTestScenario::Pic);
    EXPECT_EQ(layer->getValue(A::Image), LayerTestScenario::Pic);
    const ruvo::image::Image& shown = *layer->getSourceImage();
    EXPECT_EQ(ruvo::image::getPixel(&shown, 1, 1), 0xFFFF0000u) << "the picture's red half";
    EXPECT_EQ(ruvo::image::getPixel(&shown, 6, 1), 0xFF0000FFu);
    EXPECT_EQ(ruvo::image::getPixelAlpha(&shown, 15, 8), 0u) << "outside the picture, no text";

    // Neither -1 nor 40 names one of the two resources: nothing is shown behind the text, yet the
    // attribute keeps the value given.
    for (double none : { -1.0, 40.0 }) {
        layer->setValue(A::Image, none);
        layer->applyValues();
        EXPECT_EQ(ruvo::image::getPixelAlpha(layer->getSourceImage().get(), 1, 1), 0u) << none;
        EXPECT_EQ(layer->getValue(A::Image), none);
    }
}

TEST_F(TextLayerTest, RecordRoundTripsAndMalformedRecordsGiveNoLayer)
{
    c.command(0x120, { Op::intValue(0, 1), str(2, "save me"), Op::intValue(3, 60), Op::intValue(4, 30),
                         Op::intValue(5, 3), Op::doubleValue(attr(A::Image), LayerTestScenario::Pic),
                         Op::doubleValue(attr(A::Opacity), 0.5) })
        .command(0x123, { Op::intValue(0, 1), Op::intValue(2, 20), str(3, "@vfont"), Op::boolValue(5, true),
                            Op::boolValue(7, true), Op::boolValue(11, true), Op::intValue(12, 0x00FF00),
                            Op::intValue(13, 0x0000FF) })
        .command(0x124, { Op::intValue(0, 1), Op::intValue(2, 2), Op::intValue(3, 9), Op::intValue(4, 2),
                            Op::intValue(5, 1) });
    // "@vfont" is mapped before the run, so the font command draws with "Gothic"; the record
    // stores the virtual name and loading maps it again.
    virtualFonts->add(u"@vfont", u"Titles", 0, u"Gothic");
    runText();
    auto layer = text(1);
    ASSERT_TRUE(layer);
    // A filter, insets and the applied values go into the record too; the filtered images of both
    // layers are compared below.
    ASSERT_TRUE(layer->addFilter("BOX_BLUR_FILTER", 0, 0, 100));
    layer->textBox().insets() = { 1, 2, 3, 4 };
    layer->textBox().markContentDirty();
    layer->relayout();
    layer->applyValues();

    ruvo::io::ByteArrayOutputStream out;
    layer->save(out);
    std::vector<uint8_t> record(out.data(), out.data() + out.length());
    ASSERT_GE(record.size(), 8u);
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "TxLy");
    // Version 256 is 0x0100, so its high byte at offset 5 is 1.
    EXPECT_EQ(record[5], 1) << "version 256";

    TextLayerType type(&scenario->reader, nullptr, services);
    auto read = [&type](const std::vector<uint8_t>& bytes) {
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        return std::dynamic_pointer_cast<TextLayer>(type.createFromStream(in));
    };
    auto loaded = read(record);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getFace(), u"@vfont");
    EXPECT_EQ(loaded->textBox().getRasterizer()->face(), u"Gothic");
    // The saved horizontal 9 comes back as 3, the value any other horizontal alignment is kept as.
    EXPECT_EQ(loaded->getHorizontalAlign(), 3);
    EXPECT_EQ(loaded->textBox().insets().bottom, 4);
    ruvo::io::ByteArrayOutputStream again;
    loaded->save(again);
    // Saving the loaded layer again gives the same bytes.
    EXPECT_EQ(std::vector<uint8_t>(again.data(), again.data() + again.length()), record);
    const ruvo::image::Image& a = *layer->getFilteredImage();
    const ruvo::image::Image& b = *loaded->getFilteredImage();
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            ASSERT_EQ(ruvo::image::getPixel(&a, x - a.originX(), y - a.originY()),
                ruvo::image::getPixel(&b, x - b.originX(), y - b.originY()))
                << x << "," << y;

    std::vector<uint8_t> foreign = record;
    // Each copy breaks one thing: the tag, the version byte, one byte cut from the end, and a text
    // length whose top byte is 0x7F.
    std::copy_n("ComL", 4, foreign.begin());
    EXPECT_FALSE(read(foreign));
    std::vector<uint8_t> version = record;
    version[5] = 2;
    EXPECT_FALSE(read(version));
    EXPECT_FALSE(read(std::vector<uint8_t>(record.begin(), record.end() - 1)));
    std::vector<uint8_t> huge = record;
    huge[8 + 3] = 0x7F; // the text's length
    EXPECT_FALSE(read(huge));
    // Text areas whose image would be too large are refused before it is made: 65536 x 65536
    // pixels (16 GB), a row of 2^30 pixels with no height (no 32-bit stride), and a small area
    // 2^30 pixels away from the origin.
    const size_t areaAt = 8 + 4 + 2 * layer->textBox().getText().size();
    // The area follows the 4-byte text length and its UTF-16 text, from offset 8. 65536 x 65536 is
    // 2^32 pixels, 16 GB at 4 bytes each; a 2^30-wide row needs 2^32 bytes, beyond a 32-bit
    // stride.
    const std::vector<std::array<int32_t, 4>> areas { { 0, 0, 65536, 65536 }, { 0, 0, 1 << 30, 0 }, { 1 << 30, 0, 10, 10 } };
    for (const std::array<int32_t, 4>& values : areas) {
        std::vector<uint8_t> area = record;
        for (size_t i = 0; i < 4; ++i)
            for (size_t b = 0; b < 4; ++b)
                area[areaAt + 4 * i + b] = uint8_t(uint32_t(values[i]) >> (8 * b));
        EXPECT_FALSE(read(area)) << values[0] << "," << values[1] << " " << values[2] << "x" << values[3];
    }
    // A decoration blur beyond what a glyph can be drawn with (the shadow's is 2 x 2 x 2).
    const std::vector<uint8_t> shadowBlur { 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0 };
    // The search starts at the area so the three 2s of the shadow's blur are found past the text;
    // widths 65, 2^20 and -1 must each be refused.
    auto blurAt = std::search(record.begin() + std::ptrdiff_t(areaAt), record.end(), shadowBlur.begin(), shadowBlur.end());
    ASSERT_NE(blurAt, record.end());
    for (int32_t width : { 65, 1 << 20, -1 }) {
        std::vector<uint8_t> blur = record;
        for (size_t b = 0; b < 4; ++b)
            blur[size_t(blurAt - record.begin()) + b] = uint8_t(uint32_t(width) >> (8 * b));
        EXPECT_FALSE(read(blur)) << width;
    }
}

TEST_F(TextLayerTest, TextAreasTheLoadWouldRefuseAreRefusedWhereTheyAreSet)
{
    // The limit of a saved record: 131,071 pixels a side and 2^26 pixels, origin included.
    c.command(0x120, { Op::intValue(0, 1), Op::intValue(3, 140000), Op::intValue(4, 20) })
        .command(0x120, { Op::intValue(0, 2), Op::intValue(3, 30), Op::intValue(4, 20) })
        .command(0x122, { Op::intValue(0, 2), Op::intValue(5, 1 << 30) })
        .command(0x120, { Op::intValue(0, 3), Op::intValue(3, 131071), Op::intValue(4, 1) })
        .command(0x120, { Op::intValue(0, 4), Op::intValue(3, 10), Op::intValue(4, 10), Op::intValue(6, -131071) });
    // The create of width 140000, the move of layer 2 to x 2^30 and the native's 8192 x 8193
    // (67,117,056 pixels, above 2^26 = 67,108,864) are each refused and logged: three messages.
    tyr::testsupport::LogCapture log;
    runText();
    ketvm::ExecutionContext context(nullptr, nullptr);
    for (int32_t v : { 3, 0, 0, 8192, 8193, 0 })
        context.pushInt32(v);
    callNative(SetAreaNative, context);

    using ruvo::imagecompo::TextBoxRect;
    const std::pair<int32_t, TextBoxRect> expected[] = {
        { 1, { 0, 0, 0, 0 } },         // too wide: the create's other values stay 0
        { 2, { 0, 0, 30, 20 } },       // moved too far: kept
        { 3, { 0, 0, 131071, 1 } },    // exactly 131,071 columns; the native's 8192 x 8193 is refused
        { 4, { 0, -131071, 10, 10 } }, // exactly 131,071 rows with the origin
    };
    TextLayerType type(&scenario->reader, nullptr, services);
    // Every area that was set, or kept after a refusal, must load again, so set time and load
    // share one limit.
    for (const auto& [id, area] : expected) {
        ASSERT_TRUE(text(id)) << id;
        EXPECT_EQ(text(id)->textBox().getTextArea(), area) << id;
        ruvo::io::ByteArrayOutputStream out;
        text(id)->save(out);
        ruvo::io::MemoryInputStream in(out.data(), out.data() + out.length());
        EXPECT_TRUE(type.createFromStream(in)) << "layer " << id << " loads again";
    }
    EXPECT_EQ(log.count(u"is too large"), 3u);
}

TEST_F(TextLayerTest, AVirtualFontChangeMapsTheFaceAgain)
{
    // "@title" is in the table and maps to FaceA; "Plain" is not, so it is used as a face as
    // given.
    virtualFonts->add(u"@title", u"Titles", 0, u"FaceA");
    c.command(0x120, { Op::intValue(0, 1), str(2, "Hi"), Op::intValue(3, 60), Op::intValue(4, 30) })
        .command(0x120, { Op::intValue(0, 2), str(2, "Hi"), Op::intValue(3, 60), Op::intValue(4, 30) })
        .command(0x123, { Op::intValue(0, 1), Op::intValue(2, 22), str(3, "@title"), Op::boolValue(8, true) })
        .command(0x123, { Op::intValue(0, 2), str(3, "Plain") });
    runText();
    deliver();
    auto layer = text(1);
    ASSERT_TRUE(layer && text(2));
    EXPECT_EQ(rasterizer(1).face(), u"FaceA");
    EXPECT_EQ(rasterizer(2).face(), u"Plain") << "a name outside the table is a face";

    glyphs.resetRenderCount();
    // The table change reaches the layer through the message pump, so the face stays FaceA until
    // deliver().
    virtualFonts->setUserFace(u"@title", u"FaceB");
    EXPECT_EQ(rasterizer(1).face(), u"FaceA") << "heard from the main loop, not at once";
    deliver();
    ruvo::image::TextRasterizer& r = rasterizer(1);
    EXPECT_EQ(r.face(), u"FaceB");
    // The new face keeps the height and weight from the command, and the layer keeps the virtual
    // name as its face.
    EXPECT_EQ(r.height(), 22);
    EXPECT_EQ(r.weight(), 700);
    EXPECT_EQ(layer->getFace(), u"@title");
    EXPECT_EQ(glyphs.lastRequest().face, u"FaceB");
    EXPECT_GT(glyphs.renderCount(), 0) << "the text is drawn again";
    EXPECT_EQ(rasterizer(2).face(), u"Plain");

    // A removed layer no longer listens: the change queued for it is dropped with it.
    virtualFonts->setUserFace(u"@title", u"FaceC");
    // The test drops its own pointer and removes the layer before delivering, so the queued change
    // finds the layer gone.
    layer.reset();
    layers.removeLayer(1);
    deliver();
    EXPECT_FALSE(layers.findLayer(1));
}

// The ink's bounding box of an image drawn at the text-box origin: {left, top, right, bottom}, or
// left > right when there is none.
std::array<int32_t, 4> inkBounds(const ruvo::image::Image& image, int32_t width, int32_t height)
{
    // Starting at {width, height, -1, -1}, an image with no ink returns left > right; each inked
    // pixel widens the box.
    std::array<int32_t, 4> box { width, height, -1, -1 };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (ruvo::image::getPixelAlpha(&image, x, y) != 0)
                box = { std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y) };
    return box;
}

// The real IPA Gothic face through the system's fonts, under a virtual font name: an outlined title
// centred in its area, a right and bottom aligned caption with a shadow, and a label with horizontal
// alignment 3, which draws at the left. The three are stacked on one picture.
TEST(TextLayerFonts, DrawsOnIpaGothic)
{
    TextLayerServices services;
    services.virtualFonts = std::make_shared<VirtualFontNameTable>();
    services.virtualFonts->add(u"title", u"Titles", 0, u"IPAGothic");
    // No scenario reader: these layers are made by the type alone and draw through the system's
    // fonts under the virtual name "title".
    TextLayerType type(nullptr, nullptr, services);
    constexpr int32_t W = 240, H = 60;
    auto make = [&](const char16_t* text, int32_t height, int32_t horizontal, int32_t vertical) {
        auto layer = std::dynamic_pointer_cast<TextLayer>(type.create());
        layer->setFont(u"title", height, 0, 700, false, false, false);
        layer->setText(text);
        layer->setTextArea(0, 0, W, H);
        layer->setHorizontalAlign(horizontal);
        layer->setVerticalAlign(vertical);
        return layer;
    };
    auto title = make(u"星の庭", 32, TextLayer::AlignCentre, TextLayer::AlignCentre);
    title->setOutline(true);
    title->setDecorationRgb(0x203060);
    title->relayout();
    auto caption = make(u"Chapter 1", 20, TextLayer::AlignEnd, TextLayer::AlignEnd);
    caption->setBodyColor(0xFFFFE080);
    caption->setShadow(true);
    caption->relayout();
    auto label = make(u"Left, 3", 20, TextLayer::AlignOther, TextLayer::AlignStart);
    label->setLetterSpacing(3);
    label->setUnderline(true);
    label->relayout();
    ASSERT_EQ(title->textBox().getRasterizer()->face(), u"IPAGothic");

    // Three rows of H on one picture, the middle row a different background, each layer copied
    // into its row before the picture goes to savePictureIfAsked.
    std::shared_ptr<ruvo::image::Image> screen = ruvo::image::createImageBRGB(W, 3 * H);
    ruvo::image::setRect(screen.get(), 0, 0, W, 3 * H, 0xFF806040);
    ruvo::image::setRect(screen.get(), 0, H, W, H, 0xFF507090);
    int32_t row = 0;
    for (const auto& layer : { title, caption, label })
        ruvo::image::blit(screen.get(), layer->getSourceImage().get(), 0, H * row++, 0, 0, W, H);
    ruvo::test::savePictureIfAsked(*screen, "text-layer-fonts");

    // Title: three glyphs of about 32 pixels in the middle, plus the 2-pixel outline.
    std::array<int32_t, 4> box = inkBounds(*title->getSourceImage(), W, H);
    ASSERT_LE(box[0], box[2]);
    EXPECT_NEAR((box[0] + box[2]) / 2, W / 2, 6);
    EXPECT_NEAR((box[1] + box[3]) / 2, H / 2, 6);
    // Three glyphs of about 32 pixels make 96, plus 2 pixels of outline each side gives 100,
    // within 16.
    EXPECT_NEAR(box[2] - box[0], 96 + 4, 16);
    // Caption: against the right and bottom edges, its shadow 2 pixels further.
    box = inkBounds(*caption->getSourceImage(), W, H);
    ASSERT_LE(box[0], box[2]);
    // Right- and bottom-aligned: the ink reaches within 6 pixels of the right edge at 240 and 8 of
    // the bottom at 60.
    EXPECT_GE(box[2], W - 6);
    EXPECT_GE(box[3], H - 8);
    // Label: at the left edge, at the top.
    box = inkBounds(*label->getSourceImage(), W, H);
    ASSERT_LE(box[0], box[2]);
    // Horizontal 3 draws at the left, within 3 pixels, and top alignment within 8 pixels of the
    // top.
    EXPECT_LE(box[0], 3);
    EXPECT_LE(box[1], 8);
}

}
