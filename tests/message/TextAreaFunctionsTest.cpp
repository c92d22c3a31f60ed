/*
 * Drives the text-area natives through a command fixture. The fixture imports ten natives by id,
 * calls each from a script expression against window 3, the global window or a missing id, and
 * checks the windows after the script has stopped. Every call is queued with `c.command` before
 * `go()` loads the scenario, registers the natives, binds the imports and runs the decoder to its
 * end. So the expectations see the final state, and the probe command is the only way to look
 * between calls. The last test checks that a size or padding the load would refuse is refused when
 * it is set.
 */
#include "message/TextAreaBackground.h"
#include "core/ByteArrayOutputStream.h"
#include "message/TextAreaLayerFunctions.h"
#include "tests/message/TextAreaCommandFixture.h"
#include "tests/support/core/LogCapture.h"

#include <cstdlib>

using namespace tyr;
using namespace tyr::test;
using namespace tyr::textarealayer;
using ruvo::imagecompo::Rect;

namespace {

// The natives in registration order, by the ids a scenario imports them with.
const char* const kIds[] = {
    "{35EDFAC4-49E3-4BAE-A8B7-D98D0D36EEE2}", "{0A74AEFC-E4D1-41A9-8551-3FB3ADA527BD}",
    "{5375094B-EDCF-4077-8C2F-0003ADDE85FD}", "{D6EF4431-4F43-4601-B4F3-2A9BBDC43996}",
    "{C74BD668-FA4F-4CCA-83DD-9AABD8E92E65}", "{4431717E-8B4E-4E62-A39E-13C5C23DB64D}",
    "{B4E350E4-1750-459E-99B5-6B796D1FD601}", "{64339DF4-BA03-41F4-A526-3E9B899EABD7}",
    "{6E963730-2D4C-4A3A-80A0-CAC02DA294DE}", "{99B8F473-1955-49B8-94A6-566CB92EACC6}",
};

// Parses a braced id by fixed character positions. Index 0 is the brace, the first group is at 1
// to 8, the second at 10 to 13 and the third at 15 to 18, each after a dash. The fourth group is
// read as two bytes at 20 and 22, and the last group as six bytes from 25 in steps of two. No
// character is checked, so a shorter or differently laid out text gives wrong fields.
std::string idFromText(const std::string& text)
{
    auto hex = [&](size_t at, size_t digits) { return std::strtoul(text.substr(at, digits).c_str(), nullptr, 16); };
    uint8_t d4[8];
    d4[0] = uint8_t(hex(20, 2));
    d4[1] = uint8_t(hex(22, 2));
    for (int i = 0; i < 6; ++i)
        d4[2 + i] = uint8_t(hex(25 + 2 * i, 2));
    return OptionNode::functionId(uint32_t(hex(1, 8)), uint16_t(hex(10, 4)), uint16_t(hex(15, 4)), d4);
}

class Natives : public TextAreaCommandFixture {
protected:
    Natives()
    {
        // Kept so tests can push constant int32 arrays, such as the tile image tables.
        int32Type = builder.type("int32", TypeNode::primitive(2));
        std::vector<OptionNode> imports;
        for (const char* id : kIds)
            imports.push_back(OptionNode::binary(idFromText(id)));
        // Each id becomes one binary option in the IMPORT_FUNS tuple, in the order of `kIds`.
        // `go()` binds this tuple, so native n is the import at index n - 1.
        builder.option("IMPORT_FUNS", OptionNode::tuple(imports));
        // Window 3 is the default target of `call`. The global window is reached with id -2, and
        // id 99 names no window.
        layers.addLayer(3, window3);
    }

