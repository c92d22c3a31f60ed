/*
 * Checks built-in setting items that turn a setting index into calls on a window, the process-wide
 * display settings, a shared message-speed percentage and an ExecSpeed. Each test wraps the target
 * object in an item, drives setIndex, then checks both the target and getIndex. RecordingWindow
 * logs the frame and size calls in order, so a test can compare the exact sequence that one index
 * change produces.
 */
#include "app/settings/BuiltInSettingItems.h"
#include "app/settings/FastForwardSettingItems.h"
#include "core/MessagePump.h"
#include "core/Window.h"
#include "core/WindowMouseHider.h"
#include "tests/support/core/FakeWindowPlatform.h"
#include "scenario/ExecSpeed.h"
#include "ui/DisplaySettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tyr;

namespace {

// Records the calls that change the frame and the size.
class RecordingWindow final : public ruvo::test::FakeWindowPlatform {
public:
    void setResizable(bool on) override { log.push_back(on ? "resizable" : "fixed"); }
    void setClientSize(int32_t w, int32_t h) override
    {
        // The base call keeps clientWidth and clientHeight current before the size is logged.
        FakeWindowPlatform::setClientSize(w, h);
        log.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    }
    void applyClientSize() override { log.push_back("apply"); }
    bool isMaximized() override { return maximized; }
    // Clearing the flag means a later switch to fixed does not restore a second time, as the third
    // block of the test shows.
    void restore() override
    {
        maximized = false;
        log.push_back("restore");
    }
    std::vector<std::string> log;
    bool maximized { false };
};

}

TEST(BuiltInSettingItemsTest, WindowResizableKeepsThePictureSizeAndRestoresTheFixedOne)
{
    auto platform = std::make_unique<RecordingWindow>();
    RecordingWindow& fake = *platform;
    auto window = std::make_shared<ruvo::core::Window>(std::move(platform));
    // Set after construction and before any setIndex, so index 1 has to read the current size back
    // and re-apply 800x600.
    fake.clientWidth = 800;
    fake.clientHeight = 600;
    SettingItemWindowResizable item(window, nullptr);
    EXPECT_EQ(item.getIndex(), 0);

    item.setIndex(1);
    EXPECT_EQ(fake.log, (std::vector<std::string> { "resizable", "size 800x600" }));
    EXPECT_EQ(item.getIndex(), 1);

    fake.log.clear();
    // A maximized window is restored before the frame is fixed, so the log starts with "restore".
    fake.maximized = true;
    item.setIndex(0);
    EXPECT_EQ(fake.log, (std::vector<std::string> { "restore", "fixed", "apply" }));
    EXPECT_EQ(item.getIndex(), 0);

    fake.log.clear();
    item.setIndex(0);
    EXPECT_EQ(fake.log, (std::vector<std::string> { "fixed", "apply" }));
    // 2 is past the two-state range: nothing is logged, and the log keeps the 2 entries of the
    // previous call.
    item.setIndex(2);
    EXPECT_EQ(fake.log.size(), 2u);
}

TEST(BuiltInSettingItemsTest, WindowPartItemsFindTheirPartByType)
{
    auto window = std::make_shared<ruvo::core::Window>(std::make_unique<ruvo::test::FakeWindowPlatform>());
    auto hider = std::make_shared<ruvo::core::WindowMouseHider>(*window);
    // Registered under a name the item never asks for, so the lookup has to go by the part's type.
    window->setPart("AnyName", hider);
    SettingItemMouseHiding hiding(window);
    SettingItemGameController controller(window);

    hiding.setIndex(0);
    EXPECT_FALSE(hider->isEnabled());
    EXPECT_EQ(hiding.getIndex(), 0);
    hiding.setIndex(1);
    EXPECT_TRUE(hider->isEnabled());
    EXPECT_EQ(hiding.getKey(), u"HideMouseCursor");

    // No joystick part: reads false, ignores writes.
    controller.setIndex(1);
    EXPECT_EQ(controller.getIndex(), 0);
    // With a null window the item reads as 0.
    SettingItemSuppressScreenSaver noWindow(nullptr);
    EXPECT_EQ(noWindow.getIndex(), 0);
}

