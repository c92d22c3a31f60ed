// The screen root: dirty rectangles, merging, repaint and presentation through the flipper, and
// the input root's hover, clicks, capture and keys.
#include "core/FramePacer.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MainLoop.h"
#include "core/MainLoopTimeWaitObject.h"
#include "core/TimerTask.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "platform/VirtualKey.h"
#include "raster3d/Canvas.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/FakeInputWaiter.h"
#include "tests/support/ui/ScreenFakes.h"
#include "ui/ComponentHandle.h"
#include "ui/ScreenComponentFliper.h"
#include "ui/ScreenInputComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace ruvo::imagecompo;
using ruvo::test::ColorComponent;
using ruvo::test::EventLog;
using ruvo::test::FakeScreen2D;
using ruvo::test::pumpMessages;

namespace {

using Rects = std::vector<Rect>;
using Log = std::vector<std::string>;

// The screen, root and flipper are members declared in that order, so the flipper is built on an
// existing root. The fake screen records what is invalidated and presented, and the log collects
// listener events.
struct ScreenFixture : ::testing::Test {
    std::shared_ptr<FakeScreen2D> screen = std::make_shared<FakeScreen2D>(200, 100);
    ComponentPtr<ScreenInputComponent> root = makeComponent<ScreenInputComponent>(screen);
    ScreenComponentFliper fliper { root.get() };
    Log log;

    void SetUp() override
    {
        root->setVisible(true);
        root->setFocusable(true);
    }

    // The rectangle is the component's own extent from (0,0), and setPosition places it in its
    // parent at (x, y). Components go to the root unless a parent is given.
    ComponentPtr<ColorComponent> add(const char* name, Rect rect, int32_t x, int32_t y, Component* parent = nullptr)
    {
        auto c = makeComponent<ColorComponent>(name, 0xFF808080u);
        c->setRect(rect);
        c->setPosition(x, y);
        c->setVisible(true);
        c->setFocusable(true);
        (parent ? parent : root.get())->addChild(c.get());
        return c;
    }

    // One flipper turn with the presentation state cleared.
    void turn()
    {
        // Clearing the record first means each check sees only the rectangles of this one turn.
        screen->invalidated.clear();
        fliper.process();
    }

    Log drain()
    {
        // Pumping first delivers the queued listener events. std::exchange then returns them and
        // leaves the log empty for the next step.
        pumpMessages();
        return std::exchange(log, {});
    }
};

using ScreenRoot = ScreenFixture;
using ScreenInput = ScreenFixture;

}

TEST_F(ScreenRoot, TheFirstTurnRepaintsAndPresentsTheWholeScreen)
{
    EXPECT_TRUE(root->isAllDirty());
    // A wait time of 0 means the flipper has work now. After the turn it reports InfiniteWaitMs
    // because nothing is left.
    EXPECT_EQ(fliper.getWaitTimeMs(0), 0u);
    turn();
    EXPECT_EQ(screen->invalidated, (Rects { { 0, 0, 200, 100 } }));
    EXPECT_EQ(screen->presents, 1);
    EXPECT_EQ(screen->frames, 1);
    EXPECT_TRUE(root->getDirtyRects().empty());
    EXPECT_EQ(fliper.getWaitTimeMs(0), ruvo::core::InfiniteWaitMs);

    // A partial change presents its own rectangles; a screen that is still presenting ends the
    // frame only when it is done.
    auto a = add("a", { 0, 0, 10, 10 }, 20, 20);
    screen->presenting = true;
    turn();
    EXPECT_EQ(screen->invalidated, (Rects { { 20, 20, 10, 10 } }));
    EXPECT_EQ(screen->frames, 1);
    // While the screen is still presenting, the flipper asks to be woken after 2 ms rather than
    // ending the frame.
    EXPECT_EQ(fliper.getWaitTimeMs(0), 2u);
    screen->presenting = false;
    EXPECT_EQ(fliper.getWaitTimeMs(0), 0u);
    turn();
    EXPECT_EQ(screen->frames, 2);
    EXPECT_EQ(screen->presents, 2);

    // A screen that asks for a full redraw gets the whole screen.
    screen->fullRedraw = true;
    // A full-redraw request alone makes the flipper ready at once.
    EXPECT_EQ(fliper.getWaitTimeMs(0), 0u);
    turn();
    EXPECT_EQ(screen->invalidated, (Rects { { 0, 0, 200, 100 } }));
}