    // Native n (1 to 10) called from an operand that the command evaluates and drops; the
    // arguments are the window id and the values pushed by `more`.
    void call(int n, int32_t id, std::function<void(ExpressionAssembler&)> more, uint8_t count)
    {
        // The count is the number of arguments including the window id. For example, `ints({ 5, 6,
        // 70, 80 })` pushes four values after the id, so the call passes 5.
        c.command(0x217, { CommandAssembler::expression(9, [=](ExpressionAssembler& e) {
            // The assembler takes zero-based indices, so native 1 is called as index 0.
            e.callNativeFunction(n - 1, count, [&](ExpressionAssembler& a) {
                a.pushInt(id);
                if (more)
                    more(a);
            });
        }) });
    }
    static std::function<void(ExpressionAssembler&)> ints(std::vector<int32_t> values)
    {
        return [values](ExpressionAssembler& a) {
            for (int32_t v : values)
                a.pushInt(v);
        };
    }
    void go()
    {
        load();
        initTextAreaLayerFunctions(natives, layers, &reader, &execSpeed);
        // Binding must come after `initTextAreaLayerFunctions` has registered the natives.
        // Otherwise the imported ids would have nothing to match.
        ASSERT_TRUE(natives.bindScenarioFunctions(reader.getOptionTuple("IMPORT_FUNS")));
        ASSERT_TRUE(decoder->start(0));
        settle();
        EXPECT_TRUE(stopped());
    }

