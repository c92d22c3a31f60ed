/*
 * Tests the click-wait command executor and the wait marks it shows. Each fixture test assembles a
 * scenario with the command assembler, runs it with the click executor registered, and drives it
 * with fake clicks, key presses and clock advances. The executor chooses between waiting for input
 * and waiting on a timer from the execSpeed settings. It shows its marks through the shared
 * TextWaitMarkManager, which looks up frame images in the fixture's images map. Further tests
 * cover the mark-settings commands and their saved record, hooks, restoring after a load, frame
 * timing on the main loop, frames picked by progress, target windows and where a mark is placed.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MainLoop.h"
#include "message/ClickCmdExecutor.h"
#include "message/TextAreaInline.h"
#include "message/TextWaitMark.h"
#include "tests/message/TextAreaCommandFixture.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/FakeInputWaiter.h"
#include "tests/support/ui/ScreenFakes.h"
#include "tests/support/ui/WidgetFixtures.h"
#include "ui/Document.h"
#include "ui/ScreenInputComponent.h"

using namespace tyr;
using namespace tyr::test;
using namespace tyr::textarealayer;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::ScreenInputComponent;

namespace {

class ClickWait : public TextAreaCommandFixture {
protected:
    ClickWait()
    {
        ruvo::qiv::test::useDefaultKeys();
        root->setVisible(true);
        root->setFocusable(true);
        // Image 3 is the 6 x 4 picture that the mark frames below name, which is why
        // computeMarkPosition is called with 6 and 4.
        images[3] = solidImage(6, 4, 0xFF0000FF);
    }
    // Abort ends any wait still running and takes its marks away; the HooksAndRestore test shows
    // abort returning the executor to Idle with no marks shown.
    ~ClickWait() override { click.abort(); }

    void clickAt(int x = 10, int y = 10)
    {
        // A full press and release, then settle, so that whatever the click ends has run before
        // the test checks the state.
        root->leftDown(x, y, 1, false);
        root->leftUp(x, y, 0);
        settle();
    }
    void press(int vk)
    {
        // One flag serves both the key-down and the key-up event; its result is not checked.
        bool handled = false;
        root->key(handled, vk, true, false);
        root->key(handled, vk, false, false);
        settle();
    }
    // Text, the frames of 0x61 (image 3), then 0x60.
    void textThenWait(const std::u16string& text = u"ab")
    {
        // Operand 0 sets the duration for the frames that follow it, and each operand 1 adds a
        // frame with that image, so this gives the single frame {3, 100}.
        c.command(0x61, { integer(0, 100), integer(1, 3) });
        c.text(text);
        c.command(0x60);
        c.command(ProbeCmdExecutor::Code);
    }

    std::shared_ptr<ruvo::test::FakeScreen2D> screen2d = std::make_shared<ruvo::test::FakeScreen2D>(800, 600);
    ComponentPtr<ScreenInputComponent> root = makeComponent<ScreenInputComponent>(screen2d);
    // An image id missing from the map gives nullptr, which is how a frame ends up with no
    // picture.
    TextWaitMarkManager marks { layers, selector, [this](int32_t id) {
                                   auto found = images.find(id);
                                   return found == images.end() ? nullptr : found->second;
                               } };
    // The executor takes input from the root component, the speed settings and the marks manager;
    // the fourth argument is null here.
    ClickCmdExecutor click { root.get(), &execSpeed, &marks, nullptr };
    // Counts the probe commands that have run, which is one per wait that has ended.
    int probes { 0 };
};

TEST_F(ClickWait, AClickOrEnterEndsTheWaitAndRemovesTheMarks)
{
    probe.probe = [this] { ++probes; };
    textThenWait();
    textThenWait(u"c");
    textThenWait(u"d");
    // The three waits run one after another; only the first has started at this point.
    run({ &click });
    advance(20);
    ASSERT_TRUE(waiting());
    EXPECT_EQ(click.state(), ClickCmdExecutor::ClickWait);
    ASSERT_EQ(marks.marks().size(), 1u);
    // Holding a reference keeps the mark alive after the manager drops it, so its parent can still
    // be checked once the wait ends.
    ComponentPtr<TextWaitMark> held = marks.marks()[0];
    TextWaitMark& mark = *held;
    EXPECT_EQ(mark.getParent(), global->getComponent());
    EXPECT_TRUE(mark.isVisible());
    // With default settings the mark sits right after the last character on the last line.
    auto [x, y] = global->computeMarkPosition(click.waitMarkSettings(), 6, 4);
    const Inline& last = *global->inlines().back();
    EXPECT_EQ(x, global->textRect().x + last.placedX + last.advance); // just after the text
    EXPECT_EQ(mark.getX(), x);
    EXPECT_EQ(mark.getY(), y);

    press(0x41); // 'A' is no "Basic.Enter"
    EXPECT_TRUE(waiting());
    // While paused, neither a click nor Enter ends the wait.
    click.pause();
    clickAt();
    press(13);
    EXPECT_TRUE(waiting());
    click.resume();
    clickAt();
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(mark.getParent(), nullptr); // removed; the next wait has marks of its own
    ASSERT_EQ(marks.marks().size(), 1u);
    EXPECT_NE(marks.marks()[0].get(), &mark);
    advance(20);
    EXPECT_TRUE(waiting());
    press(13);
    EXPECT_EQ(probes, 2);
    advance(20);
    // finishNow ends the third wait without any input; settle lets the probe after it run.
    click.finishNow();
    settle();
    EXPECT_EQ(probes, 3);
    EXPECT_TRUE(stopped());
}

TEST_F(ClickWait, FastForwardWaitsTheInterval)
{
    // Each probe sets the speed for the wait after it.
    probe.probe = [this] {
        ++probes;
        if (probes == 2) {
            // Speed -1 with a default of 0 makes the next wait end at once, as speed 0 does after
            // the third probe.
            execSpeed.setSpeed(-1);
            execSpeed.setDefaultSpeed(0);
        } else if (probes == 3) {
            execSpeed.setSpeed(0);
        } else if (probes == 4) {
            execSpeed.setSpeed(50);
        }
    };
    // With fast forward on and speed 50, each 0x60 becomes a 50 ms timed wait that shows no marks.
    execSpeed.setFastForwardMode(1);
    execSpeed.setSpeed(50);
    for (int i = 0; i < 4; ++i)
        c.command(0x60).command(ProbeCmdExecutor::Code);
    // The fifth wait has a frame, so when fast forward is turned off a visible mark appears.
    c.command(0x61, { integer(1, 3) }).command(0x60).command(ProbeCmdExecutor::Code);
    run({ &click });
    EXPECT_EQ(click.state(), ClickCmdExecutor::TimedWait);
    EXPECT_TRUE(marks.marks().empty());
    advance(49);
    EXPECT_EQ(probes, 0);
    // At 49 ms nothing has happened yet, and the 50th millisecond ends the first wait even though
    // the executor is paused.
    click.pause(); // the timer goes on while paused
    advance(1);
    EXPECT_EQ(probes, 1);
    click.resume();
    advance(10);
    // A click cuts the second wait short; the third (speed -1, default 0) and the fourth (speed 0)
    // do not wait at all.
    clickAt();
    // The click ended the second wait, the zero-length third and fourth waits followed, and the
    // fifth timed wait began at speed 50.
    EXPECT_EQ(probes, 4);

    // Fast forward stops during the timed wait: a click wait with marks follows.
    advance(10);
    ASSERT_EQ(click.state(), ClickCmdExecutor::TimedWait);
    execSpeed.setFastForwardMode(0);
    EXPECT_EQ(click.state(), ClickCmdExecutor::TimedWait); // the change is posted
    // Only when the posted change is delivered does the timed wait turn into a click wait.
    deliver();
    EXPECT_EQ(click.state(), ClickCmdExecutor::ClickWait);
    EXPECT_EQ(marks.marks().size(), 1u);
    // A click wait ignores time, so 100 ms later the fifth probe still has not run.
    advance(100);
    EXPECT_EQ(probes, 4);
    clickAt();
    EXPECT_EQ(probes, 5);
}

TEST_F(ClickWait, MarkSettingsCommandsAndTheirRecord)
{
    // The first frame keeps the default duration of 500 and the later ones take 70: {1, 500}, {2,
    // 70}, {3, 70}.
    c.command(0x61, { integer(1, 1), integer(0, 70), integer(1, 2), integer(1, 3) });
    // Operand 1 sets x; operands 4, 5 and 6 set alignMode, offsetAcross and offsetAlong. The line
    // mode 9 in operand 3 is not taken, and lineMode stays at 2.
    c.command(0x62, { integer(0, 1), integer(3, 9), integer(4, 3), integer(5, 4), integer(6, -2), integer(1, 5) });
    c.command(0x62, { integer(3, 1) }); // no placement: nothing
    // The boolean clears currentTextArea, and each operand 2 appends a layer id in order, giving
    // {7, 3}.
    c.command(0x63, { boolean(1, false), integer(2, 7), integer(2, 3) });
    run({ &click });
    TextWaitMarkSettings expected;
    expected.frames = { { 1, 500 }, { 2, 70 }, { 3, 70 } };
    expected.absolute = false;
    expected.x = 5;
    expected.lineMode = 2; // 9 is out of range
    expected.alignMode = 3;
    expected.offsetAcross = 4;
    expected.offsetAlong = -2;
    expected.currentTextArea = false;
    expected.layerIds = { 7, 3 };
    EXPECT_EQ(click.waitMarkSettings(), expected);

    ruvo::io::ByteArrayOutputStream out;
    click.save(out);
    std::vector<uint8_t> bytes(out.data(), out.data() + out.length());
    ASSERT_GE(bytes.size(), 4u);
    // The record opens with the four-byte tag "TWMS".
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "TWMS");
    ClickCmdExecutor other(nullptr, nullptr, nullptr, nullptr);
    // Without a scenario the frames' images have no names: they come back as no image.
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(other.load(in));
    EXPECT_EQ(other.waitMarkSettings().frames,
        (std::vector<TextWaitMarkSettings::Frame> { { -1, 500 }, { -1, 70 }, { -1, 70 } }));
    // With no frames there are no image names to lose, so the whole settings record comes back
    // equal.
    click.waitMarkSettings().frames.clear();
    ruvo::io::ByteArrayOutputStream out2;
    click.save(out2);
    std::vector<uint8_t> plain(out2.data(), out2.data() + out2.length());
    ruvo::io::MemoryInputStream in2(plain.data(), plain.data() + plain.size());
    ASSERT_TRUE(other.load(in2));
    EXPECT_EQ(other.waitMarkSettings(), click.waitMarkSettings());
    // A record cut after 1 byte, after 10 bytes, or one byte short of its end fails with a format
    // error and does not load in part.
    for (size_t cut : { size_t(1), size_t(10), plain.size() - 1 }) {
        ruvo::io::MemoryInputStream shortIn(plain.data(), plain.data() + cut);
        EXPECT_THROW(other.load(shortIn), ruvo::io::IOFormatException);
    }
    // A damaged tag is rejected just as a short record is.
    plain[0] = 'X';
    ruvo::io::MemoryInputStream badTag(plain.data(), plain.data() + plain.size());
    EXPECT_THROW(other.load(badTag), ruvo::io::IOFormatException);
    EXPECT_TRUE(other.reset());
    EXPECT_EQ(other.waitMarkSettings(), TextWaitMarkSettings());
}

struct NoHook : ClickCmdHook {
    std::vector<std::string> log;
    TextWaitMarkManager* marks { nullptr };
    // The hook shows its own one-frame settings when a wait starts; the test then checks that this
    // mark, not the executor's, is the one shown.
    void waitStarted() override
    {
        log.push_back("started");
        TextWaitMarkSettings own;
        own.frames = { { 1, 10 } };
        marks->show(own);
    }
    void waitEnded() override { log.push_back("ended"); }
};

TEST_F(ClickWait, HooksAndRestore)
{
    NoHook hook;
    hook.marks = &marks;
    click.addHook(&hook);
    // The same hook is added twice, yet the log has only one "started", so the duplicate adds no
    // second call.
    click.addHook(&hook);
    c.command(0x61, { integer(1, 3) });
    c.command(0x60);
    run({ &click });
    EXPECT_EQ(hook.log, std::vector<std::string> { "started" });
    ASSERT_EQ(marks.marks().size(), 1u);
    EXPECT_EQ(marks.marks()[0]->getRect().width, 8); // the hook's mark, not the 6 x 4 one
    clickAt();
    EXPECT_EQ(hook.log, (std::vector<std::string> { "started", "ended" }));
    EXPECT_FALSE(marks.isShown());
    click.removeHook(&hook);

    // A loaded game enters the wait again, paused when the game is.
    ruvo::io::MemoryInputStream none(nullptr, nullptr);
    // The empty stream is enough for a 0x60 wait; the final true asks for the restored wait to
    // start paused.
    click.restoreState(none, 0x60, &decoder->codeReader(), decoder.get(), true);
    EXPECT_EQ(click.state(), ClickCmdExecutor::ClickWait);
    EXPECT_TRUE(click.isPaused());
    EXPECT_TRUE(marks.isShown());
    // Because the restored wait is paused, the click does not end it.
    clickAt();
    EXPECT_EQ(click.state(), ClickCmdExecutor::ClickWait);
    click.abort();
    EXPECT_EQ(click.state(), ClickCmdExecutor::Idle);
    EXPECT_FALSE(marks.isShown());
}

// ---- the marks ----

TEST(TextWaitMarkTest, AnimationByRuns)
{
    auto mark = makeComponent<TextWaitMark>();
    mark->clearFrames(2);
    mark->addFrame(100, nullptr);
    mark->addFrame(50, nullptr);
    std::vector<size_t> frames;
    for (int run = 1; run <= 10; ++run) {
        mark->onTimer();
        frames.push_back(mark->frameIndex());
    }
    // 33 per run: frame 0 goes at run 4 (132, 32 left), frame 1 at run 5 (65), frame 0 then stays
    // three runs (15 left, 48, 81) and goes at run 8 (114, 14 left); frame 1 goes at run 10 (80).
    EXPECT_EQ(frames, (std::vector<size_t> { 0, 0, 0, 1, 0, 0, 0, 1, 1, 0 }));
}

// A second of a click wait on the main loop with the fake clock: the mark's timer wakes the loop
// only when the shown frame changes, and the frames change on the same runs as one run per 33 ms.
TEST_F(ClickWait, TheMarkWakesTheLoopOnlyToChangeItsFrame)
{
    TextWaitMarkSettings s;
    s.frames = { { 3, 100 }, { 3, 50 }, { 3, 500 } };
    marks.show(s);
    ASSERT_EQ(marks.marks().size(), 1u);
    TextWaitMark& shown = *marks.marks()[0];
    // A reference mark with the same durations is stepped by hand, one onTimer per 33 ms run, to
    // count the runs on which the frame changes.
    auto reference = makeComponent<TextWaitMark>();
    for (const auto& frame : s.frames)
        reference->addFrame(frame.duration, nullptr);

    ruvo::test::FakeInputWaiter waiter;
    ruvo::core::MainLoop loop;
    loop.setInputWaiter(&waiter);
    // The global timer manager is the loop's wait object, so the mark's timer decides how long
    // each pass sleeps.
    loop.addWaitObject(&ruvo::core::GlobalTimerTaskManager::getInstance());
    const uint32_t start = ruvo::test::FakeClock::milliseconds();
    while (ruvo::test::FakeClock::milliseconds() - start < 1000)
        loop.runPass();
    // The loop slept until the first change after the second: 40 runs of 33 ms.
    const uint32_t elapsed = ruvo::test::FakeClock::milliseconds() - start;
    EXPECT_EQ(elapsed, 40 * TextWaitMark::TickMs);
    int changes = 0;
    for (uint32_t run = 0; run < elapsed / TextWaitMark::TickMs; ++run) {
        size_t before = reference->frameIndex();
        reference->onTimer();
        changes += reference->frameIndex() != before;
    }
    EXPECT_EQ(shown.frameIndex(), reference->frameIndex());
    EXPECT_EQ(changes, 6); // at runs 4, 5, 20, 23, 25 and 40
    // One sleep per frame change shows that the loop never woke up for a run that left the frame
    // unchanged.
    EXPECT_EQ(waiter.waits.size(), size_t(changes));
    marks.hide();
}

TEST(TextWaitMarkTest, ProgressPicksTheFrame)
{
    struct Progress : TextWaitMarkProgress {
        int32_t value { 0 };
        int32_t progress() override { return value; }
    };
    auto source = std::make_shared<Progress>();
    auto mark = makeComponent<TextWaitMark>();
    for (int i = 0; i < 4; ++i)
        mark->addFrame(10, nullptr);
    mark->setProgress(source);
    // With four frames the expected frames match value * 4 / 10000, capped at 3: 2499 gives 0,
    // 2500 gives 1, 7500 gives 3, and 10000 gives 4, which is held at 3.
    for (auto [value, frame] : { std::pair { 2499, 0 }, { 2500, 1 }, { 10000, 3 }, { 0, 0 }, { 7500, 3 } }) {
        source->value = value;
        mark->onTimer();
        EXPECT_EQ(mark->frameIndex(), size_t(frame)) << value;
    }
    source.reset();
    mark->onTimer(); // the source is gone: the frame stays
    EXPECT_EQ(mark->frameIndex(), 3u);
}

TEST_F(ClickWait, TargetWindows)
{
    auto seven = type->createTextAreaLayer();
    layers.addLayer(7, seven);
    auto plain = makeComponent<ruvo::imagecompo::Component>();
    // Layer 5 is a plain component in a global layer, not a text area, so it cannot hold a mark.
    layers.addLayer(5, std::make_shared<ManagedGlobalLayer>(plain.get()));
    TextWaitMarkSettings s;
    s.frames = { { 3, 10 } };
    s.layerIds = { 7, 5, 7, 99, -2 };
    // The ids come back sorted and without duplicates; 99 stays in the list although no layer has
    // that id.
    EXPECT_EQ(marks.targetIds(s), (std::vector<int32_t> { -2, 5, 7, 99 }));
    marks.show(s);
    EXPECT_EQ(marks.marks().size(), 2u); // 5 is no message window, 99 no layer
    s.allTextAreas = true;
    s.layerIds = { 5 };
    // With allTextAreas, the text area layer 7 is added and the 5 named in layerIds is left out.
    EXPECT_EQ(marks.targetIds(s), (std::vector<int32_t> { -2, 7 }));
    s.allTextAreas = false;
    s.layerIds.clear();
    // With no ids and an empty selector, no window gets a mark, yet the marks still count as shown
    // while there are frames.
    selector.clear();
    marks.show(s);
    EXPECT_TRUE(marks.marks().empty());
    EXPECT_TRUE(marks.isShown());
    s.frames.clear();
    marks.show(s);
    EXPECT_FALSE(marks.isShown());
}

TEST_F(ClickWait, MarkPositions)
{
    // Two visual lines in a 100 x 60 rectangle at (10, 20).
    global->setTextArea(10, 20, 100, 60);
    global->addText(u"abc\nde");
    global->showAll();
    const auto& items = global->inlines();
    const Inline& c3 = *items[2];
    const Inline& e = *items.back();
    // The gap between 'c' on the first line and 'e' on the second gives the line height.
    const int lineHeight = e.placedY - c3.placedY;
    ASSERT_GT(lineHeight, 0);
    const int top0 = 0;
    const int top1 = global->document().getVisualLinePosition(1);
    struct Case {
        int lineMode, alignMode;
        int x, y; // in the text rectangle
    };
    const int endOf1 = e.placedX + e.advance;
    // Per mode pair: 0/1 is the start of the first line; 0/0 and 1/0 are just after the text; 1/2
    // is flush right at 100 - 6 = 94; 1/3 is centred at 47; 3/1 is the next line's top; 4/2 is the
    // rectangle's bottom-right corner at (94, 56).
    const std::vector<Case> cases = {
        { 0, 1, 0, top0 },
        { 0, 0, c3.placedX + c3.advance, top0 },
        { 1, 0, endOf1, top1 },
        { 1, 2, 100 - 6, top1 },
        { 1, 3, (100 - 6) / 2, top1 },
        { 2, 0, endOf1, top1 },
        { 3, 1, 0, global->document().getVisualLinePosition(2) },
        { 4, 2, 100 - 6, 60 - 4 },
    };
    for (const Case& k : cases) {
        TextWaitMarkSettings s;
        s.lineMode = k.lineMode;
        s.alignMode = k.alignMode;
        EXPECT_EQ(global->computeMarkPosition(s, 6, 4), std::make_pair(10 + k.x, 20 + k.y))
            << k.lineMode << "/" << k.alignMode;
    }
    // Offsets, the absolute form, and a mark too long for the last line's room.
    TextWaitMarkSettings s;
    s.offsetAlong = 3;
    s.offsetAcross = 5;
    // In horizontal writing, offsetAlong moves the mark in x and offsetAcross moves it in y.
    EXPECT_EQ(global->computeMarkPosition(s, 6, 4), std::make_pair(10 + endOf1 + 3, 20 + top1 + 5));
    // A mark 100 wide does not fit after 'e', so it moves down to the top of the following visual
    // line.
    EXPECT_EQ(global->computeMarkPosition(s, 100, 4).second, 20 + global->document().getVisualLinePosition(2) + 5);
    s.absolute = true;
    s.x = 7;
    s.y = 8;
    // In absolute form, x and y count from the text rectangle's corner: 10 + 7 and 20 + 8.
    EXPECT_EQ(global->computeMarkPosition(s, 6, 4), std::make_pair(17, 28));

    // On a line with ruby the mark keeps to the text's line: it stands where it stands, measured
    // from the text's top, on the same line without ruby.
    auto markToTextTop = [&](const Inline& onLine, int lineMode) {
        TextWaitMarkSettings r;
        r.lineMode = lineMode;
        // Measured from the top of the glyphs rather than the top of the line, so the extra height
        // that ruby adds cancels out.
        return global->computeMarkPosition(r, 6, 4).second - 20 - (onLine.placedY - onLine.ascent);
    };
    const int plainFirst = markToTextTop(*items.front(), 0);
    const int plainLast = markToTextTop(e, 1);
    global->clearText();
    global->addRuby({ u"a" }, { u"xy" }, 1);
    global->addText(u"bc\n");
    global->addRuby({ u"d" }, { u"xy" }, 1);
    global->addText(u"e");
    global->showAll();
    ASSERT_GT(global->document().getVisualLinePosition(1), top1) << "the ruby makes the lines taller";
    EXPECT_EQ(markToTextTop(*global->inlines().front(), 0), plainFirst);
    for (int lineMode : { 1, 2 })
        EXPECT_EQ(markToTextTop(*global->inlines().back(), lineMode), plainLast) << lineMode;

    // Vertical writing turns the axes: across runs right to left.
    global->setVertical(true);
    global->clearText();
    global->addText(u"ab");
    global->showAll();
    TextWaitMarkSettings v;
    v.lineMode = 0;
    v.alignMode = 1;
    // In vertical text, alignMode 1 puts the mark at the right edge, which is where the first
    // column starts, and alignMode 2 puts it at that column's bottom.
    EXPECT_EQ(global->computeMarkPosition(v, 6, 4), std::make_pair(10 + 100 - 0 - 6, 20));
    v.alignMode = 2;
    EXPECT_EQ(global->computeMarkPosition(v, 6, 4), std::make_pair(10 + 100 - 6, 20 + 60 - 4));
}

}
