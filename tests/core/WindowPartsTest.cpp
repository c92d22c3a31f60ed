/*
 * Exercises what hangs off a Window: its named part registry and the mouse, keyboard, screen-saver
 * and cursor-hider parts, which listen to the raw window's message stream. Tests send
 * Windows-style messages through the raw window that findRawWindow returns and read what the
 * listeners received. A fake platform and a fake clock stand in where fullscreen, focus or time
 * must be controlled. A part can swallow a message, and then raw listeners that were added before
 * it never see it.
 */
#include "core/Window.h"
#include "core/WindowKeyboard.h"
#include "core/WindowKeyboardListener.h"
#include "core/WindowMouse.h"
#include "core/WindowMouseHiderSdl.h"
#include "core/WindowMouseListener.h"
#include "core/WindowScreenSaverSuppressor.h"
#include "platform/MessageBox.h"
#include "platform/WindowSdl.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/FakeWindowPlatform.h"
#include "tests/support/core/RecordingRawListener.h"

#include <gtest/gtest.h>

using namespace ruvo::core;
using ruvo::test::FakeWindowPlatform;
using ruvo::test::RecordingRawListener;

namespace {

// Copies each event it gets, then marks the original consumed or not as `consume` says. Copies
// therefore show the consumed flag as the event arrived.
struct MouseRecorder : WindowMouseListener {
    std::vector<WindowMouseEvent> events;
    bool consume { false };
    void record(WindowMouseEvent& event)
    {
        events.push_back(event);
        event.consumed = consume;
    }
    void onMouseMove(WindowMouseEvent& e) override { record(e); }
    void onLeftDown(WindowMouseEvent& e) override { record(e); }
    void onWheel(WindowMouseEvent& e) override { record(e); }
    void onMouseLeave(WindowMouseEvent& e) override { record(e); }
};

struct KeyRecorder : WindowKeyboardListener {
    std::vector<WindowKeyboardEvent> events;
    void onKey(WindowKeyboardEvent& e) override { events.push_back(e); }
    void onChar(WindowKeyboardEvent& e) override { events.push_back(e); }
    void onFocusGained(WindowKeyboardEvent& e) override { events.push_back(e); }
    void onFocusLost(WindowKeyboardEvent& e) override { events.push_back(e); }
};

// Dereferences without a check, so it suits only windows built on the SDL raw window; the registry
// test shows that a fake platform gives null.
WindowSdlRaw& rawOf(Window& window)
{
    return *findRawWindow(window);
}

}

TEST(WindowPartsTest, RegistryReplacesByNameAndFindsTheFirstOfAType)
{
    Window window(std::make_unique<FakeWindowPlatform>());
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    window.setPart("b", second);
    window.setPart("a", std::make_shared<std::string>("text"));
    window.setPart("c", first);
    // With b and c both holding an int, b's 2 comes back ahead of c's 1.
    EXPECT_EQ(*window.findPart<int>(), 2);
    EXPECT_EQ(*window.findPart<int>("c"), 1);
    EXPECT_EQ(window.findPart<int>("a"), nullptr);
    // Reusing a name replaces its value even when the type changes, which leaves c as the only
    // int.
    window.setPart("b", std::make_shared<std::string>("replaced"));
    EXPECT_EQ(*window.findPart<int>(), 1);
    // The fake platform has no raw SDL window, so the lookup finds nothing.
    EXPECT_EQ(findRawWindow(window), nullptr);
}

TEST(WindowPartsTest, MouseEventsReachListenersAndAConsumedPressStopsTheMessage)
{
    std::vector<RecordingRawListener::Entry> log;
    RecordingRawListener later("later", log);
    Window window;
    rawOf(window).addRawListener(&later); // added before the part: offered the messages after it
    WindowMouse mouse(window);
    MouseRecorder first;
    MouseRecorder second;
    mouse.addListener(&second);
    // `first` was added last yet gets the press, and because it consumes it, `second` never does;
    // the listener added last is offered events first.
    mouse.addListener(&first);

    first.consume = true;
    // x is -3 so the test can check that a negative coordinate packed into lParam comes back
    // signed.
    rawOf(window).sendMessage(WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(-3, 40));
    ASSERT_EQ(first.events.size(), 1u);
    EXPECT_EQ(first.events[0].kind, WindowMouseEvent::LeftDown);
    EXPECT_EQ(first.events[0].x, -3);
    EXPECT_EQ(first.events[0].y, 40);
    EXPECT_EQ(first.events[0].keyFlags, int(MK_LBUTTON));
    EXPECT_TRUE(second.events.empty());
    EXPECT_TRUE(log.empty());

    first.consume = false;
    // A double click is reported as a plain LeftDown. It is not consumed this time, so the raw
    // listener `later` sees it.
    rawOf(window).sendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, makeLParam(1, 2));
    EXPECT_EQ(second.events.back().kind, WindowMouseEvent::LeftDown);
    EXPECT_EQ(log.size(), 1u);
    rawOf(window).sendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(second.events.back().kind, WindowMouseEvent::Leave);
    rawOf(window).removeRawListener(&later);
}

