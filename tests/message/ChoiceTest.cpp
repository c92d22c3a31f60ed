#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "image/DrawingPrimitives.h"
#include "layers/LayerAttributes.h"
#include "message/CharAtr.h"
#include "message/SelectCmdExecutor.h"
#include "message/TextAreaInline.h"
#include "message/TextWaitMark.h"
#include "scenario/Reference.h"
#include "tests/message/TextAreaCommandFixture.h"
#include "tests/support/ui/ScreenFakes.h"
#include "tests/support/ui/WidgetFixtures.h"
#include "ui/ScreenInputComponent.h"

using namespace tyr;
using namespace tyr::test;
using namespace tyr::textarealayer;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::ScreenInputComponent;

namespace {

class Choices : public TextAreaCommandFixture {
protected:
    using Label = CommandAssembler::Label;

    Choices()
    {
        ruvo::qiv::test::useDefaultKeys();
        root->setVisible(true);
        root->setFocusable(true);
        images[3] = solidImage(6, 4, 0xFF0000FF);
        LayerAttributeSet defaults; // as start-up gives the global window
        defaults.setDefaults(0);
        defaults.applyTo(*global);
        global->applyValues();
        // Window 5 collects the markers that show where the scenario went on.
        markers->setAutoDisplay(0);
        layers.addLayer(5, markers);
    }
    ~Choices() override
    {
        if (select)
            select->abort();
    }

    void start()
    {
        load();
        select = std::make_unique<SelectCmdExecutor>(selector, layers, root.get(), &execSpeed, &marks, &reader,
            variables.get());
        decoder->registerExecutor(select.get());
        ASSERT_TRUE(decoder->start(0));
        settle();
    }
    void press(int vk)
    {
        bool handled = false;
        root->key(handled, vk, true, false);
        root->key(handled, vk, false, false);
        settle();
    }
    void marker(int n) { c.command(0x1F6, { integer(0, 5), integer(1, n) }); }
    // Three choices: "A" to `one`, again "A" to `two`, and "C" with only an expression that stores
    // 42 into the game variable; then 0x70 with the operands, marker 9 and the end. The targets
    // write markers 1 and 2.
    void threeChoices(std::vector<Operand> selectOperands)
    {
        one = c.newLabel();
        two = c.newLabel();
        c.command(0x72, { integer(1, 3) });
        c.command(0x71, { string(1, "A"), CommandAssembler::codeAddress(2, one) });
        c.command(0x71, { CommandAssembler::codeAddress(2, two) });
        c.command(0x71, { string(1, "C"), CommandAssembler::expression(3, [](ExpressionAssembler& e) {
            e.presetReference(0).member(0).pushInt(42).storeI32();
        }) });
        c.command(0x70, selectOperands);
        marker(9);
        c.end();
        c.bind(one);
        marker(1);
        c.end();
        c.bind(two);
        marker(2);
        c.end();
    }
    int32_t gameVariable() const
    {
        ketvm::Reference r = ketvm::Reference::toObject(ketvm::ObjectRef(variables->gameVariables()));
        r.selectRecordMember(0);
        return r.asInt32().get();
    }
    // A routed event at the centre of a choice's first rectangle, from the window's component.
    ruvo::imagecompo::RoutedEventArgs at(const WindowPtr& w, int choice)
    {
        ruvo::imagecompo::RoutedEventArgs args;
        args.event.source = w.get();
        auto rects = w->getRangeRects(*select->choices()[choice].range);
        EXPECT_FALSE(rects.empty());
        if (!rects.empty()) {
            args.event.x = rects[0].x + rects[0].width / 2;
            args.event.y = rects[0].y + rects[0].height / 2;
        }
        return args;
    }