// A component that changes every 4 ms for a simulated second, on the main loop with the fake clock:
// the paced flipper presents once per 60 Hz display frame, each time the latest picture, and the
// loop sleeps between frames instead of presenting every change.
TEST_F(ScreenRoot, APacedFlipperPresentsAtMostOncePerDisplayFrame)
{
    // The fake clock is installed before the pacer and loop are built.
    ruvo::test::FakeClock::install();
    auto a = add("a", { 0, 0, 10, 10 }, 20, 20);
    struct Changer : ruvo::core::TimerTask {
        Component* target { nullptr };
        int changes { 0 };
        void run() override
        {
            ++changes;
            target->invalidate(target->getRect());
        }
    } changer;
    changer.target = a.get();
    ruvo::core::FramePacer pacer;
    // Display index 0 gives a 60 Hz period of 16666666 ns, which the test asserts.
    pacer.setPeriodNs(ruvo::core::displayFramePeriodNs(0));
    EXPECT_EQ(pacer.periodNs(), 16666666u);
    fliper.setFramePacer(&pacer);
    ruvo::test::FakeInputWaiter waiter;
    ruvo::core::MainLoop loop;
    loop.setInputWaiter(&waiter);
    loop.addWaitObject(&ruvo::core::GlobalTimerTaskManager::getInstance());
    loop.addWaitObject(&fliper);

    // The waiter records the timeout of every wait. The first pass waits 0 because the first frame
    // is due at once.
    loop.runPass(); // the first frame goes at once
    EXPECT_EQ(waiter.waits, std::vector<uint32_t> { 0 });
    EXPECT_EQ(screen->presents, 1);
    waiter.waits.clear();
    ruvo::core::TimerTask::scheduleFixedRateAfter(&changer, 4, 4);
    const uint32_t end = ruvo::test::FakeClock::milliseconds() + 1000;
    while (ruvo::test::FakeClock::milliseconds() < end)
        loop.runPass();
    changer.cancel();
    // A change every 4 ms, starting at 4 ms, over 1000 ms gives 250 changes, while only about 60
    // frames are presented.
    EXPECT_EQ(changer.changes, 250);
    EXPECT_GE(screen->presents, 1 + 59);
    EXPECT_LE(screen->presents, 1 + 61);
    // blockedForever counts waits without a timeout, and there must be none while changes keep
    // coming.
    EXPECT_EQ(waiter.blockedForever, 0);
    // Every wait was one for the next change or the next display frame, none a busy turn.
    EXPECT_EQ(std::count(waiter.waits.begin(), waiter.waits.end(), 0u), 0);

    // What changed after the last frame is presented in the next one.
    a->invalidate(a->getRect());
    // Two passes are enough for a change made after the last frame to be presented and for the
    // dirty list to empty.
    loop.runPass();
    loop.runPass();
    EXPECT_TRUE(root->getDirtyRects().empty());
    EXPECT_EQ(fliper.getWaitTimeMs(ruvo::test::FakeClock::nowNs()), ruvo::core::InfiniteWaitMs);
}

TEST_F(ScreenRoot, DirtyRectanglesAreKeptFewAndSmall)
{
    turn();
    struct Case {
        const char* what;
        Rect invalidated;
        Rects expected;
    };
    // Each case adds to the list left by the ones before it. In the area case the entries hold
    // 2500 + 100 + 14000 + 9500 = 26100 pixels, more than the screen's 20000, so the list becomes
    // one whole-screen entry.
    std::vector<Case> cases = {
        { "first", { 10, 10, 20, 20 }, { { 10, 10, 20, 20 } } },
        { "inside an entry adds nothing", { 12, 12, 5, 5 }, { { 10, 10, 20, 20 } } },
        { "containing an entry replaces it", { 0, 0, 50, 50 }, { { 0, 0, 50, 50 } } },
        { "clipped to the screen", { 190, 90, 50, 50 }, { { 0, 0, 50, 50 }, { 190, 90, 10, 10 } } },
        { "outside the screen", { 300, 0, 5, 5 }, { { 0, 0, 50, 50 }, { 190, 90, 10, 10 } } },
        { "appended", { 50, 0, 140, 100 }, { { 0, 0, 50, 50 }, { 190, 90, 10, 10 }, { 50, 0, 140, 100 } } },
        { "more area than the screen", { 0, 50, 190, 50 }, { { 0, 0, 200, 100 } } },
        { "nothing is added to a whole screen", { 1, 1, 1, 1 }, { { 0, 0, 200, 100 } } },
    };
    for (const Case& c : cases) {
        root->invalidate(c.invalidated);
        EXPECT_EQ(root->getDirtyRects(), c.expected) << c.what;
    }

    turn();
    // The 128 one-pixel rectangles lie 3 pixels apart, so none overlap or touch and each is kept
    // as its own entry.
    for (int i = 0; i < 128; ++i)
        root->invalidate({ (i % 64) * 3, (i / 64) * 3, 1, 1 });
    EXPECT_EQ(root->getDirtyRects().size(), 128u);
    // A 129th separate rectangle turns the list into an all-dirty state.
    root->invalidate({ 0, 50, 1, 1 });
    EXPECT_TRUE(root->isAllDirty());
}