TEST(WindowPartsTest, WheelDeltaAndPositionInClientCoordinates)
{
    Window window;
    window.setPosition(100, 50);
    window.setClientSize(320, 240);
    ASSERT_TRUE(window.create());
    WindowMouse mouse(window);
    MouseRecorder recorder;
    mouse.addListener(&recorder);
    // The position arrives in screen coordinates, and the test expects the window's (100, 50) to
    // be taken off, giving (10, 20). The wheel delta rides in the high word of wParam.
    rawOf(window).sendMessage(WM_MOUSEWHEEL, makeWParam(MK_CONTROL, -WHEEL_DELTA), makeLParam(110, 70));
    ASSERT_EQ(recorder.events.size(), 1u);
    const auto& wheel = recorder.events[0];
    EXPECT_EQ(wheel.kind, WindowMouseEvent::Wheel);
    EXPECT_EQ(wheel.wheelDelta, -120);
    EXPECT_EQ(wheel.keyFlags, int(MK_CONTROL));
    EXPECT_EQ(wheel.x, 10);
    EXPECT_EQ(wheel.y, 20);
}

TEST(WindowPartsTest, KeyboardJoinsSurrogatePairsAndReportsKeysAndFocus)
{
    Window window;
    WindowKeyboard keyboard(window);
    KeyRecorder recorder;
    keyboard.addListener(&recorder);
    auto& raw = rawOf(window);
    // Bit 30 of lParam marks a key that was already down, so this press is a repeat. The key-up
    // below sets bits 30 and 31 and still reports repeat as false.
    raw.sendMessage(WM_KEYDOWN, 'A', 0x40000001);
    raw.sendMessage(WM_KEYUP, 'A', 0xC0000001);
    // A high surrogate is held back until its low partner arrives, so the pair yields one
    // Character event with 0x1F600. The five events are key down, key up, the joined pair, the
    // lone low surrogate and the focus loss.
    raw.sendMessage(WM_CHAR, 0xD83D, 1);
    raw.sendMessage(WM_CHAR, 0xDE00, 1);
    raw.sendMessage(WM_CHAR, 0xDC01, 1); // a lone low surrogate passes unchanged
    raw.sendMessage(WM_KILLFOCUS, 0, 0);
    ASSERT_EQ(recorder.events.size(), 5u);
    EXPECT_EQ(recorder.events[0].kind, WindowKeyboardEvent::Key);
    EXPECT_TRUE(recorder.events[0].down);
    EXPECT_TRUE(recorder.events[0].repeat);
    EXPECT_FALSE(recorder.events[1].down);
    EXPECT_FALSE(recorder.events[1].repeat);
    EXPECT_EQ(recorder.events[2].kind, WindowKeyboardEvent::Character);
    EXPECT_EQ(recorder.events[2].code, 0x1F600);
    EXPECT_EQ(recorder.events[3].code, 0xDC01);
    EXPECT_EQ(recorder.events[4].kind, WindowKeyboardEvent::FocusLost);
    // Focus events carry code -1.
    EXPECT_EQ(recorder.events[4].code, -1);
}

