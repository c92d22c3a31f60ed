// Sliders, scroll tracks and scroll bars: value clamping, the smooth value change, the skins'
// geometry, track paging, thumb dragging and the value tip.
#include "core/ChangeListener.h"
#include "core/GlobalTimerTaskManager.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/ui/ScreenFakes.h"
#include "tests/support/ui/WidgetFixtures.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/Scrollbar.h"
#include "ui/SliderBase.h"
#include "ui/SliderTip.h"
#include "ui/SliderView.h"
#include "ui/StyleRuleStore.h"

#include <gtest/gtest.h>

using namespace ruvo::qiv;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::RoutedEventArgs;
using ruvo::imagecompo::RoutedMouseEvent;
using ruvo::test::pumpMessages;

namespace {

// Collects every change event it is sent, in order, so a test can check how many were delivered
// and what each one carried.
class Recorder final : public ruvo::core::ChangeListener {
public:
    void stateChanged(const ruvo::core::ChangeEvent& event) override { log.push_back(event); }
    std::vector<ruvo::core::ChangeEvent> log;
};

class SliderTest : public ::testing::Test {
protected:
    // Each test starts from the default key set and this sheet. Horizontal sliders get a 100 px
    // track. ScrollTrack gets a vertical view, turned horizontal by the -qiv-h-scrollbar-track
    // class. The last two rules hold the value tip settings used by the tip test.
    void SetUp() override
    {
        ruvo::qiv::test::useDefaultKeys();
        ruvo::qiv::test::useStyleSheet(
            "Slider { view: SliderView { track-length: 100px; }; }"
            ".vslider { view: SliderView { vertical: 1; track-length: 100px; }; }"
            "ScrollTrack { view: ScrollTrackView { vertical: 1; }; }"
            ".-qiv-h-scrollbar-track { view: ScrollTrackView { vertical: 0; }; }"
            ".tip { number-tip-enabled: 1; }"
            ".tip_CurrentValueTip { text-suffix: \"%\"; top: -20px; }");
    }
    // The style store is a shared instance, so it is emptied here, and pending messages are pumped
    // so that nothing from one test reaches the next.
    void TearDown() override
    {
        StyleRuleStore::instance().clear();
        pumpMessages();
    }

    // Builds routed mouse arguments at a point with the given button mask, with the component as
    // both the event source and the sender.
    static RoutedEventArgs mouse(ruvo::imagecompo::InputableComponent* source, int32_t x, int32_t y, int buttons = 0)
    {
        RoutedEventArgs args;
        args.event.source = source;
        args.event.x = x;
        args.event.y = y;
        args.event.buttons = buttons;
        args.sender = source;
        return args;
    }
};

}

TEST_F(SliderTest, SetValueClampsAndReportsChanges)
{
    auto slider = makeComponent<Slider>(nullptr, "", "");
    Recorder recorder;
    slider->addChangeListener(&recorder);
    // setValue returns true only when the value changes: 150 is clamped to the default maximum of
    // 100, and setting 100 again returns false and sends no second event.
    EXPECT_TRUE(slider->setValue(150, true));
    EXPECT_EQ(slider->getValue(), 100);
    EXPECT_FALSE(slider->setValue(100, true));
    // Change events are delivered through the message queue, so the log is checked only after
    // pumping.
    pumpMessages();
    ASSERT_EQ(recorder.log.size(), 1u);
    EXPECT_EQ(recorder.log[0].what, SliderBase::ValueChanged);
    EXPECT_EQ(recorder.log[0].value, 100);
    EXPECT_EQ(recorder.log[0].source, static_cast<SliderBase*>(slider.get()));
    // With an extent of 10 the highest value is the maximum minus the extent, 100 - 10 = 90.
    slider->setExtent(10);
    slider->setValue(150, true);
    EXPECT_EQ(slider->getValue(), 90);
    slider->removeChangeListener(&recorder);
}

TEST_F(SliderTest, AnimationStepsAndEndsAtTheRangeEnd)
{
    auto slider = makeComponent<Slider>(nullptr, "", "");
    slider->setAnimated(true);
    slider->setUnitIncrement(60);
    slider->setBlockIncrement(400);
    EXPECT_TRUE(slider->animateTo(100));
    // Speed is in value units per second: one 16 ms step moves 1111 × 16 / 1000 = 17.8, truncated
    // to 17.
    EXPECT_EQ(slider->getAnimationSpeed(), 1111);
    slider->animationStep(16);
    EXPECT_EQ(slider->getValue(), 17);
    slider->stopAnimation();

    // A target beyond the maximum is held to it, so the animation reaches it and stops.
    slider->setValue(0, true);
    slider->setMaximum(300);
    slider->setBlockIncrement(399);
    EXPECT_TRUE(slider->animateTo(1000000));
    EXPECT_EQ(slider->getAnimationTarget(), 300);
    // Here a 16 ms step is 1666 × 16 / 1000 = 26.6, truncated to 26, which gives the step count
    // checked below.
    EXPECT_EQ(slider->getAnimationSpeed(), 1666);
    int steps = 0;
    // The cap of 100 steps keeps the loop finite if the animation never reports that it has
    // stopped.
    while (slider->isAnimating() && steps < 100) {
        slider->animationStep(16);
        ++steps;
    }
    EXPECT_FALSE(slider->isAnimating());
    EXPECT_EQ(slider->getValue(), 300);
    EXPECT_EQ(steps, 12); // 11 steps of 26, then the remaining 14 at once

    // Animating to where the value is stops and reports no change.
    EXPECT_FALSE(slider->animateTo(300));
}