TEST_F(ScreenRoot, OverlapsMergeOnlyWhenTheUnionIsNoLargerAndPaintingStartsAlike)
{
    // The opaque cover spans x 100..114, which makes painting start at different components inside
    // and outside it.
    auto cover = add("cover", { 0, 0, 15, 10 }, 100, 0);
    cover->setOpaque(true);
    turn();
    struct Case {
        const char* what;
        Rects dirty;
        Rects merged;
    };
    // Side by side, the union of 30x10 = 300 is smaller than the 400 summed, so the two merge.
    // Diagonally, the 30x30 = 900 union exceeds the 800 summed, so both stay. In the chain, 0..20
    // merges with 15..45 into 0..45, which then merges with 40..60.
    std::vector<Case> cases = {
        { "side by side", { { 0, 0, 20, 10 }, { 10, 0, 20, 10 } }, { { 0, 0, 30, 10 } } },
        { "diagonal union is larger", { { 0, 0, 20, 20 }, { 10, 10, 20, 20 } }, { { 0, 0, 20, 20 }, { 10, 10, 20, 20 } } },
        { "touching edges do not overlap", { { 0, 0, 10, 10 }, { 10, 0, 10, 10 } }, { { 0, 0, 10, 10 }, { 10, 0, 10, 10 } } },
        { "different start components", { { 100, 0, 10, 10 }, { 105, 0, 20, 10 } },
            { { 100, 0, 10, 10 }, { 105, 0, 20, 10 } } },
        { "chains merge again from the start", { { 0, 0, 20, 10 }, { 40, 0, 20, 10 }, { 15, 0, 30, 10 } },
            { { 0, 0, 60, 10 } } },
    };
    for (const Case& c : cases) {
        for (const Rect& r : c.dirty)
            root->invalidate(r);
        root->mergeDirtyRects();
        EXPECT_EQ(root->getDirtyRects(), c.merged) << c.what;
        int64_t area = 0;
        for (const Rect& r : root->getDirtyRects())
            area += rectArea(r);
        // The tracked dirty area must equal the sum of the entries' areas after merging.
        EXPECT_EQ(root->getDirtyArea(), area) << c.what;
        turn();
    }
}

// Each turn repaints the dirty parts into the fake screen's back buffer, where pixel() reads them
// as 0xRRGGBB.
TEST_F(ScreenRoot, RepaintDrawsTheDirtyPartsIntoTheBackBuffer)
{
    auto a = add("a", { 0, 0, 10, 10 }, 20, 20);
    a->setColor(0xFF112233);
    turn();
    EXPECT_EQ(screen->pixel(20, 20), 0x112233u);
    EXPECT_EQ(screen->pixel(19, 20), 0u); // the root paints nothing itself
    a->setColor(0xFF445566);
    a->invalidateRect();
    turn();
    EXPECT_EQ(screen->pixel(29, 29), 0x445566u);
    // With partial presentation turned off, a small change presents the whole screen.
    screen->partial = false;
    a->invalidateRect();
    turn();
    EXPECT_EQ(screen->invalidated, (Rects { { 0, 0, 200, 100 } }));
}

