// Input components: hit testing, routed mouse events, focus and the key target search.
#include "tests/support/ui/ScreenFakes.h"
#include "ui/ComponentHandle.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ruvo::imagecompo;
using ruvo::test::ColorComponent;
using ruvo::test::EventLog;
using ruvo::test::nameOf;
using ruvo::test::pumpMessages;

namespace {

using Log = std::vector<std::string>;

// Tree: root holds back (z order 10) and win at (10, 10); win holds w1 at (5, 5) and w2 at (30,
// 5), both 20x20. All are visible and focusable.
struct InputFixture : ::testing::Test {
    ComponentPtr<ColorComponent> root = make("root", { 0, 0, 100, 100 }, 0, 0, 0);
    ComponentPtr<ColorComponent> back = make("back", { 0, 0, 100, 100 }, 0, 0, 10);
    ComponentPtr<ColorComponent> win = make("win", { 0, 0, 60, 60 }, 10, 10, 0);
    ComponentPtr<ColorComponent> w1 = make("w1", { 0, 0, 20, 20 }, 5, 5, 0);
    ComponentPtr<ColorComponent> w2 = make("w2", { 0, 0, 20, 20 }, 30, 5, 0);
    Log log;

    static ComponentPtr<ColorComponent> make(const char* name, Rect rect, int32_t x, int32_t y, int32_t z)
    {
        auto c = makeComponent<ColorComponent>(name, 0xFF000000u);
        c->setRect(rect);
        c->setPosition(x, y);
        c->setZOrder(z);
        c->setVisible(true);
        c->setFocusable(true);
        return c;
    }

    // Pumps after building the tree so nothing queued during setup reaches a test's log.
    void SetUp() override
    {
        root->addChild(back.get());
        root->addChild(win.get());
        win->addChild(w1.get());
        win->addChild(w2.get());
        pumpMessages();
    }

    // Gives the found component's name and its local coordinates; outX and outY stay -1 when
    // nothing is found.
    std::string hit(int32_t x, int32_t y, uint32_t mask)
    {
        int32_t outX = -1;
        int32_t outY = -1;
        InputableComponent* found = root->findInputTargetAt(x, y, outX, outY, mask);
        return nameOf(found) + " " + std::to_string(outX) + "," + std::to_string(outY);
    }

    // Pumps queued messages before taking the log, so every delivered event is included, and
    // leaves log empty.
    Log drain()
    {
        pumpMessages();
        return std::exchange(log, {});
    }
};

using InputRouting = InputFixture;

}

// Setups run in order and are never undone, so each case sees all earlier changes. Example: (20,
// 20) is (10, 10) inside win and (5, 5) inside w1.
TEST_F(InputRouting, HitTesting)
{
    // w3 spans x 80 to 90 on screen, beyond win's 60-pixel width, so it is found only once win
    // stops clipping children.
    auto w3 = make("w3", { 0, 0, 10, 10 }, 70, 0, 0);
    win->addChild(w3.get()); // outside win's rectangle
    struct Case {
        const char* what;
        std::function<void()> setup;
        int32_t x, y;
        uint32_t mask;
        std::string expected;
    };
    // (36, 20) is (26, 10) in win, between w1 (5 to 25) and w2 (30 to 50); back, at z order 10, is
    // found only where win does not cover.
    std::vector<Case> cases = {
        { "front child", [] {}, 20, 20, 1, "w1 5,5" },
        { "behind the window", [] {}, 5, 5, 1, "back 5,5" },
        { "window between its children", [] {}, 36, 20, 4, "win 26,10" },
        { "clipped child outside its parent", [] {}, 85, 15, 1, "back 85,15" },
        { "unclipped parent", [&] { win->setClipChildren(false); }, 85, 15, 1, "w3 5,5" },
        { "mask bit skips left presses", [&] { w1->setIgnoredMouseMask(4); }, 20, 20, 4, "win 10,10" },
        { "but not moves", [] {}, 20, 20, 1, "w1 5,5" },
        { "transparent subtree", [&] { win->setMouseTransparent(true); }, 20, 20, 1, "back 20,20" },
        { "input disabled blocks what is behind", [&] { win->setMouseTransparent(false); win->setInputEnabled(false); },
            20, 20, 1, "win 10,10" },
        { "hidden children are not searched", [&] { win->setInputEnabled(true); win->setChildrenVisible(false); }, 20,
            20, 1, "win 10,10" },
        { "unless they take input while hidden", [&] { win->setChildrenTakeInputWhenHidden(true); }, 20, 20, 1,
            "w1 5,5" },
        { "outside everything", [] {}, 150, 20, 1, "none -1,-1" },
    };
    for (const Case& c : cases) {
        c.setup();
        EXPECT_EQ(hit(c.x, c.y, c.mask), c.expected) << c.what;
    }
}

