// Button state machines driven by routed mouse events and key routing through a screen input root;
// button groups and the repeater.
#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "core/GlobalTimerTaskManager.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/ui/ScreenFakes.h"
#include "tests/support/ui/WidgetFixtures.h"
#include "ui/ButtonGroup.h"
#include "ui/ButtonRepeater.h"
#include "ui/ButtonView.h"
#include "ui/PushButton.h"
#include "ui/RadioButton.h"
#include "ui/ScreenInputComponent.h"
#include "ui/StyleRuleStore.h"
#include "ui/TextLabel.h"
#include "ui/ToggleButton.h"

#include <gtest/gtest.h>

using namespace ruvo::qiv;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::ScreenInputComponent;
using ruvo::test::FakeScreen2D;
using ruvo::test::pumpMessages;

namespace {

using Log = std::vector<std::string>;

// Records change events as "change <flag> <flags after>" and actions as the first three command
// values, in one log, so tests can check their order.
struct ButtonRecorder : ruvo::core::ChangeListener, ruvo::core::ActionListener {
    Log log;
    void stateChanged(const ruvo::core::ChangeEvent& e) override
    {
        log.push_back("change " + std::to_string(e.what) + " " + std::to_string(e.value));
    }
    void actionPerformed(const ruvo::core::ActionEvent& e) override
    {
        log.push_back("action " + std::to_string(e.command[0]) + " " + std::to_string(e.command[1]) + " "
            + std::to_string(e.command[2]));
    }
};

class Buttons : public ::testing::Test {
protected:
    // The fixture builds screen first and then the root over it, following the order the members
    // are declared in.
    std::shared_ptr<FakeScreen2D> screen = std::make_shared<FakeScreen2D>(200, 100);
    ComponentPtr<ScreenInputComponent> root = makeComponent<ScreenInputComponent>(screen);
    ButtonRecorder rec;

    void SetUp() override
    {
        // Enter (13) and Left (37) in the tests need the default bindings; the sheet gives .btn
        // the 40 x 20 size that pack() picks up.
        ruvo::qiv::test::useDefaultKeys();
        ruvo::qiv::test::useStyleSheet(".btn { width: 40px; height: 20px; }");
        root->setVisible(true);
        root->setFocusable(true);
    }
    void TearDown() override
    {
        // The children are removed and the shared queue drained, so no message for these buttons
        // is left for the next test; the global style store is cleared too.
        root->removeAllChildren();
        pumpMessages();
        StyleRuleStore::instance().clear();
    }

    // A 40 x 20 button at (x, 10) listened to by rec.
    template<typename T>
    ComponentPtr<T> button(int32_t x)
    {
        // After pack() the button covers x to x + 39 and y 10 to 29; for example, button(10)
        // contains the point (20, 15).
        auto b = makeComponent<T>(root.get(), "", "btn");
        b->pack();
        b->setPosition(x, 10);
        b->addChangeListener(&rec);
        b->addActionListener(&rec);
        return b;
    }