// A veiled component shows plain black on the screen, its children too, while components above it
// still show; whatever else paints it (a transition's capture) sees it as it is. A repaint that
// would start at a child under the veil (an opaque child covering the dirty part) paints black too.
TEST_F(ScreenRoot, AVeiledComponentShowsPlainBlackOnTheScreenOnly)
{
    auto game = add("game", { 0, 0, 100, 50 }, 0, 0);
    game->setColor(0xFF112233);
    game->setOpaque(true);
    auto part = add("part", { 0, 0, 10, 10 }, 10, 10, game.get());
    part->setColor(0xFF445566);
    part->setOpaque(true);
    auto window = add("window", { 0, 0, 20, 20 }, 90, 20);
    window->setColor(0xFF778899);
    turn();
    ASSERT_EQ(screen->pixel(5, 5), 0x112233u);

    game->setVeiled(true);
    EXPECT_TRUE(root->hasWork());
    turn();
    EXPECT_EQ(screen->pixel(5, 5), 0u);
    EXPECT_EQ(screen->pixel(15, 15), 0u);
    EXPECT_EQ(screen->pixel(95, 25), 0x778899u);
    // The part's pixels are overwritten with white, so the next repaint must paint them black
    // again rather than leave them.
    ruvo::image::setRect(screen->getCanvas()->getImage().get(), 10, 10, 10, 10, 0xFFFFFFFF);
    part->invalidateRect();
    turn();
    EXPECT_EQ(screen->invalidated, (Rects { { 10, 10, 10, 10 } }));
    EXPECT_EQ(screen->pixel(15, 15), 0u);

    // Painting the tree into a separate canvas shows the part's real colour despite the veil.
    std::shared_ptr<ruvo::image::ImageBRGB> captured = ruvo::image::createImageBRGB(200, 100, 4);
    ruvo::screen2d::Canvas capture(captured);
    game->paintTree(capture);
    const uint8_t* p = captured->pixelAddress(15, 15);
    EXPECT_EQ((uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0], 0x445566u);

    game->setVeiled(false);
    turn();
    EXPECT_EQ(screen->pixel(5, 5), 0x112233u);
    EXPECT_EQ(screen->pixel(15, 15), 0x445566u);
}

// presentWhole repaints and presents the whole screen at once, held or not, with the caller's step
// (a window shown) between the repaint and the present.
TEST_F(ScreenRoot, PresentWholeDrawsThenRunsTheStepThenPresents)
{
    auto a = add("a", { 0, 0, 10, 10 }, 20, 20);
    a->setColor(0xFF112233);
    // While held, process presents nothing.
    fliper.setHeld(true);
    fliper.process();
    EXPECT_EQ(screen->presents, 0);
    bool drawnBefore = false;
    int presentsBefore = -1;
    // The callback records what the screen shows before the present, to prove that the repaint ran
    // first and the present afterwards.
    fliper.presentWhole([&] {
        drawnBefore = screen->pixel(20, 20) == 0x112233u;
        presentsBefore = screen->presents;
    });
    EXPECT_TRUE(drawnBefore);
    EXPECT_EQ(presentsBefore, 0);
    EXPECT_EQ(screen->presents, 1);
    EXPECT_EQ(screen->invalidated, (Rects { { 0, 0, 200, 100 } }));
    EXPECT_EQ(fliper.getPresentedFrames(), 1u);
    EXPECT_TRUE(root->getDirtyRects().empty());
}

// Listener coordinates are local to the component: a sits at (10,10), so the press at (20,20) is
// logged at (10,10). The n value is the click count passed to the press.
TEST_F(ScreenInput, ClicksNeedPressAndReleaseOnTheSameComponent)
{
    auto a = add("a", { 0, 0, 50, 50 }, 10, 10);
    auto b = add("b", { 0, 0, 50, 50 }, 100, 10);
    EventLog aLog("a", log);
    EventLog bLog("b", log);
    a->addMouseListener(&aLog);
    b->addMouseListener(&bLog);

    root->leftDown(20, 20, 1, false);
    root->leftUp(21, 20, 0);
    EXPECT_EQ(drain(), (Log { "a leftPressed a 10,10 n1", "a leftReleased a 11,10", "a leftClicked a 11,10" }));
    root->leftDown(20, 20, 1, true);
    // A press on a and a release over b send the release to b and produce no click.
    root->leftUp(110, 20, 0);
    EXPECT_EQ(drain(), (Log { "a leftPressed a 10,10 n2", "b leftReleased b 10,10" }));
    // The right click on b logs only the click, and the wheel goes to a, the component under
    // (30,30), at local (20,20).
    root->rightDown(120, 20, 2, false);
    root->rightUp(120, 20, 0);
    root->wheel(30, 30, 0, -120);
    EXPECT_EQ(drain(), (Log { "b rightClicked b 20,10", "a wheel a 20,20 d-120" }));
    EXPECT_EQ(root->getHoverTarget(), nullptr); // presses do not move the hover target
}