    uint32_t int32Type { 0 };
    WindowPtr window3 = type->createTextAreaLayer();
};

TEST_F(Natives, ChangeWindowsDirectly)
{
    // Native 1 sets the text rectangle and native 2 sets the four auto-width parameters. The
    // expectations below read both back unchanged.
    call(1, 3, ints({ 5, 6, 70, 80 }), 5);
    call(2, 3, ints({ 300, 310, 320, 33 }), 5);
    call(5, 3, ints({ 1, 2, -1 }), 4);  // key 1, image 2, not exposed
    call(5, 3, ints({ 2, 1, 120 }), 4); // key 2, exposed from 120
    call(4, 3, ints({ 1 }), 2);
    call(6, 3,
        [this](ExpressionAssembler& a) {
            // The constant array holds four int32 elements. The expectation reads them back as the
            // first four tile images 1, 2, 1, 2, and the remaining five are -1. `toReference`
            // passes the array as a reference argument.
            a.pushInt(7).pushConstantArray(int32Type, 4, { 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0 }).toReference();
            for (int32_t v : { 1, 2, 3, 4, 1, 2, -1 })
                a.pushInt(v);
        },
        10);
    call(10, 3, ints({ 1 }), 2);  // autoDisplay 0
    call(10, 3, ints({ 2 }), 2);  // nothing
    call(8, 3, [this](ExpressionAssembler& a) { a.pushString8(int8Type, "abc"); }, 2);
    // Id -2 is the global window, whose autoDisplay of 1 this call leaves in place.
    call(10, -2, ints({ 0 }), 2); // stays 1
    call(8, -2, [this](ExpressionAssembler& a) { a.pushString8(int8Type, "xyz"); }, 2);
    // A call for an id that names no window leaves every window as it was, and the script goes on.
    call(8, 99, [this](ExpressionAssembler& a) { a.pushString8(int8Type, "nobody"); }, 2);
    go();

    EXPECT_EQ(window3->textRect(), (ruvo::imagecompo::Rect { 5, 6, 70, 80 }));
    EXPECT_EQ(window3->autoWidthParams(), (std::array<int32_t, 4> { 300, 310, 320, 33 }));
    auto& map = window3->backgrounds().map;
    ASSERT_EQ(map.size(), 2u);
    EXPECT_TRUE(map.at(2)->exposed);
    EXPECT_EQ(window3->getValue(121), 1.0); // BG_SINGLE_IMAGE of key 2
    auto& tile = static_cast<TextAreaLayerBackground::BackgroundTile&>(*map.at(7));
    EXPECT_FALSE(tile.exposed);
    // The nine tile image slots start at BG_TILE_IMAGE_LT.
    std::vector<double> images(tile.values.begin() + TextAreaLayerBackground::BG_TILE_IMAGE_LT,
        tile.values.begin() + TextAreaLayerBackground::BG_TILE_IMAGE_LT + 9);
    EXPECT_EQ(images, (std::vector<double> { 1, 2, 1, 2, -1, -1, -1, -1, -1 }));
    EXPECT_EQ(tile.values[TextAreaLayerBackground::BG_TILE_REPEAT_H], 1.0);

    // autoDisplay 0: the text waits for a later display start.
    EXPECT_EQ(window3->autoDisplay(), 0);
    EXPECT_EQ(window3->getText(), u"abc");
    EXPECT_EQ(window3->shownCount(), 0u);
    // The global window shows its text by itself while the script goes on.
    EXPECT_TRUE(global->isDisplaying());
    EXPECT_EQ(global->shownCount(), 1u);
    // Each character waits 15 ms, so 30 ms shows two more characters, taking the count from 1 to
    // 3.
    advance(30);
    EXPECT_EQ(global->shownCount(), 3u);
}

TEST_F(Natives, DisplayClearAndDirection)
{
    window3->setAutoDisplay(0);
    window3->addText(u"abcd");
    auto second = type->createTextAreaLayer();
    layers.addLayer(4, second);
    second->addText(u"abcd");
    call(9, 3, ints({ 0, 0 }), 3); // typewriter, unscaled
    call(9, 4, ints({ 1, 0 }), 3); // at once
    go();
    EXPECT_EQ(second->shownCount(), 4u);
    EXPECT_TRUE(window3->isDisplaying());
    // With speed 0 the characters are timed at 15 ms each. They appear at 0, 15 and 30 ms, so at
    // 44 ms three are shown, and the fourth comes at 45 ms.
    speed = 0;
    advance(44);
    EXPECT_EQ(window3->shownCount(), 3u); // 15 ms each, the player's speed left out
    advance(1);
    EXPECT_EQ(window3->shownCount(), 4u);
}

TEST_F(Natives, ArgumentChecksComeFirst)
{
    global->addText(u"keep");
    global->showAll();
    // Native 7 (clear) with one argument: n + 1 cells suffice, n do not.
    c.command(0x217, { CommandAssembler::expression(9, [](ExpressionAssembler& e) { e.pushInt(-2).callNative(3, 6); }) });
    // The probe runs between the two clear calls. Seeing "keep" there shows the first call, with
    // too few cells, changed nothing.
    c.command(ProbeCmdExecutor::Code);
    c.command(0x217, { CommandAssembler::expression(9, [](ExpressionAssembler& e) { e.pushInt(-2).pushZero().callNative(3, 6); }) });
    // Native 3 with a string for the direction: a type mismatch, nothing changes.
    call(3, 3, [this](ExpressionAssembler& a) { a.pushString8(int8Type, "1"); }, 2);
    // Native 6 with an int in place of the array.
    call(6, 3, ints({ 7, 1, 0, 0, 0, 0, 0, 0, 0 }), 10);
    std::u16string seen;
    probe.probe = [&] { seen = global->getText(); };
    window3->addText(u"stay");
    go();
    EXPECT_EQ(seen, u"keep");
    // The second call, with its extra cell, emptied the global window.
    EXPECT_EQ(global->getText(), u"");
    EXPECT_EQ(window3->getText(), u"stay");
    // Both mismatched calls leave window 3's text and backgrounds as they were.
    EXPECT_TRUE(window3->backgrounds().map.empty());
}

TEST_F(Natives, DirectionEmptiesThePage)
{
    window3->addText(u"abc");
    std::vector<std::u16string> seen;
    probe.probe = [&] { seen.push_back(window3->getText()); };
    // Even with no change of direction the page is emptied, which is why the first probe sees "".
    call(3, 3, ints({ 0 }), 2); // no change of direction
    c.command(ProbeCmdExecutor::Code);
    call(8, 3, [this](ExpressionAssembler& a) { a.pushString8(int8Type, "d"); }, 2);
    c.command(ProbeCmdExecutor::Code);
    // A real change to vertical empties the page again, removing the "d" the probe saw.
    call(3, 3, ints({ 1 }), 2);
    go();
    EXPECT_EQ(seen, (std::vector<std::u16string> { u"", u"d" }));
    EXPECT_TRUE(window3->isVertical());
    EXPECT_EQ(window3->getText(), u"");
}

TEST_F(Natives, ChangesTheLoadWouldRefuseAreRefusedWhereTheyAreMade)
{
    // A saved window draws at most 131,071 pixels a side and 2^26 pixels. Image 3 is one pixel wider:
    // wider than the image factories make, so it is put together from its own pixel memory here.
    ruvo::image::ImageMemoryPtr pixels;
    // The row is 131,072 pixels of 4 bytes each, zeroed, with a stride equal to its width in
    // bytes.
    uint8_t* row = pixels.allocateZeroed(131072 * 4);
    images[3] = std::make_shared<ruvo::image::ImageBARGB>(pixels, row, 131072, 1, 0, 0, 131072 * 4);
    ruvo::image::setRect(images[3].get(), 0, 0, 131072, 1, 0xFF0000FF);
    WindowPtr w20 = type->createTextAreaLayer();
    WindowPtr w21 = type->createTextAreaLayer();
    layers.addLayer(20, w20);
    layers.addLayer(21, w21);
    auto tile = [this](int32_t id, int32_t padding, int32_t firstId) {
        call(6, id,
            [=, this](ExpressionAssembler& a) {
                a.pushInt(7).pushConstantArray(int32Type, 1, { 1, 0, 0, 0 }).toReference();
                for (int32_t v : { 0, 0, padding, 0, 0, 0, firstId })
                    a.pushInt(v);
            },
            10);
    };
    // The commands.
    c.command(0x1F0, { integer(0, 10), integer(4, 8192), integer(5, 8193) }); // made, not that large
    c.command(0x1F1, { integer(0, 20), integer(4, 400), integer(5, 1) });
    // The draw bounds run from -130,671 to the window's right edge at 400, so they are 130,671 +
    // 400 = 131,071 wide, the largest a side may be.
    c.command(0x1F5, { integer(0, 20), integer(1, 1), integer(2, 130671) });               // 131071 wide: taken
    // The same placement one pixel further makes the bounds 131,072 wide, and it is refused.
    c.command(0x1F5, { integer(0, 20), integer(1, 1), integer(2, 130672), integer(6, 1) }); // one more
    c.command(0x1F1, { integer(0, 21), integer(10, 3) });
    c.command(0x1F4, { integer(0, 21), integer(1, 3), integer(2, 1) });
    // The natives.
    call(1, 3, ints({ 0, 0, 8192, 8193 }), 5);
    // Image 3 is 131,072 wide, so a single background made from it would be too large, and no
    // background is added.
    call(5, 3, ints({ 1, 3, -1 }), 4);
    tile(21, 4, 120);
    // The tile with padding 140,000 is refused. The first tile, with padding 4, stays, which is
    // why window 21 holds only key 7.
    tile(21, 140000, 120);
    testsupport::LogCapture log;
    go();
    // The attributes of an exposed background.
    const int paddingRight = 120 + TextAreaLayerBackground::BG_TILE_PADDING_R;
    // Setting the exposed padding attribute is checked in the same way: 140,000 is refused and the
    // value stays 4, while 5 is taken.
    w21->setValue(paddingRight, 140000);
    EXPECT_EQ(w21->getValue(paddingRight), 4.0);
    w21->setValue(paddingRight, 5);
    EXPECT_EQ(w21->getValue(paddingRight), 5.0);
    EXPECT_EQ(log.count(u"would be too large"), 8u);

    WindowPtr w10 = window(10);
    ASSERT_TRUE(w10);
    EXPECT_EQ(w10->textRect(), (Rect { 0, 0, 400, 200 }));
    EXPECT_EQ(w20->getDrawBounds(), (Rect { -130671, 0, 131071, 1 }));
    EXPECT_EQ(w20->backgrounds().map.count(1), 0u);
    EXPECT_EQ(w21->backgrounds().map.size(), 1u); // the tile of key 7 only
    EXPECT_EQ(window3->textRect(), (Rect { 0, 0, 400, 200 }));
    EXPECT_TRUE(window3->backgrounds().map.empty());
    // Because every too-large change was refused when it was made, each window's saved record
    // loads back into a new window.
    for (const WindowPtr& w : { w10, w20, w21, window3 }) {
        ruvo::io::ByteArrayOutputStream out;
        w->save(out);
        ruvo::io::MemoryInputStream in(out.data(), out.data() + out.length());
        EXPECT_TRUE(type->createFromStream(in));
    }
}

}