    Log drain()
    {
        pumpMessages();
        // Returns the recorded lines and leaves rec.log empty.
        return std::exchange(rec.log, {});
    }
    void move(int32_t x, int32_t y, int buttons = 0) { root->mouseMove(x, y, buttons); }
    void press(int32_t x, int32_t y) { root->leftDown(x, y, 1, false); }
    void release(int32_t x, int32_t y) { root->leftUp(x, y, 0); }
    void click(int32_t x, int32_t y)
    {
        // The move comes first, so the button is already in rollover when the press arrives.
        move(x, y);
        press(x, y);
        release(x, y);
    }
    bool key(int code, bool pressed)
    {
        bool handled = false;
        // Returns the handled flag that the root sets.
        root->key(handled, code, pressed, false);
        return handled;
    }
};

TEST_F(Buttons, ClickWithAndWithoutCommand)
{
    auto b = button<PushButton>(10);
    click(20, 15);
    // With Enabled = 1, Pressed = 4 and Rollover = 8, the move adds 8 (9), the press adds 2 and
    // then 4 (11, 15), and the release drops 4 (11). No action line appears.
    EXPECT_EQ(drain(), (Log { "change 8 9", "change 2 11", "change 4 15", "change 4 11" }));
    b->setActionCommand(1, 2, 3);
    // The pointer is still over the button and flag 2 is still set, so the press only adds Pressed
    // (15).
    press(20, 15);
    release(20, 15);
    EXPECT_EQ(drain(), (Log { "change 4 15", "change 4 11", "action 1 2 3" }));
}

TEST_F(Buttons, DraggingOffCancelsAndComingBackDoesNotRearm)
{
    auto b = button<PushButton>(10);
    b->setActionCommand(5, 0, 0);
    move(20, 15);
    press(20, 15);
    drain();
    move(150, 80, 1);
    release(150, 80);
    // Dragging off drops Rollover (7) and then flag 2 (5); the release off the button drops
    // Pressed (1).
    EXPECT_EQ(drain(), (Log { "change 8 7", "change 2 5", "change 4 1" }));
    EXPECT_EQ(b->getStateFlags(), ButtonModel::Enabled);

    move(20, 15);
    press(20, 15);
    move(150, 80, 1);
    // Coming back while held restores Rollover and Pressed but not flag 2 (13), so the release
    // only drops 4.
    move(20, 15, 1);
    drain();
    EXPECT_EQ(b->getStateFlags(), ButtonModel::Enabled | ButtonModel::Pressed | ButtonModel::Rollover);
    release(20, 15);
    EXPECT_EQ(drain(), (Log { "change 4 9" })); // no action
}

TEST_F(Buttons, EnterPressAndReleaseFireOneAction)
{
    auto b = button<PushButton>(10);
    b->setActionCommand(9, 0, 0);
    b->requestFocus();
    // Focus adds flag 32 (33); Enter then adds 2 and 4 (35, 39), and its release drops 4 and
    // fires.
    EXPECT_EQ(drain(), (Log { "change 32 33" }));
    EXPECT_TRUE(key(13, true));
    EXPECT_EQ(drain(), (Log { "change 2 35", "change 4 39" }));
    EXPECT_FALSE(key(32, false)); // another key's release does not end the press
    EXPECT_EQ(drain(), Log {});
    EXPECT_TRUE(key(13, false));
    EXPECT_EQ(drain(), (Log { "change 4 35", "action 9 0 0" }));
}

// Enter's press and release routed in one batch, before the press has reached the button: one
// action. A release whose press went elsewhere does nothing.
TEST_F(Buttons, EnterTapInOneBatchFiresOneAction)
{
    auto b = button<PushButton>(10);
    b->setActionCommand(9, 0, 0);
    b->requestFocus();
    drain();
    // A release whose press this button never saw changes nothing.
    key(13, false);
    EXPECT_EQ(drain(), Log {});
    EXPECT_TRUE(key(13, true));
    EXPECT_TRUE(key(13, false));
    EXPECT_EQ(drain(), (Log { "change 2 35", "change 4 39", "change 4 35", "action 9 0 0" }));
    EXPECT_FALSE(b->getModel().isPressed());
}

TEST_F(Buttons, ToggleFlipsOnThePress)
{
    auto t = button<ToggleButton>(10);
    click(20, 15);
    // The first cycle adds Selected (16) while the button is pressed; the second drops it, also
    // while pressed.
    EXPECT_EQ(drain(), (Log { "change 8 9", "change 2 11", "change 4 15", "change 16 31", "change 4 27" }));
    press(20, 15);
    release(20, 15);
    EXPECT_EQ(drain(), (Log { "change 4 31", "change 16 15", "change 4 11" }));
    EXPECT_FALSE(t->getModel().isSelected());
}

TEST_F(Buttons, DisabledButton)
{
    auto b = button<PushButton>(10);
    auto other = button<PushButton>(100);
    b->setActionCommand(1, 0, 0);
    b->setEnabled(false);
    EXPECT_EQ(ButtonView::getStateIndex(b->getModel()), 6);
    EXPECT_FALSE(b->isFocusTarget());
    other->requestFocus();
    // Moving left from the button at 100 would reach b, but b is disabled, so the focus stays put.
    other->navigateByKey(ruvo::qiv::test::keyEvent(37)); // Left: the disabled one is skipped
    EXPECT_TRUE(other->hasFocus());
    click(20, 15);
    b->keyPressed(ruvo::qiv::test::keyEvent(13));
    drain();
    // Neither the click nor the direct Enter sets any flag, not even Enabled.
    EXPECT_EQ(b->getStateFlags(), 0);
}

TEST_F(Buttons, LabelDoesNotTakeTheButtonsClicks)
{
    auto b = button<PushButton>(10);
    auto label = makeComponent<TextLabel>(root.get(), "", "btn");
    label->pack();
    label->setPosition(10, 10);
    b->setActionCommand(1, 0, 0);
    // The label covers the button exactly and was added after it, yet the last line is still the
    // button's action.
    click(20, 15);
    Log log = drain();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "action 1 0 0");
}