TEST(WindowPartsTest, SuppressorSwallowsScreenSaverAndMonitorPowerWhileEnabled)
{
    std::vector<RecordingRawListener::Entry> log;
    RecordingRawListener later("later", log);
    Window window;
    rawOf(window).addRawListener(&later);
    WindowScreenSaverSuppressor suppressor(window);
    // The low four bits of the command are ignored when matching, so SC_SCREENSAVE | 0xF and
    // SC_MONITORPOWER + 2 are both swallowed before `later` sees them.
    rawOf(window).sendMessage(WM_SYSCOMMAND, SC_SCREENSAVE | 0xF, 0);
    rawOf(window).sendMessage(WM_SYSCOMMAND, SC_MONITORPOWER + 2, 2);
    EXPECT_TRUE(log.empty());
    rawOf(window).sendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(log.size(), 1u);
    // Once disabled, the suppressor lets screen-saver commands pass to `later`.
    suppressor.setEnabled(false);
    rawOf(window).sendMessage(WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    EXPECT_EQ(log.size(), 2u);
    rawOf(window).removeRawListener(&later);
}

namespace {

// A hider with a cursor the test moves and a visibility it records.
class TestHider : public WindowMouseHiderSdl {
public:
    using WindowMouseHiderSdl::WindowMouseHiderSdl;
    int32_t x { 5 };
    int32_t y { 5 };
    int hideCalls { 0 };
    int showCalls { 0 };

protected:
    // Always succeeds and reports the position the test set in x and y.
    bool readCursorPos(int32_t& outX, int32_t& outY) override
    {
        outX = x;
        outY = y;
        return true;
    }
    // Counts calls instead of touching a real cursor.
    void setCursorVisible(bool visible) override { ++(visible ? showCalls : hideCalls); }
};

}

TEST(WindowPartsTest, HiderHidesAfterFourStillSecondsInFocusedFullscreen)
{
    // The fake clock makes the hider's timing depend only on the runs below. The comment on the
    // 20th run puts each run 200 ms apart.
    ruvo::test::FakeClock::install();
    auto fake = std::make_unique<FakeWindowPlatform>();
    auto& state = *fake;
    Window window(std::move(fake));
    state.fullscreen = true;
    state.focus = true;
    TestHider hider(window);
    EXPECT_TRUE(hider.isScheduled());
    // No position has been seen before this run, so the cursor counts as having moved.
    hider.run(); // finds the cursor somewhere new
    for (int still = 1; still < 20; ++still) {
        hider.run();
        ASSERT_FALSE(hider.isHidden()) << still;
    }
    hider.run(); // the 20th still run: 4000 ms
    EXPECT_TRUE(hider.isHidden());
    // Running again while hidden does not hide a second time, so hideCalls stays at 1.
    hider.run();
    EXPECT_EQ(hider.hideCalls, 1);

    hider.x = 6;
    // A one-pixel move is enough to show the cursor again.
    hider.run();
    EXPECT_FALSE(hider.isHidden());
    EXPECT_EQ(hider.showCalls, 1);

    for (int i = 0; i < 20; ++i)
        hider.run();
    ASSERT_TRUE(hider.isHidden());
    WindowSdlRaw other;
    bool consumed = true;
    // A focus loss shows the cursor even when it comes from an unrelated raw window. The hider
    // reports the message as not consumed, so it goes on to other listeners.
    hider.onMessage(other, { WM_KILLFOCUS, 0, 0 }, consumed);
    EXPECT_FALSE(consumed);
    EXPECT_FALSE(hider.isHidden());
    EXPECT_EQ(hider.showCalls, 2);

    state.focus = false; // without the focus (or in a window) it never hides
    for (int i = 0; i < 30; ++i)
        hider.run();
    EXPECT_FALSE(hider.isHidden());
    state.focus = true;
    hider.setEnabled(false);
    hider.run();
    EXPECT_FALSE(hider.isHidden());
    hider.setEnabled(true);
    // Re-enabling hides the cursor straight away, with no further run, because the cursor has
    // stayed still the whole time.
    EXPECT_TRUE(hider.isHidden());
}

TEST(WindowPartsTest, FullscreenFailureIsReportedThroughTheCatalogInAMessageBox)
{
    std::vector<std::string> boxes;
    auto previous = ruvo::platform::setMessageBoxHandler(
        [&](const std::string& caption, const std::string& text) { boxes.push_back(caption + "|" + text); });
    Window window;
    window.setClientSize(640, 480);
    ASSERT_TRUE(window.create());
    // No display mode of 30000 by 30000 exists, so entering fails and reports through the message
    // box handler installed above.
    EXPECT_FALSE(rawOf(window).enterFullscreen(30000, 30000));
    ASSERT_EQ(boxes.size(), 1u);
    // No catalog is selected here, so the ids come back as they are.
    EXPECT_EQ(boxes[0].rfind("Error: changeToFullscreen failed.|Cannot find a suitable display mode.\n", 0), 0u);
    // Puts back the earlier handler so later tests get the usual message boxes.
    ruvo::platform::setMessageBoxHandler(previous);
}
