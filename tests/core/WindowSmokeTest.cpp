// The main window end to end over SDL: an application whose window receives injected mouse, key and
// text events, round-trips the clipboard, switches to fullscreen and back, and is closed, which ends
// App::run with exit code 0.
#include "core/App.h"
#include "core/AppSdl.h"
#include "core/TimerTask.h"
#include "core/Window.h"
#include "core/WindowKeyboard.h"
#include "core/WindowKeyboardListener.h"
#include "core/WindowMouse.h"
#include "core/WindowMouseListener.h"
#include "platform/Clipboard.h"
#include "platform/MessagePumpSdl.h"
#include "platform/VirtualKey.h"
#include "platform/WindowSdlFullscreenImpl.h"
#include "platform/WindowSdlRaw.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace ruvo::core;

#ifndef SMOKE_SUITE
// A build can define SMOKE_SUITE to run the same test under another suite name.
#define SMOKE_SUITE WindowSmokeTest
#endif

// The session bus library that SDL loads under a real display keeps an allocation until exit.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this hook and reads one `leak:` pattern per line.
    return "leak:libdbus-1.so\n";
}

namespace {

// Both listener kinds feed one object, so each kind of event keeps its arrival order.
struct Recorder : WindowMouseListener, WindowKeyboardListener {
    std::vector<WindowMouseEvent> mouse;
    std::vector<WindowKeyboardEvent> keys;
    void onMouseMove(WindowMouseEvent& e) override { mouse.push_back(e); }
    void onLeftDown(WindowMouseEvent& e) override { mouse.push_back(e); }
    void onLeftUp(WindowMouseEvent& e) override { mouse.push_back(e); }
    void onKey(WindowKeyboardEvent& e) override { keys.push_back(e); }
    void onChar(WindowKeyboardEvent& e) override { keys.push_back(e); }
};

// Switches the raw window the way the screen output does.
struct Switcher : WindowSdlFullscreenImpl {
    Window* window { nullptr };
    bool keepDesktopMode { true };
    // Turning off clears the wanted state before leaving fullscreen. Turning on enters at the
    // current client size and records the wanted size only after entering succeeds, so a failure
    // leaves the wanted state as it was.
    bool setFullscreen(bool on) override
    {
        WindowSdlRaw& raw = *findRawWindow(*window);
        if (!on) {
            raw.setFullscreenWanted(false);
            raw.leaveFullscreen();
            return true;
        }
        int32_t width, height;
        window->getClientSize(width, height);
        // With true the desktop's display mode is kept; checkWindow sets it to false to make a
        // real mode change.
        raw.setKeepDesktopMode(keepDesktopMode);
        if (!raw.enterFullscreen(width, height))
            return false;
        raw.setFullscreenWanted(true, width, height);
        return true;
    }
};

// Runs its steps one per pass of the timer queue.
struct Script : TimerTask {
    std::vector<std::function<void()>> steps;
    size_t next { 0 };
    // `next` advances before the step runs. Nothing is scheduled after the last step, so the
    // script stops by itself.
    void run() override
    {
        if (next < steps.size())
            steps[next++]();
        if (next < steps.size())
            TimerTask::scheduleAfter(this, 0);
    }
};

struct Watchdog : TimerTask {
    // Quits with 99 if the script has not closed the window within 10000 ms, so a hung run fails
    // the exit code check instead of hanging the suite.
    void run() override { ruvo::platform::postQuitMessage(99); }
};

void push(SDL_Event event)
{
    // SDL_PushEvent returns 1 only when the event was queued. A failed ASSERT returns from push
    // alone, not from the calling step.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class SmokeApp : public App {
public:
    SmokeApp()
        : App(u"smoke", &AppSdl::getInstance())
    {
    }

    Recorder recorder;
    Switcher switcher;
    Script script;
    Watchdog watchdog;
    std::shared_ptr<WindowMouse> mouse;
    std::shared_ptr<WindowKeyboard> keyboard;
    uint32_t windowId { 0 };
    int32_t clientWidth { 0 };
    int32_t clientHeight { 0 };
    bool clipboardRoundTrip { false };
    bool nativeWindowFound { false };
    bool fullscreenEntered { false };
    bool modeFullscreenEntered { false };
    bool backInWindow { false };
    int destroyedCalls { 0 };

    // The window must be created before its mouse and keyboard parts are attached. The switcher
    // needs its window pointer before any fullscreen request. The script starts on the first timer
    // pass, and the watchdog limits the whole run.
    bool init() override
    {
        auto window = std::make_shared<Window>();
        window->setTitle(u"Smoke test");
        window->setFixedClientSize(800, 600);
        window->setFrameFixed();
        window->setPositionCentered();
        if (!window->create())
            return false;
        mouse = std::make_shared<WindowMouse>(*window);
        keyboard = std::make_shared<WindowKeyboard>(*window);
        window->setPart("WindowMouse", mouse);
        window->setPart("WindowKeyboard", keyboard);
        mouse->addListener(&recorder);
        keyboard->addListener(&recorder);
        switcher.window = window.get();
        window->setFullscreenSwitcher(&switcher);
        // Every injected event carries this id so it is routed to this window.
        windowId = findRawWindow(*window)->windowId();
        setMainWindow(window);
        script.steps = { [this] { injectInput(); }, [this] { checkWindow(); }, [this] { close(); } };
        TimerTask::scheduleAfter(&script, 0);
        TimerTask::scheduleAfter(&watchdog, 10000);
        return true;
    }

    void onMainWindowDestroyed() override { ++destroyedCalls; }

private:
    void injectInput()
    {
        // Events start zeroed so that fields left unset read as 0.
        SDL_Event motion {};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = windowId;
        motion.motion.x = 120;
        motion.motion.y = 80;
        push(motion);
        SDL_Event press {};
        press.type = SDL_MOUSEBUTTONDOWN;
        press.button.windowID = windowId;
        press.button.button = SDL_BUTTON_LEFT;
        press.button.state = SDL_PRESSED;
        press.button.clicks = 1;
        // The press sits one pixel off the motion, so the test's lookup by x can tell them apart.
        press.button.x = 121;
        press.button.y = 81;
        push(press);
        // The release copies the press, keeping its window, button and position.
        SDL_Event release = press;
        release.type = SDL_MOUSEBUTTONUP;
        release.button.state = SDL_RELEASED;
        push(release);
        SDL_Event key {};
        key.type = SDL_KEYDOWN;
        key.key.windowID = windowId;
        key.key.state = SDL_PRESSED;
        key.key.keysym.sym = SDLK_SPACE;
        key.key.keysym.scancode = SDL_SCANCODE_SPACE;
        push(key);
        // The same space key is sent again as a key-up.
        key.type = SDL_KEYUP;
        key.key.state = SDL_RELEASED;
        push(key);
        SDL_Event text {};
        text.type = SDL_TEXTINPUT;
        text.text.windowID = windowId;
        std::strcpy(text.text.text, "\xE3\x81\x82\xF0\x9F\x98\x80"); // U+3042, U+1F600
        push(text);
    }

    void checkWindow()
    {
        // The handle must equal the raw window and must not be null; two nulls would otherwise
        // compare equal.
        nativeWindowFound = AppSdl::getInstance().getMainWindowHandle() == findRawWindow(*getMainWindow())
            && AppSdl::getInstance().getMainWindowHandle() != nullptr;
        getMainWindow()->getCurrentClientSize(clientWidth, clientHeight);
        std::u16string copied;
        clipboardRoundTrip = ruvo::win32util::setClipboardText(u"\u30c6\u30b9\u30c8 text")
            && ruvo::win32util::getClipboardText(copied) && copied == u"\u30c6\u30b9\u30c8 text";
        auto& window = *getMainWindow();
        // The first fullscreen attempt keeps the desktop mode. The second changes the display mode
        // and must report that it did.
        fullscreenEntered = window.setFullscreen(true) && window.isFullscreen() && findRawWindow(window)->isInFullscreen();
        window.setFullscreen(false);
        switcher.keepDesktopMode = false;
        modeFullscreenEntered = window.setFullscreen(true) && findRawWindow(window)->isDisplayModeChanged();
        window.setFullscreen(false);
        int32_t width, height;
        window.getCurrentClientSize(width, height);
        // After both round trips the window must be back to its fixed 800 by 600 client size.
        backInWindow = !window.isFullscreen() && width == 800 && height == 600;
    }

    void close()
    {
        SDL_Event event {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowId;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        push(event);
    }
};

}

TEST(SMOKE_SUITE, WindowRunsAndClosingItEndsTheApplication)
{
    SmokeApp app;
    EXPECT_TRUE(app.run());
    EXPECT_EQ(app.getExitCode(), 0);
    // Closing must report the main window destroyed exactly once.
    EXPECT_EQ(app.destroyedCalls, 1);
    EXPECT_EQ(app.clientWidth, 800);
    EXPECT_EQ(app.clientHeight, 600);
    EXPECT_TRUE(app.clipboardRoundTrip);
    EXPECT_TRUE(app.nativeWindowFound);
    EXPECT_TRUE(app.fullscreenEntered);
    EXPECT_TRUE(app.modeFullscreenEntered);
    EXPECT_TRUE(app.backInWindow);

    const auto& mouse = app.recorder.mouse;
    ASSERT_GE(mouse.size(), 3u);
    // Under a real display the pointer may move by itself too; the injected events are the ones
    // at their positions.
    auto find = [&](int kind, int x) {
        for (const auto& e : mouse) {
            if (e.kind == kind && e.x == x)
                return e;
        }
        return WindowMouseEvent {};
    };
    EXPECT_EQ(find(WindowMouseEvent::Move, 120).y, 80);
    EXPECT_EQ(find(WindowMouseEvent::LeftDown, 121).y, 81);
    EXPECT_EQ(find(WindowMouseEvent::LeftDown, 121).keyFlags & MK_LBUTTON, int(MK_LBUTTON));
    EXPECT_EQ(find(WindowMouseEvent::LeftUp, 121).y, 81);

    std::vector<std::pair<int, int>> keys;
    for (const auto& e : app.recorder.keys)
        keys.push_back({ e.kind, e.code });
    // Space gives one Key event going down and one going up. The text gives one Character event
    // per code point, so U+1F600 arrives whole and is not split into surrogates.
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>> {
        { WindowKeyboardEvent::Key, int(VK_SPACE) },
        { WindowKeyboardEvent::Key, int(VK_SPACE) },
        { WindowKeyboardEvent::Character, 0x3042 },
        { WindowKeyboardEvent::Character, 0x1F600 },
    }));
    EXPECT_TRUE(app.recorder.keys[0].down);
    EXPECT_FALSE(app.recorder.keys[1].down);
}