TEST_F(SliderTest, AnimationRunsOnTheTimerQueue)
{
    // The fake clock lets each pass advance time by exactly 1 ms and run the due timer tasks, so
    // the animation moves only through the global timer queue.
    ruvo::test::FakeClock::install();
    auto slider = makeComponent<Slider>(nullptr, "", "");
    slider->setAnimated(true);
    slider->setValue(50, true);
    slider->animateTo(-40); // below the minimum: ends at 0
    for (int t = 0; t < 400 && slider->isAnimating(); ++t) {
        ruvo::test::FakeClock::advanceMs(1);
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
    }
    EXPECT_FALSE(slider->isAnimating());
    // Once the animation has ended, the slider must also have taken itself off the timer queue.
    EXPECT_FALSE(slider->isScheduled());
    EXPECT_EQ(slider->getValue(), 0);
}

TEST_F(SliderTest, SliderViewGeometryAndKeys)
{
    auto slider = makeComponent<Slider>(nullptr, "", "");
    slider->pack();
    // The packed width is the 100 px track from the style sheet plus 17, and the track runs from 8
    // to 108, the same 100 px.
    EXPECT_EQ(slider->getRect().width, 117);
    EXPECT_EQ(slider->getRect().height, 17);
    auto& view = *slider->getView();
    EXPECT_EQ(view.trackStart(*slider), 8);
    EXPECT_EQ(view.trackEnd(*slider), 108);
    slider->setValue(25, true);
    // Value 25 of the range 0 to 100 maps to trackStart + 25 = 33 on the 100 px track.
    EXPECT_EQ(view.getThumbPosition(*slider).x, 33);
    EXPECT_EQ(slider->valueToPosition(), 33);
    // hitTrack gives -1 for a point before the thumb, 0 for a point on it and 1 for a point after
    // it.
    EXPECT_EQ(view.hitTrack(5, 8, *slider), -1);
    EXPECT_EQ(view.hitTrack(33, 8, *slider), 0);
    EXPECT_EQ(view.hitTrack(60, 8, *slider), 1);

    // keyStep gives +1 and -1 for the two step keys of this horizontal slider and 0 for a key it
    // does not step with.
    EXPECT_EQ(slider->keyStep(ruvo::qiv::test::keyEvent(0x27)), 1);
    EXPECT_EQ(slider->keyStep(ruvo::qiv::test::keyEvent(0x25)), -1);
    EXPECT_EQ(slider->keyStep(ruvo::qiv::test::keyEvent(0x26)), 0);
    // At the maximum Right changes nothing (the key goes on to focus navigation).
    slider->setValue(100, true);
    slider->keyPressed(ruvo::qiv::test::keyEvent(0x27));
    EXPECT_EQ(slider->getValue(), 100);
    // This key is still reported as handled with the value already at the maximum.
    EXPECT_TRUE(slider->handleKey(ruvo::qiv::test::keyEvent(0x22)));
}

TEST_F(SliderTest, ScrollTrackThumbLength)
{
    auto track = makeComponent<ScrollTrack>(nullptr, "", "");
    track->setPositionAndSize(0, 0, 16, 100);
    auto* view = dynamic_cast<ScrollTrackView*>(track->getView().get());
    ASSERT_TRUE(view);
    track->setMaximum(1000);
    track->setExtent(100);
    // The vertical track is 100 px long, so the thumb is 100 × 100 / 1000 = 10 px. With an extent
    // of 10 it would be 1 px, so it is held at the 8 px minimum length.
    EXPECT_EQ(view->thumbLength(*track), 10);
    track->setExtent(10);
    EXPECT_EQ(view->thumbLength(*track), 8);
    // The position mapping over the whole range covers thumb offsets 0 to L − thumb.
    track->setExtent(100);
    track->setValue(900, true);
    // Value 900 is the top of the 0 to 900 range (maximum minus extent), so the thumb sits at 100
    // - 10 = 90.
    EXPECT_EQ(view->thumbRect(*track).y, 90);
    EXPECT_EQ(track->valueToPosition(), 90);
}