// The target's direct mouse listener runs first, then preview listeners from root down to the
// target, then routed listeners from the target up to root; handleRouted on w1 stops the climb
// before win.
TEST_F(InputRouting, RoutedEventsPreviewDownAndBubbleUpUntilHandled)
{
    EventLog winLog("win", log);
    EventLog widgetLog("w1", log);
    EventLog rootLog("root", log);
    win->addRoutedListener(InputableComponent::LeftPressList, &winLog);
    win->addRoutedListener(InputableComponent::LeftPressPreviewList, &winLog);
    root->addRoutedListener(InputableComponent::LeftPressPreviewList, &rootLog);
    w1->addRoutedListener(InputableComponent::LeftPressList, &widgetLog);
    w1->addRoutedListener(InputableComponent::LeftPressList, &widgetLog); // duplicate ignored
    w1->addMouseListener(&widgetLog);

    InputableComponent::dispatchMouseEvent({ w1.get(), MouseEvent::LeftPress, 1, 5, 6, 1, 0 }, 4);
    EXPECT_EQ(drain(), (Log {
        "w1 leftPressed w1 5,6 n1",
        "root rPreviewLeftPressed w1 from root",
        "win rPreviewLeftPressed w1 from win",
        "w1 rLeftPressed w1 from w1",
        "win rLeftPressed w1 from win",
    }));

    widgetLog.handleRouted = true;
    InputableComponent::dispatchMouseEvent({ w1.get(), MouseEvent::LeftPress, 1, 5, 6, 1, 0 }, 4);
    EXPECT_EQ(drain(), (Log {
        "w1 leftPressed w1 5,6 n1",
        "root rPreviewLeftPressed w1 from root",
        "win rPreviewLeftPressed w1 from win",
        "w1 rLeftPressed w1 from w1",
    }));

    // Entered goes to the target's own list only; a target without input gets nothing.
    win->addRoutedListener(InputableComponent::EnterList, &winLog);
    w1->addRoutedListener(InputableComponent::EnterList, &widgetLog);
    InputableComponent::dispatchMouseEvent({ w1.get(), MouseEvent::Entered, 0, 1, 1, 0, 0 }, 0);
    EXPECT_EQ(drain(), (Log { "w1 entered w1 1,1", "w1 rEntered w1 from w1" }));
    w1->setInputEnabled(false);
    InputableComponent::dispatchMouseEvent({ w1.get(), MouseEvent::LeftPress, 1, 5, 6, 1, 0 }, 0);
    EXPECT_TRUE(drain().empty());

    // A listener removed before delivery is not called.
    w1->setInputEnabled(true);
    InputableComponent::dispatchMouseEvent({ w1.get(), MouseEvent::Move, 0, 2, 2, 0, 0 }, 0);
    w1->removeMouseListener(&widgetLog);
    {
        // dying is removed inside this block, before drain pumps its event and before it is
        // destroyed.
        EventLog dying("dying", log);
        w1->addMouseListener(&dying);
        InputableComponent::dispatchMouseEvent({ w1.get(), MouseEvent::Move, 0, 2, 2, 0, 0 }, 0);
        w1->removeMouseListener(&dying);
    }
    EXPECT_EQ(drain(), (Log { "w1 moved w1 2,2" }));
}

// requestFocus returns 1 when focus moves, 2 when the component already has it and 0 when it is
// hidden; the first focus inside win also gives win focusGained.
TEST_F(InputRouting, FocusMovesWithinTheFocusedWindow)
{
    EventLog winLog("win", log);
    EventLog w1Log("w1", log);
    EventLog w2Log("w2", log);
    win->addFocusListener(&winLog);
    w1->addFocusListener(&w1Log);
    w2->addFocusListener(&w2Log);

    EXPECT_EQ(w1->requestFocus(), 1);
    EXPECT_EQ(drain(), (Log { "win focusGained", "w1 focusGained" }));
    EXPECT_TRUE(w1->hasFocus());

    EXPECT_EQ(w2->requestFocus(), 1);
    EXPECT_EQ(drain(), (Log { "w1 focusLost", "w2 focusGained" }));
    EXPECT_EQ(w2->requestFocus(), 2);
    EXPECT_TRUE(drain().empty());
    EXPECT_FALSE(w1->hasFocus());

    w1->setVisible(false);
    EXPECT_EQ(w1->requestFocus(), 0);
    w1->setVisible(true);

    // Focus passes from w2 to w1, and win's focused child follows.
    w2->refocusParent();
    EXPECT_EQ(drain(), (Log { "w2 focusLost", "w1 focusGained" }));
    EXPECT_EQ(win->getFocusedChild(), w1.get());

    // Removing the focused child clears win's focused child.
    win->removeChild(w1.get());
    EXPECT_EQ(win->getFocusedChild(), nullptr);
}

// The search follows the focus chain root, win, w1 and returns the component whose listener takes
// the key; a preview on win wins over w1 handling it, and a non-focusable w1 drops out of the
// chain.
TEST_F(InputRouting, KeysGoDownTheFocusChain)
{
    EventLog winLog("win", log);
    EventLog w1Log("w1", log);
    win->addKeyListener(&winLog);
    w1->addKeyListener(&w1Log);
    w1->requestFocus();
    KeyEvent key;
    key.keyCode = 13;

    EXPECT_EQ(InputableComponent::findKeyTarget(root.get(), key), nullptr);
    w1Log.handleKeys = true;
    EXPECT_EQ(InputableComponent::findKeyTarget(root.get(), key), w1.get());
    winLog.previewKeys = true;
    EXPECT_EQ(InputableComponent::findKeyTarget(root.get(), key), win.get());
    winLog.previewKeys = false;
    w1->setFocusable(false);
    EXPECT_EQ(InputableComponent::findKeyTarget(root.get(), key), nullptr);
    winLog.handleKeys = true;
    EXPECT_EQ(InputableComponent::findKeyTarget(root.get(), key), win.get());
    // Flushes the focus events queued by requestFocus.
    drain();
}