TEST(BuiltInSettingItemsTest, ScreenModeAndDisplayMode)
{
    auto platform = std::make_unique<ruvo::test::FakeWindowPlatform>();
    auto& fake = *platform;
    auto window = std::make_shared<ruvo::core::Window>(std::move(platform));
    SettingItemScreenMode mode(window);
    // Only windowed and fullscreen exist here, so 2 is refused below and fullscreen stays on.
    EXPECT_EQ(mode.getMaxIndex(), 1);
    mode.setIndex(1);
    EXPECT_TRUE(fake.fullscreen);
    EXPECT_EQ(mode.getIndex(), 1);
    mode.setIndex(2);
    EXPECT_TRUE(fake.fullscreen);
    mode.setIndex(0);
    EXPECT_FALSE(fake.fullscreen);

    // The display settings are shared by the whole process; they are saved here and put back at
    // the end so later tests see them unchanged.
    const auto saved = ruvo::screen2d::sdl::getDisplaySettings();
    SettingItemNoChangeDisplayMode noChange;
    // The item is inverted: index 1 means the display mode is not changed, so the flag reads
    // false.
    noChange.setIndex(1);
    EXPECT_FALSE(ruvo::screen2d::sdl::getDisplaySettings().changeDisplayMode);
    noChange.setIndex(0);
    EXPECT_TRUE(ruvo::screen2d::sdl::getDisplaySettings().changeDisplayMode);
    EXPECT_EQ(noChange.getIndex(), 0);
    ruvo::screen2d::sdl::setDisplaySettings(saved);

    // Without a window screen the picture always fits and the flag cannot change.
    SettingItemFitScreenInFullscreenMode fit(nullptr);
    fit.setIndex(0);
    EXPECT_EQ(fit.getIndex(), 1);
}

TEST(BuiltInSettingItemsTest, UserMessageSpeedMapsTheSliderOntoThePercentage)
{
    auto speed = std::make_shared<int32_t>(100);
    // 200 is the top percentage and 20 the step count; index 0 maps to 200 and index 20 to 0, so
    // each step is 10: index 7 gives 200 - 70 = 130, and 100 reads back as index 10.
    SettingItemUserMessageSpeed item(speed, 200, 20);
    EXPECT_EQ(item.getIndex(), 10);
    EXPECT_EQ(item.getMaxIndex(), 20);
    EXPECT_EQ(item.getMinCaption(), u"Slow");
    // 25 and -3 lie outside 0 to 20 and are clamped to the ends rather than ignored.
    const std::pair<int32_t, int32_t> table[] = { { 0, 200 }, { 20, 0 }, { 25, 0 }, { -3, 200 }, { 7, 130 } };
    for (auto [index, value] : table) {
        item.setIndex(index);
        EXPECT_EQ(*speed, value) << index;
    }
    *speed = 1000;
    EXPECT_EQ(item.getIndex(), 0);
    *speed = -50;
    EXPECT_EQ(item.getIndex(), 20);

    // Maximum at least 100, steps at least 1.
    SettingItemUserMessageSpeed small(speed, 10, 0);
    EXPECT_EQ(small.getMaxIndex(), 1);
    small.setIndex(0);
    EXPECT_EQ(*speed, 100);
}

namespace {

// Counts each kind of callback, so the test can tell whether a same-value set posted anything.
struct SpeedEvents final : ExecSpeedListener {
    void onExecSpeedModeChanged(const ExecSpeedEvent&) override { ++modes; }
    void onExecSpeedSkippableChanged(const ExecSpeedEvent&) override { ++skippable; }
    int modes { 0 };
    int skippable { 0 };
};

}

TEST(BuiltInSettingItemsTest, FastForwardItemsDriveTheFastForwardState)
{
    auto speed = std::make_shared<ExecSpeed>();
    SettingItemFastForwardSpeed item(speed);
    // Indexes outside the 0 to 10 checked below still map to a speed: 11 gives 3, and very
    // negative ones, INT32_MIN included, give 10000.
    const std::pair<int32_t, int32_t> table[] = { { 0, 300 }, { 5, 75 }, { 10, 0 }, { 11, 3 }, { 3, 147 },
        { -1000000, 10000 }, { INT32_MIN, 10000 } };
    for (auto [index, value] : table) {
        item.setIndex(index);
        EXPECT_EQ(speed->getDefaultSpeed(), value) << index;
    }
    for (int32_t index = 0; index <= 10; ++index) {
        item.setIndex(index);
        EXPECT_EQ(item.getIndex(), index);
    }
    // 10000 reads back as index -48, outside 0 to 10, so getIndex does not clamp.
    speed->setDefaultSpeed(10000);
    EXPECT_EQ(item.getIndex(), -48);

    SpeedEvents events;
    speed->addListener(&events);
    SettingItemFastForwardAuto automatic(speed);
    SettingItemFastForwardAlways always(speed);
    automatic.setIndex(automatic.getIndex()); // the same value: nothing posted
    always.setIndex(always.getIndex());
    // Processing the pump delivers whatever was posted, so a zero count here means the same-value
    // sets posted nothing.
    ruvo::core::MessagePump::getInstance().process();
    EXPECT_EQ(events.skippable, 0);
    automatic.setIndex(1);
    always.setIndex(1);
    ruvo::core::MessagePump::getInstance().process();
    EXPECT_EQ(events.skippable, 2);
    EXPECT_TRUE(speed->isFastForwardAuto());
    EXPECT_TRUE(speed->isFastForwardAlways());
    EXPECT_EQ(automatic.getIndex(), 1);
    // Unregistered before events, a local, goes out of scope while speed still lives.
    speed->removeListener(&events);
}