    std::shared_ptr<ruvo::test::FakeScreen2D> screen2d = std::make_shared<ruvo::test::FakeScreen2D>(800, 600);
    ComponentPtr<ScreenInputComponent> root = makeComponent<ScreenInputComponent>(screen2d);
    TextWaitMarkManager marks { layers, selector, [this](int32_t id) {
                                   auto found = images.find(id);
                                   return found == images.end() ? nullptr : found->second;
                               } };
    WindowPtr markers = type->createTextAreaLayer();
    std::unique_ptr<SelectCmdExecutor> select;
    Label one, two;
};

TEST_F(Choices, KeysWrapAndEnterJumps)
{
    execSpeed.setFastForwardMode(1);
    threeChoices({});
    start();
    ASSERT_TRUE(waiting());
    EXPECT_EQ(execSpeed.getFastForwardMode(), 0); // a choice stops fast forward
    EXPECT_EQ(global->getText(), u"AAC");
    EXPECT_EQ(global->shownCount(), 3u);
    ASSERT_EQ(select->choices().size(), 3u);
    EXPECT_EQ(select->state(), SelectCmdExecutor::Selecting);
    EXPECT_EQ(marks.marks().size(), 1u);

    press(13); // Enter without a highlight: nothing
    EXPECT_TRUE(waiting());
    std::vector<int> seen;
    for (int vk : { 38, 40, 40, 39, 37, 37, 37 }) {
        press(vk);
        seen.push_back(select->highlighted());
    }
    EXPECT_EQ(seen, (std::vector<int> { 2, 0, 1, 2, 1, 0, 2 }));
    press(38);
    press(38); // choice 0
    EXPECT_EQ(global->getRangeRects(*select->choices()[0].range).size(), 1u);
    press(13);
    EXPECT_EQ(select->state(), SelectCmdExecutor::Idle);
    EXPECT_TRUE(marks.marks().empty());
    EXPECT_EQ(markers->getText(), u"1");
    EXPECT_TRUE(decoder->codeReader().returnStack().empty());
    EXPECT_TRUE(stopped());
}

// The blank a scenario writes after a choice, to part it from the next ("\x81\x40" is the
// ideographic space), lies in the choice's range but is not highlighted with it.
TEST_F(Choices, TheHighlightLeavesOutTheBlankAfterAChoice)
{
    one = c.newLabel();
    c.command(0x71, { string(1, "AB\x81\x40"), CommandAssembler::codeAddress(2, one) });
    c.command(0x71, { string(1, "C"), CommandAssembler::codeAddress(2, one) });
    c.command(0x70);
    c.end();
    c.bind(one);
    c.end();
    start();
    ASSERT_EQ(global->getText(), u"AB\u3000C");
    press(40); // choice 0
    ASSERT_EQ(select->highlighted(), 0);
    global->redraw();
    const auto& items = global->inlines();
    const auto whole = global->getRangeRects(*select->choices()[0].range);
    const auto drawn = global->getRangeRects(*select->choices()[0].range, true);
    ASSERT_EQ(whole.size(), 1u);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].width, whole[0].width - items[2]->advance);
    // The top row of a cell: above the glyphs, the canvas is clear unless highlighted.
    auto highlighted = [&](const Inline& cell) {
        const int32_t x = global->anchorX() + cell.placedX + cell.advance / 2;
        const int32_t y = global->anchorY() + cell.placedY - cell.ascent;
        return (ruvo::image::getPixel(global->canvas().get(), x, y) >> 24) != 0;
    };
    EXPECT_TRUE(highlighted(*items[1]));
    EXPECT_FALSE(highlighted(*items[2]));
    // The pointer over the blank still finds the choice.
    EXPECT_TRUE(global->rangeContains(*select->choices()[0].range, whole[0].x + whole[0].width - items[2]->advance / 2,
        whole[0].y + whole[0].height / 2));
}

TEST_F(Choices, CallPushAndExpression)
{
    threeChoices({ boolean(2, true) }); // call
    start();
    press(40);
    press(40); // choice 1
    press(13);
    EXPECT_EQ(markers->getText(), u"2");
    EXPECT_EQ(decoder->codeReader().returnStack().size(), 1u);
}

TEST_F(Choices, PushAsReturnAddress)
{
    threeChoices({ boolean(1, true) }); // push
    start();
    press(40);
    press(13);
    EXPECT_EQ(markers->getText(), u"9"); // goes on after the selection
    ASSERT_EQ(decoder->codeReader().returnStack().size(), 1u);
    EXPECT_EQ(uint32_t(decoder->codeReader().returnStack()[0]), c.code().offsetOf(one));
}

TEST_F(Choices, MouseHighlightsAndAClickConfirms)
{
    threeChoices({});
    // Window 6 lies over the global window at the same place, with the same text and no choices.
    auto other = type->createTextAreaLayer();
    layers.addLayer(6, other);
    layers.attachToLayer(other.get(), -1);
    other->addText(u"AAC");
    other->showAll();
    start();
    EXPECT_EQ(select->hitTest(at(global, 1).event), 1);
    auto moved = at(global, 2);
    select->mouseMoved(moved);
    EXPECT_EQ(select->highlighted(), 2);
    EXPECT_TRUE(moved.handled);
    // The same point coming from the window in front, which has no choices, highlights nothing.
    auto elsewhere = at(global, 2);
    elsewhere.event.source = other.get();
    EXPECT_EQ(select->hitTest(elsewhere.event), -1);
    select->mouseMoved(elsewhere);
    EXPECT_EQ(select->highlighted(), -1);
    select->mouseMoved(moved);
    auto left = moved;
    select->mouseExited(left);
    EXPECT_EQ(select->highlighted(), -1);
    // A press outside every choice confirms nothing.
    auto outside = at(global, 0);
    outside.event.y += 500;
    select->leftPressed(outside);
    EXPECT_TRUE(waiting());
    // Paused, the mouse does nothing.
    select->pause();
    auto click = at(global, 2);
    select->leftPressed(click);
    EXPECT_TRUE(waiting());
    select->resume();
    select->leftPressed(click);
    settle();
    EXPECT_EQ(gameVariable(), 42); // the expression ran; no target: on after the selection
    EXPECT_EQ(markers->getText(), u"9");
}