TEST_F(Buttons, RadioGroupSelectsOnRelease)
{
    ButtonGroup group;
    group.setSelectionEventId(7);
    ButtonRecorder groupRec;
    group.addChangeListener(&groupRec);
    auto r0 = button<RadioButton>(0);
    auto r1 = button<RadioButton>(50);
    auto r2 = button<RadioButton>(100);
    group.insertButton(0, r0);
    group.insertButton(1, r1);
    group.insertButton(2, r2);
    // Pressing the radio button does not select it; only the release does, and the group reports
    // "change 7 <index>".
    move(60, 15);
    press(60, 15);
    drain();
    EXPECT_FALSE(r1->getModel().isSelected());
    release(60, 15);
    drain();
    EXPECT_TRUE(r1->getModel().isSelected());
    EXPECT_EQ(group.getSelectedIndex(), 1);
    click(110, 15);
    drain();
    EXPECT_FALSE(r1->getModel().isSelected());
    EXPECT_TRUE(r2->getModel().isSelected());
    EXPECT_EQ(groupRec.log, (Log { "change 7 1", "change 7 2" }));

    group.setSelectedIndex(0);
    EXPECT_EQ(group.getSelectedIndex(), 2); // follows the button's change, one message later
    pumpMessages();
    EXPECT_EQ(group.getSelectedIndex(), 0);
    EXPECT_FALSE(r2->getModel().isSelected());
}

TEST_F(Buttons, GroupIndexesFollowInsertAndRemove)
{
    ButtonGroup group;
    group.setHotEventId(3);
    group.setReportsHot(true);
    ButtonRecorder groupRec;
    group.addChangeListener(&groupRec);
    auto a = button<RadioButton>(0);
    auto b = button<RadioButton>(50);
    group.insertButton(0, a);
    group.insertButton(1, b);
    group.setSelectedIndex(1);
    // No selection event id is set here, so it is 0. Selecting index 1 and then hovering a give
    // "change 0 1" and "change 3 0".
    move(10, 15); // hovering a makes it hot
    pumpMessages();
    EXPECT_EQ(groupRec.log, (Log { "change 0 1", "change 3 0" }));
    groupRec.log.clear();
    auto c = button<RadioButton>(100);
    // Inserting at 0 shifts both indexes up by one (selected 1 to 2, hot 0 to 1), and the group
    // reports both.
    group.insertButton(0, c);
    pumpMessages();
    EXPECT_EQ(group.getSelectedIndex(), 2);
    EXPECT_EQ(group.getHotIndex(), 1);
    EXPECT_EQ(groupRec.log, (Log { "change 0 2", "change 3 1" }));
    // Removing the selected button leaves no selection (-1); the out-of-range index 7 is ignored,
    // so the count stays 2.
    group.removeButton(2);
    EXPECT_EQ(group.getSelectedIndex(), -1);
    group.removeButton(7);
    EXPECT_EQ(group.getButtonCount(), 2);
    // The group's hold does not keep a button in the tree: the tree keeps its own.
    EXPECT_EQ(b->getParent(), root.get());
}

TEST_F(Buttons, DroppedButtonsOutliveTheirGroup)
{
    auto a = button<RadioButton>(0);
    auto b = button<RadioButton>(50);
    {
        ButtonGroup group;
        group.insertButton(0, a);
        group.insertButton(1, b);
        // After removal and clear, both buttons can be selected at once, so no exclusivity
        // remains.
        group.removeButton(0);
        group.clear();
    }
    a->setSelected(true);
    b->setSelected(true);
    drain(); // no message reaches the dead group
    EXPECT_TRUE(a->getModel().isSelected());
    EXPECT_TRUE(b->getModel().isSelected());
}

TEST_F(Buttons, RepeaterRepeatsWhileHeld)
{
    // The fake clock is installed before the button and repeater exist, so any time they read
    // comes from it.
    ruvo::test::FakeClock::install();
    ruvo::core::GlobalTimerTaskManager::getInstance().process();
    auto b = button<PushButton>(10);
    ButtonRepeater repeater;
    ButtonRecorder actions;
    repeater.setButton(b.get());
    repeater.addActionListener(&actions);
    repeater.setActionCommand(4, 0, 0);
    move(20, 15);
    press(20, 15);
    pumpMessages();
    pumpMessages();
    std::vector<uint32_t> times;
    uint32_t start = ruvo::test::FakeClock::milliseconds();
    // Runs 601 steps of 1 ms each. Every step runs the timers, delivers messages, stamps each new
    // action with the elapsed time and then advances the clock.
    for (uint32_t t = 0; t <= 600; ++t) {
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
        pumpMessages();
        while (!actions.log.empty()) {
            times.push_back(ruvo::test::FakeClock::milliseconds() - start);
            actions.log.pop_back();
        }
        ruvo::test::FakeClock::advanceMs(1);
    }
    // One action at the press, then at 500 and 566; no further action arrives by 600.
    EXPECT_EQ(times, (std::vector<uint32_t> { 0, 500, 566 }));
    release(20, 15);
    pumpMessages();
    // Releasing the button leaves the repeater with nothing scheduled.
    EXPECT_FALSE(repeater.isScheduled());
}

}