// c sits at (5,5) inside a, so its screen origin is (15,15) and (17,17) is inside c.
TEST_F(ScreenInput, CapturesRedirectThePointer)
{
    auto a = add("a", { 0, 0, 50, 50 }, 10, 10);
    auto c = add("c", { 0, 0, 10, 10 }, 5, 5, a.get());
    EventLog aLog("a", log);
    EventLog cLog("c", log);
    a->addMouseListener(&aLog);
    c->addMouseListener(&cLog);

    // With captureMouse(true), a receives the move even though the pointer is over its child c.
    EXPECT_TRUE(a->captureMouse(true));
    root->mouseMove(17, 17, 0);
    EXPECT_EQ(drain(), (Log { "a entered a 7,7", "a moved a 7,7" }));
    // Releasing the capture retargets the hover at once, from a to c at local (2,2), without any
    // new pointer move.
    a->releaseMouse();
    EXPECT_EQ(drain(), (Log { "a exited a 2,2", "c entered c 2,2" }));

    // After captureMouse(false), c, the child under the pointer, still receives the move. The move
    // to (150,80), outside a, exits c and enters a at local (140,70).
    EXPECT_TRUE(a->captureMouse(false));
    root->mouseMove(18, 17, 0);
    root->mouseMove(150, 80, 0);
    EXPECT_EQ(drain(), (Log { "c moved c 3,2", "c exited c 140,70", "a entered a 140,70", "a moved a 140,70" }));

    // A capture whose component left the tree is dropped at the next lookup.
    root->removeChild(a.get());
    // The capture is dropped and hover falls back to the root, with no events logged.
    root->mouseMove(150, 80, 0);
    EXPECT_EQ(drain(), Log {});
    EXPECT_EQ(root->getHoverTarget(), root.get());
}

TEST_F(ScreenInput, HoverFollowsComponentsThatMoveUnderARestingPointer)
{
    auto b = add("b", { 0, 0, 50, 50 }, 100, 10);
    EventLog bLog("b", log);
    b->addMouseListener(&bLog);
    turn();
    root->mouseMove(70, 20, 0);
    EXPECT_EQ(root->getHoverTarget(), root.get());
    // Moving b under the resting pointer sends nothing immediately.
    b->setPosition(60, 10);
    EXPECT_TRUE(drain().empty());
    // The hover is re-checked on the turn: b now spans x 60..109, so the pointer at 70 enters it
    // at local (10,10).
    turn();
    EXPECT_EQ(drain(), (Log { "b entered b 10,10" }));
    // Leaving the screen exits the hovered component and clears the hover target.
    root->mouseLeave();
    EXPECT_EQ(drain(), (Log { "b exited b 0,0" }));
    EXPECT_EQ(root->getHoverTarget(), nullptr);
}

TEST_F(ScreenInput, KeysReachTheFocusedComponentWithModifiers)
{
    auto a = add("a", { 0, 0, 50, 50 }, 10, 10);
    EventLog aLog("a", log);
    EventLog rootLog("root", log);
    a->addKeyListener(&aLog);
    a->addFocusListener(&aLog);
    root->addFocusListener(&rootLog);
    a->requestFocus();
    drain();

    bool handled = false;
    // No key listener takes the key, so handled stays false.
    root->key(handled, 65, true, false);
    EXPECT_FALSE(handled); // nobody takes it: the window goes on with it
    aLog.handleKeys = true;
    // The modifier value in the log comes from these two keys being recorded as down.
    screen->input.keysDown[0] = ruvo::core::VK_SHIFT;
    screen->input.keysDown[1] = ruvo::core::VK_CONTROL;
    root->key(handled, 65, true, false);
    EXPECT_TRUE(handled);
    handled = false;
    // The character 0x3042 is logged in decimal as 12354.
    root->character(handled, 0x3042, false);
    EXPECT_TRUE(handled);
    // Deactivation sends focusLost to the root first and then to a, and activation sends
    // focusGained in the same order.
    root->deactivate();
    root->activate();
    EXPECT_EQ(drain(), (Log { "a keyPressed a 65 m5", "a keyTyped a 12354 m5", "root focusLost", "a focusLost",
                           "root focusGained", "a focusGained" }));

    // The IME position is given in a's coordinates and passed on in screen coordinates: (3,4) plus
    // a's origin (10,10) gives (13,14).
    a->setImePosition(3, 4);
    EXPECT_EQ(screen->input.imePositions, (std::vector<Point> { { 13, 14 } }));
}

TEST_F(ScreenInput, HoverTargetInsideARemovedSubtreeIsForgotten)
{
    auto panel = add("panel", { 0, 0, 100, 80 }, 10, 10);
    auto inner = add("inner", { 0, 0, 40, 40 }, 10, 10, panel.get());
    root->mouseMove(30, 30, 0);
    drain();
    ASSERT_EQ(root->getHoverTarget(), inner.get());
    // The subtree leaves and is freed with the hovered child in it.
    root->removeChild(panel.get());
    // The hover is cleared as soon as the subtree leaves, before the last references to it are
    // dropped.
    EXPECT_EQ(root->getHoverTarget(), nullptr);
    inner = nullptr;
    panel = nullptr;
    // The next move hit-tests afresh and lands on the root.
    root->mouseMove(31, 30, 0);
    EXPECT_EQ(root->getHoverTarget(), root.get());
}
