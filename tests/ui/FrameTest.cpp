// Frames: a small window built from a style sheet, drawn headless; activation, focus entry and
// cycling, closing and close events.
#include "core/MemFunEventListener.h"
#include "tests/support/ui/ScreenFakes.h"
#include "tests/support/ui/WidgetFixtures.h"
#include "ui/Frame.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/ScreenComponentFliper.h"
#include "ui/ScreenInputComponent.h"
#include "ui/StyleRuleStore.h"

#include <gtest/gtest.h>

using namespace ruvo::qiv;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::ScreenInputComponent;
using ruvo::test::FakeScreen2D;
using ruvo::test::pumpMessages;

namespace {

// .win lays children out in a 2-column grid with 4 pixel gaps, a 2 pixel blue border on a dark
// body, and 3 pixels of padding. .b makes each button 20 × 10 and gives it different colours for
// the normal, hovered and disabled states.
const char* const Sheet = R"(
.win {
  layout: GridLayout { cols: 2; gap-col: 4px; gap-row: 4px; };
  background-shape: FilledRectShape { color: #ff0000ff; color-body: #ff303030; border-width: 2px; };
  padding-left: 3px; padding-top: 3px; padding-right: 3px; padding-bottom: 3px;
}
.b {
  width: 20px; height: 10px;
  view: ButtonView {
    shape: FilledRectShape { color: #ff00ff00; border-width: 0; };
    shape-hovered: FilledRectShape { color: #ffff0000; border-width: 0; };
    shape-disabled: FilledRectShape { color: #ff808080; border-width: 0; };
  };
}
)";

// Records each event's code, with onOther adding 100, so one list shows both the order of
// deliveries and which handler ran.
struct Owner : ruvo::core::MemFunEventListener {
    std::vector<int> closes;
    void onFrame(const FrameEvent& e) { closes.push_back(e.code); }
    void onOther(const FrameEvent& e) { closes.push_back(100 + e.code); }
};

using Invoker = ruvo::core::MemFun1InvokerImpl<Owner, FrameEvent>;

// A 200 × 100 fake screen under a root component that is made visible and focusable;
// fliper.process draws the tree onto the screen so pixels can be probed.
class Frames : public ::testing::Test {
protected:
    std::shared_ptr<FakeScreen2D> screen = std::make_shared<FakeScreen2D>(200, 100);
    ComponentPtr<ScreenInputComponent> root = makeComponent<ScreenInputComponent>(screen);
    ruvo::imagecompo::ScreenComponentFliper fliper { root.get() };

    void SetUp() override
    {
        ruvo::qiv::test::useDefaultKeys();
        ruvo::qiv::test::useStyleSheet(Sheet);
        root->setVisible(true);
        root->setFocusable(true);
    }
    void TearDown() override
    {
        // Frames are removed and messages pumped before the shared rule store is cleared, so no
        // posted work outlives the test.
        root->removeAllChildren();
        pumpMessages();
        StyleRuleStore::instance().clear();
    }

    // A frame of n buttons, packed, centred and shown.
    ComponentPtr<Frame> window(int n, std::vector<ComponentPtr<PushButton>>& buttons, bool show = true)
    {
        // The frame gets class win and each button class b, which the sheet's selectors match;
        // pack then sizes the frame and centerInParent places it.
        auto frame = makeComponent<Frame>(root.get(), "", "win");
        for (int i = 0; i < n; ++i)
            buttons.push_back(makeComponent<PushButton>(frame.get(), "", "b"));
        frame->pack();
        frame->centerInParent();
        // With show false the frame is not activated and stays hidden.
        if (show)
            frame->activate(true);
        pumpMessages();
        return frame;
    }

    void key(int code, int modifiers = 0)
    {
        bool handled = false;
        // A press and a release go through the root. Shift is simulated by writing 16 into the
        // first slot of the fake input's key table, which is cleared again after the release.
        screen->input.keysDown[0] = modifiers & 1 ? 16 : 0; // Shift
        root->key(handled, code, true, false);
        root->key(handled, code, false, false);
        screen->input.keysDown[0] = 0;
        pumpMessages();
    }
};

TEST_F(Frames, DrawnFromTheStyleSheet)
{
    std::vector<ComponentPtr<PushButton>> b;
    auto frame = window(2, b);
    // 2 buttons of 20 x 10 with a 4 pixel gap, inside 2 pixels of border and 3 of padding.
    EXPECT_EQ(frame->getRect().width, 54);
    EXPECT_EQ(frame->getRect().height, 20);
    // Centred in 200 × 100: (200 − 54) / 2 = 73 and (100 − 20) / 2 = 40. Inside the frame the
    // second button sits at 2 + 3 + 20 + 4 = 29 and 2 + 3 = 5.
    EXPECT_EQ(frame->getX(), 73);
    EXPECT_EQ(frame->getY(), 40);
    EXPECT_EQ(b[1]->getX(), 29);
    EXPECT_EQ(b[1]->getY(), 5);
    fliper.process();
    struct Probe {
        int32_t x, y;
        uint32_t rgb;
    } probes[] = {
        { 73, 40, 0x0000FF }, { 126, 59, 0x0000FF }, // border corners
        { 75, 42, 0x303030 }, { 99, 45, 0x303030 }, // body, the gap between the buttons
        { 78, 45, 0x00FF00 }, { 97, 54, 0x00FF00 }, { 102, 45, 0x00FF00 },
        { 72, 40, 0 }, { 127, 60, 0 }, // outside
    };
    // Probes use screen coordinates. The first button covers 78..97 by 45..54, the gap between the
    // buttons covers 98..101, and the second button starts at 102.
    for (const Probe& p : probes)
        EXPECT_EQ(screen->pixel(p.x, p.y), p.rgb) << p.x << "," << p.y;
    // The pointer over the second button switches it to its hovered shape, while the first keeps
    // its normal one.
    root->mouseMove(105, 48, 0);
    pumpMessages();
    fliper.process();
    EXPECT_EQ(screen->pixel(105, 48), 0xFF0000u);
    EXPECT_EQ(screen->pixel(80, 48), 0x00FF00u);
    b[0]->setEnabled(false);
    pumpMessages();
    fliper.process();
    // The disabled button is redrawn with its disabled shape.
    EXPECT_EQ(screen->pixel(80, 48), 0x808080u);
}

TEST_F(Frames, ActivateWithAndWithoutFocus)
{
    std::vector<ComponentPtr<PushButton>> b1, b2;
    auto first = window(1, b1);
    EXPECT_TRUE(first->hasFocus());
    auto second = window(1, b2, false);
    EXPECT_FALSE(second->isVisible());
    // activate(false) shows a frame without taking the focus; activate(true) below moves the focus
    // over from the first frame.
    second->activate(false);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(second->hasFocus());
    EXPECT_TRUE(first->hasFocus());
    second->activate(true);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_FALSE(first->hasFocus());
}

TEST_F(Frames, NavigationKeysEnterTheFrame)
{
    std::vector<ComponentPtr<PushButton>> b;
    auto frame = window(3, b);
    b[0]->setEnabled(false);
    pumpMessages();
    // Down skips the disabled first button and focuses the first enabled one, b[1].
    key(40); // Down: the first enabled button
    EXPECT_TRUE(b[1]->hasFocus());
    frame->requestFocus(); // the frame again, with no widget focused
    frame->setFocusedChild(nullptr);
    key(35); // End: the last
    EXPECT_TRUE(b[2]->hasFocus());
    key(9); // Tab on the last widget wraps inside the frame
    EXPECT_TRUE(b[1]->hasFocus());
    key(9, 1); // Shift+Tab
    // With b[0] disabled, Shift+Tab from b[1] wraps back to the last button.
    EXPECT_TRUE(b[2]->hasFocus());
}

TEST_F(Frames, CloseOnceTellsEachOwnerOnce)
{
    std::vector<ComponentPtr<PushButton>> b1, b2;
    auto back = window(1, b1);
    auto front = window(1, b2);
    Owner owner;
    front->addFrameEventListener(Invoker(&owner, &Owner::onFrame, &owner));
    front->addFrameEventListener(Invoker(&owner, &Owner::onFrame, &owner));
    front->addFrameEventListener(Invoker(&owner, &Owner::onOther, &owner));
    front->addFrameEventListener(Invoker(nullptr, &Owner::onFrame, &owner));
    // Four registrations leave 2 listeners: the repeated one and the one with a null first
    // argument add nothing.
    EXPECT_EQ(front->getFrameEventListenerCount(), 2u);
    // onOther is found at index 1, after onFrame.
    EXPECT_EQ(front->findFrameEventListener(Invoker(&owner, &Owner::onOther, &owner)), 1u);
    EXPECT_TRUE(front->hasFocus());

    front->close();
    front->close();
    EXPECT_TRUE(owner.closes.empty()); // posted, not called
    pumpMessages();
    // The second close adds nothing, so each listener hears the event once, codes 0 and then 100 +
    // 0.
    EXPECT_EQ(owner.closes, (std::vector<int> { 0, 100 }));
    EXPECT_FALSE(front->isOpen());
    EXPECT_EQ(front->getParent(), nullptr);
    EXPECT_FALSE(root->hasChild(front.get()));
    // Once the front frame is gone, the focus returns to the frame behind it.
    EXPECT_TRUE(back->hasFocus());

    // The owner's release after the close event destroys it.
    ruvo::imagecompo::Component* raw = front.get();
    // A count of 1 shows that the parent released the frame and the test's pointer is its last
    // owner.
    EXPECT_EQ(raw->refCount(), 1);
    front.reset();
}

TEST_F(Frames, ClosingADroppedListenerDropsItsEvent)
{
    std::vector<ComponentPtr<PushButton>> b;
    auto frame = window(1, b);
    // Both owners hear of the close through the posted-message queue; the first is destroyed before
    // the queue runs and its event goes with it, the second hears it once.
    std::vector<int> deadOwnerHeard;
    struct Recording : ruvo::core::MemFunEventListener {
        std::vector<int>* heard;
        void onFrame(const FrameEvent& e) { heard->push_back(e.code); }
    };
    Owner survivor;
    frame->addFrameEventListener(Invoker(&survivor, &Owner::onFrame, &survivor));
    {
        Recording dead;
        dead.heard = &deadOwnerHeard;
        frame->addFrameEventListener(ruvo::core::MemFun1InvokerImpl<Recording, FrameEvent>(&dead, &Recording::onFrame, &dead));
        // dead goes out of scope when this block ends, after close has posted its event but before
        // pumpMessages delivers it.
        frame->close();
    }
    pumpMessages();
    EXPECT_TRUE(deadOwnerHeard.empty());
    // The surviving listener hears the close exactly once.
    EXPECT_EQ(survivor.closes.size(), 1u);
}

}