TEST_F(Choices, SavedDuringASelection)
{
    threeChoices({ boolean(2, true) });
    start();
    press(40);
    ASSERT_EQ(select->highlighted(), 0);
    ruvo::io::ByteArrayOutputStream out;
    select->save(out);
    select->saveState(out);
    std::vector<uint8_t> bytes(out.data(), out.data() + out.length());

    SelectCmdExecutor copy(selector, layers, nullptr, &execSpeed, nullptr, &reader, variables.get());
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(copy.load(in));
    ASSERT_EQ(copy.choices().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(copy.choices()[i].window, global);
        EXPECT_EQ(copy.choices()[i].range->from, select->choices()[i].range->from);
        EXPECT_EQ(copy.choices()[i].target, select->choices()[i].target);
        EXPECT_EQ(copy.choices()[i].expression, select->choices()[i].expression);
    }
    EXPECT_EQ(copy.lastText(), u"C");
    // Image 3 is no resource of the scenario: its frame comes back without an image.
    EXPECT_EQ(copy.waitMarkSettings().frames, (std::vector<TextWaitMarkSettings::Frame> { { -1, 500 } }));
    copy.restoreState(in, 0x70, &decoder->codeReader(), decoder.get(), true);
    EXPECT_EQ(copy.mode(), SelectCmdExecutor::Call);
    EXPECT_EQ(copy.highlighted(), -1);
    EXPECT_EQ(copy.state(), SelectCmdExecutor::Paused);
    copy.abort();

    // A mode above 2, or no choices to select from, fails the restore.
    ASSERT_TRUE(copy.load(*std::make_unique<ruvo::io::MemoryInputStream>(bytes.data(), bytes.data() + bytes.size())));
    std::vector<uint8_t> mode3 { 3, 0, 0, 0 };
    ruvo::io::MemoryInputStream bad(mode3.data(), mode3.data() + mode3.size());
    EXPECT_THROW(copy.restoreState(bad, 0x70, &decoder->codeReader(), decoder.get(), false), ruvo::io::IOException);
    EXPECT_EQ(copy.state(), SelectCmdExecutor::Idle);
    SelectCmdExecutor empty(selector, layers, nullptr, nullptr, nullptr, &reader, nullptr);
    std::vector<uint8_t> mode0 { 0, 0, 0, 0 };
    ruvo::io::MemoryInputStream ok(mode0.data(), mode0.data() + mode0.size());
    EXPECT_THROW(empty.restoreState(ok, 0x70, &decoder->codeReader(), decoder.get(), false), ruvo::io::IOException);
    // Short records.
    for (size_t cut : { size_t(2), size_t(9), bytes.size() - 5 }) {
        ruvo::io::MemoryInputStream shortIn(bytes.data(), bytes.data() + cut);
        EXPECT_THROW(copy.load(shortIn), ruvo::io::IOFormatException) << cut;
    }
}

TEST_F(Choices, WhatMakesAChoice)
{
    Label there = c.newLabel();
    c.command(0x71, { string(1, "R"), CommandAssembler::codeAddress(2, there), integer(4, 0xFF0000) });
    c.command(0x71, { string(1, "G"), CommandAssembler::codeAddress(2, there) }); // the colour persists
    c.command(0x71, { string(1, "N"), CommandAssembler::codeAddress(2, there), integer(4, 0x1000000) });
    c.command(0x71, { string(1, "x") });                                          // no target
    c.command(0x71, { boolean(0, false), string(1, "y"), CommandAssembler::codeAddress(2, there) });
    c.command(0x212);                                                              // no window
    c.command(0x71, { string(1, "z"), CommandAssembler::codeAddress(2, there) });
    c.command(0x212, { integer(0, -2) });
    c.command(ProbeCmdExecutor::Code);
    c.bind(there);
    c.end();
    size_t count = 0;
    probe.probe = [&] { count = select->choices().size(); };
    start();
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(global->getText(), u"RGN");
    auto colourOf = [&](size_t i) { return static_cast<const Character&>(*global->inlines()[i]).atr->bodyColor; };
    EXPECT_EQ(colourOf(0), 0xFFFF0000u);
    EXPECT_EQ(colourOf(1), 0xFFFF0000u);
    EXPECT_EQ(colourOf(2), 0xFFFFFFFFu);
    EXPECT_EQ(global->charAtr().bodyColor, 0xFFFFFFFFu); // the window's style is back
    EXPECT_FALSE(select->colourEnabled());
    EXPECT_EQ(select->lastText(), u"z");
}

TEST_F(Choices, SelectWithoutChoicesCompletes)
{
    c.command(0x70);
    marker(9);
    start();
    EXPECT_TRUE(stopped());
    EXPECT_EQ(markers->getText(), u"9");
}

}