TEST_F(SliderTest, ScrollbarEnablesItselfAndPages)
{
    auto bar = makeComponent<Scrollbar>(nullptr, "", "", true);
    ScrollTrack* track = bar->getTrack();
    track->setPositionAndSize(0, 0, 16, 100);
    bar->setMinimum(0);
    bar->setMaximum(100);
    bar->setVisibleAmount(100);
    // With a visible amount equal to the whole range there is nothing to scroll: the track and
    // both arrow buttons are disabled, and the thumb fills the 100 px track.
    EXPECT_FALSE(track->getState().isEnabled());
    EXPECT_FALSE(bar->getUpButton()->getModel().isEnabled());
    EXPECT_FALSE(bar->getDownButton()->getModel().isEnabled());
    auto* view = dynamic_cast<ScrollTrackView*>(track->getView().get());
    EXPECT_EQ(view->thumbRect(*track).height, 100);

    bar->setMaximum(400);
    EXPECT_TRUE(track->getState().isEnabled());
    // Raising the maximum to 400 enables the track again, and the block increment becomes 99, one
    // less than the visible amount here.
    EXPECT_EQ(track->getBlockIncrement(), 99);
    track->setValue(200, true); // thumb 25 long at offset 50
    // The thumb is 100 × 100 / 400 = 25 px, and value 200 of the 0 to 300 range puts it at 200 ×
    // 75 / 300 = 50. So y 10 lies above it, and the press pages back by the block increment: 200 -
    // 99 = 101.
    RoutedEventArgs above = mouse(track, 5, 10);
    track->leftPressed(above);
    EXPECT_TRUE(above.handled);
    EXPECT_EQ(track->getValue(), 101);

    // Arrow buttons step by the unit increment; events name the scroll bar as their source.
    Recorder recorder;
    track->addChangeListener(&recorder);
    ruvo::core::ActionEvent down;
    // This command makes the bar step forward by one unit, 101 + 1 = 102.
    down.command[0] = 1;
    bar->actionPerformed(down);
    EXPECT_EQ(track->getValue(), 102);
    pumpMessages();
    ASSERT_FALSE(recorder.log.empty());
    EXPECT_EQ(recorder.log.back().source, static_cast<UIComponent*>(bar.get()));
    track->removeChangeListener(&recorder);
}

TEST_F(SliderTest, DraggingTheThumbFollowsThePointer)
{
    auto slider = makeComponent<Slider>(nullptr, "", "");
    slider->pack();
    slider->setValue(50, true); // thumb centre at x 58
    // The press lands 2 px right of the thumb centre and the drag keeps that offset, so moving 10
    // px to x 70 adds 10 to the value on the one-unit-per-pixel track.
    RoutedEventArgs press = mouse(slider.get(), 60, 8, 1);
    slider->leftPressed(press);
    EXPECT_TRUE(slider->isDragging());
    EXPECT_TRUE(slider->getState().isPressed());
    RoutedEventArgs move = mouse(slider.get(), 70, 8, 1);
    slider->mouseMoved(move);
    EXPECT_EQ(slider->getValue(), 60);
    // A pointer far past the end of the track only takes the value to the maximum.
    RoutedEventArgs far = mouse(slider.get(), 500, 8, 1);
    slider->mouseMoved(far);
    EXPECT_EQ(slider->getValue(), 100);
    // The release carries no buttons, and it ends both the drag and the pressed state.
    RoutedEventArgs release = mouse(slider.get(), 500, 8);
    slider->leftReleased(release);
    EXPECT_FALSE(slider->isDragging());
    EXPECT_FALSE(slider->getState().isPressed());
}

TEST_F(SliderTest, ValueTipShowsTheValueWithItsSuffixAboveTheThumb)
{
    auto root = makeComponent<Panel>(nullptr, "", "");
    root->setPositionAndSize(0, 0, 400, 300);
    // Made with id "s" and class "tip", whose rule turns the number tip on. The tip becomes a
    // child of the slider's parent, and its id is the slider's id with "_CurrentValueTip"
    // appended.
    auto slider = makeComponent<Slider>(root.get(), "s", "tip");
    slider->pack();
    slider->setPosition(50, 100);
    SliderTip* tip = slider->getValueTip();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->getParent(), root.get());
    EXPECT_EQ(tip->getId(), "s_CurrentValueTip");
    EXPECT_FALSE(tip->isVisible());
    // Once messages are pumped, the tip text follows the value, with the suffix from the style
    // sheet appended.
    slider->setValue(42, true);
    pumpMessages();
    EXPECT_EQ(tip->getText(), u"42%");
    RoutedEventArgs press = mouse(slider.get(), 5, 5);
    // The tip stays hidden until a press is passed to it, and it hides again on release.
    tip->leftPressed(press);
    EXPECT_TRUE(tip->isVisible());
    // Centred on the thumb (slider x 50 + 8 + 42, y 100 + 8), lifted by the style's top.
    const auto& r = tip->getRect();
    EXPECT_EQ(tip->getX() + r.width / 2, 100);
    EXPECT_EQ(tip->getY() + r.height / 2, 108 - 20);
    RoutedEventArgs release = mouse(slider.get(), 5, 5);
    tip->leftReleased(release);
    EXPECT_FALSE(tip->isVisible());
    // Turning the tip off removes it, so getValueTip then returns null.
    slider->setValueTipEnabled(false);
    EXPECT_EQ(slider->getValueTip(), nullptr);
}
