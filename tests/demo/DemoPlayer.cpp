/*
 * Lets a test play a game headless by running the engine on the calling thread and a script on a
 * second thread, which take strict turns under one mutex and condition variable. The engine's fake
 * input waiter calls engineWait whenever the main loop would sleep, which parks the engine and
 * wakes the script. Script actions queue SDL events and then call giveTurnToEngine, which runs the
 * engine to its next sleep. FrameRecorder hooks the frame buffer's present observer to log probe
 * colours per frame and to save whole pictures on request.
 */
#include "tests/demo/DemoPlayer.h"

#include "app/AppBase.h"
#include "app/InitChain.h"
#include "core/AppSdl.h"
#include "core/CommandLine.h"
#include "core/InputWaiter.h"
#include "core/Window.h"
#include "image/ImageFactories.h"
#include "platform/WindowFramebuffer.h"
#include "platform/WindowSdlRaw.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/app/SdlInput.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/FakeInputWaiter.h"
#include "tests/support/image/PngWriter.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <SDL.h>
#include <gtest/gtest.h>


#include <cstdlib>
#include <cstring>

namespace tyr::test {

void beginSmallGame(ScenarioBuilder& game, const std::u16string& application)
{
    // The one record type's index goes to both arguments of variables(), so game and system
    // variables share one layout.
    uint32_t variables = game.type("Game", TypeNode::record({ { "a", TypeNode::primitive(2) } }));
    game.variables(int32_t(variables), int32_t(variables));
    game.option("CODE_CMD_SYSTEM_NAME", OptionNode::string(u"tyr5+album"));
    game.option("CODE_CMD_COMPATIBLE_VER", OptionNode::integer(20));
    game.option("CODE_CMD_EXTENSION_VER", OptionNode::integer(3));
    game.option("Registry", registryOption(u"Tyr5", application));
    game.option("MainWindow",
        OptionNode::map({ { "ClientWidth", OptionNode::integer(800) }, { "ClientHeight", OptionNode::integer(600) } }));
}

namespace {

// Endless sleeps in a row after which a script that waits for something gives up.
constexpr int kIdleLimit = 200;

std::u16string wide(const std::string& text)
{
    // Each byte becomes one UTF-16 unit, so the result matches the text only for ASCII, such as a
    // path like "demo/demo.vyr5".
    return std::u16string(text.begin(), text.end());
}

}

DemoPlayer::DemoPlayer()
    : m_waiter(std::make_unique<ruvo::test::FakeInputWaiter>())
{
    // Installed before any play, so both the engine's sleeps and nowMs() run on fake time from the
    // first step.
    ruvo::test::FakeClock::install();
}

DemoPlayer::~DemoPlayer() = default;

int DemoPlayer::play(const std::string& scenarioPath, const std::function<void(DemoPlayer&)>& script)
{
    // The scenario reaches the engine as the arguments "-s <path>"; they are cleared again once
    // the app is destroyed.
    ruvo::core::setCommandLineArgs({ u"tyr5", u"-s", wide(scenarioPath) });
    // Resetting the flags lets one DemoPlayer play twice; otherwise a second play would still see
    // m_scriptDone from the first and close at once.
    m_scriptTurn = m_engineDone = m_scriptDone = m_closing = m_lastWaitEndless = m_focused = false;
    int exitCode = -1;
    {
        EngineApp app(u"Tyr5 demo player");
        contributeAllSteps(app.initChain());
        if (setUpChain)
            setUpChain(app.initChain());
        // Points at a stack object that lives only in this block, so system() works only while
        // play() runs.
        m_app = &app;
        m_waiter->onWait = [this](uint32_t timeoutMs) { engineWait(timeoutMs); };
        // The platform installed its own waiter when the application attached; the fake one replaces it.
        app.getMainLoop().setInputWaiter(m_waiter.get());

        // The script starts only at the engine's first sleep; if the engine finished without ever
        // sleeping, m_engineDone is already set and the script is skipped.
        std::thread player([this, &script] {
            {
                std::unique_lock lock(m_mutex);
                m_turn.wait(lock, [this] { return m_scriptTurn; });
            }
            if (!m_engineDone)
                script(*this);
            std::lock_guard lock(m_mutex);
            // Clearing the turn lets the parked engine resume, and its next engineWait sees
            // m_scriptDone and pushes the quit event.
            m_scriptDone = true;
            m_scriptTurn = false;
            m_turn.notify_all();
        });
        // Blocks this thread until the main loop ends, with the engine calling engineWait from
        // inside it.
        bool ran = app.run();
        {
            std::lock_guard lock(m_mutex);
            m_engineDone = true;
            // Handing the turn to the script releases it wherever it waits (the first turn or
            // giveTurnToEngine); without this, join() would hang.
            m_scriptTurn = true;
            m_turn.notify_all();
        }
        player.join();
        if (ran)
            exitCode = app.getExitCode();
        m_app = nullptr;
    }
    ruvo::core::setCommandLineArgs({});
    return exitCode;
}

// Engine thread: the main loop would sleep. The script looks and acts while the engine is parked.
void DemoPlayer::engineWait(uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // Once the script is done, the engine no longer parks: each wait returns at once, so the loop
    // keeps running until it handles SDL_QUIT.
    if (m_scriptDone) {
        // The script has ended: the player closes the window (once) and the loop runs out.
        if (!m_closing) {
            // m_closing keeps the loop's repeated calls from pushing more than one quit event.
            m_closing = true;
            lock.unlock();
            SDL_Event quit {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        return;
    }
    // Read by the script's loops: waitUntil and waitForEnd count endless sleeps in a row, and
    // runFor stops at one.
    m_lastWaitEndless = timeoutMs == ruvo::core::InfiniteWaitMs;
    m_scriptTurn = true;
    m_turn.notify_all();
    // The engine stays parked until giveTurnToEngine or the end of the script clears m_scriptTurn.
    m_turn.wait(lock, [this] { return !m_scriptTurn; });
}

// Script thread: lets the engine run to its next sleep.
void DemoPlayer::giveTurnToEngine()
{
    std::unique_lock lock(m_mutex);
    // After the engine stops, no one would hand the turn back, so waiting here would never end.
    if (m_engineDone)
        return;
    m_scriptTurn = false;
    m_turn.notify_all();
    m_turn.wait(lock, [this] { return m_scriptTurn; });
}

bool DemoPlayer::waitUntil(const std::string& what, const std::function<bool()>& predicate, uint32_t limitMs)
{
    uint32_t start = nowMs();
    int idle = 0;
    while (!m_engineDone) {
        if (predicate())
            return true;
        // Any timed sleep resets the count; for example, 201 endless sleeps in a row end the wait
        // with "(the engine is idle)".
        idle = m_lastWaitEndless ? idle + 1 : 0;
        // The unsigned difference stays correct even if the fake millisecond counter wraps.
        if (idle > kIdleLimit || nowMs() - start > limitMs)
            break;
        giveTurnToEngine();
    }
    // The reason is picked in order: the engine stopped, then idle, then time limit.
    ADD_FAILURE() << "waited in vain for: " << what << (m_engineDone ? " (the engine stopped)" : idle > kIdleLimit ? " (the engine is idle)" : " (time limit)")
                  << " at " << nowMs() << " ms";
    return false;
}

bool DemoPlayer::waitForEnd(uint32_t limitMs)
{
    uint32_t start = nowMs();
    int idle = 0;
    while (!m_engineDone) {
        // With no predicate, only the engine stopping counts as success.
        idle = m_lastWaitEndless ? idle + 1 : 0;
        if (idle > kIdleLimit || nowMs() - start > limitMs) {
            ADD_FAILURE() << "the game did not end" << (idle > kIdleLimit ? " (the engine is idle)" : " (time limit)");
            return false;
        }
        giveTurnToEngine();
    }
    return true;
}

void DemoPlayer::runFor(uint32_t ms)
{
    uint32_t until = nowMs() + ms;
    // The signed difference compares across a wrap: at now 100 with ms 50, until is 150, and the
    // loop runs while the difference is negative. It also stops at an endless sleep, since fake
    // time would not move then.
    while (!m_engineDone && int32_t(nowMs() - until) < 0 && !m_lastWaitEndless)
        giveTurnToEngine();
}

uint32_t DemoPlayer::nowMs() const
{
    return ruvo::test::FakeClock::milliseconds();
}

void DemoPlayer::pushEvent(void* event)
{
    // SDL_PushEvent returns 1 only when the event was queued; 0 (filtered) or a negative error
    // fails the expectation.
    EXPECT_EQ(SDL_PushEvent(static_cast<SDL_Event*>(event)), 1) << SDL_GetError();
}

void DemoPlayer::pushMotion(int32_t x, int32_t y)
{
    EXPECT_TRUE(queueMotion(x, y)) << SDL_GetError();
}

void DemoPlayer::moveTo(int32_t x, int32_t y)
{
    pushMotion(x, y);
    giveTurnToEngine();
}

void DemoPlayer::clickWith(uint8_t button, int32_t x, int32_t y)
{
    // The motion is queued first so that the pointer is over the click point when the button event
    // arrives.
    pushMotion(x, y);
    EXPECT_TRUE(queueClick(button, x, y)) << SDL_GetError();
    giveTurnToEngine();
}

void DemoPlayer::click(int32_t x, int32_t y)
{
    clickWith(SDL_BUTTON_LEFT, x, y);
}

void DemoPlayer::rightClick(int32_t x, int32_t y)
{
    clickWith(SDL_BUTTON_RIGHT, x, y);
}

void DemoPlayer::focusKeyboard()
{
    // Focus is queued once per play, since play() resets m_focused.
    if (!m_focused) {
        // Keys go to the window that has the keyboard focus; a headless window never gets it by itself.
        m_focused = true;
        EXPECT_TRUE(queueFocusGained()) << SDL_GetError();
    }
}

void DemoPlayer::press(SDL_Keycode key)
{
    focusKeyboard();
    EXPECT_TRUE(queueKeyPress(key)) << SDL_GetError();
    giveTurnToEngine();
}

void DemoPlayer::wheel(int32_t x, int32_t y, int32_t notches)
{
    ruvo::core::WindowSdlRaw* raw = ruvo::core::AppSdl::getInstance().getMainWindowHandle();
    // A failed ASSERT in a void function returns early, and no event is pushed.
    ASSERT_NE(raw, nullptr);
    pushMotion(x, y);
    SDL_Event event {};
    event.type = SDL_MOUSEWHEEL;
    // The main window's ID makes SDL deliver the event to that window.
    event.wheel.windowID = SDL_GetWindowID(raw->nativeWindow());
    event.wheel.y = notches;
    event.wheel.mouseX = x;
    event.wheel.mouseY = y;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    pushEvent(&event);
    giveTurnToEngine();
}

void DemoPlayer::type(const std::string& text)
{
    ruvo::core::WindowSdlRaw* raw = ruvo::core::AppSdl::getInstance().getMainWindowHandle();
    ASSERT_NE(raw, nullptr);
    focusKeyboard();
    SDL_Event event {};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(raw->nativeWindow());
    // The event's text field is a fixed array, and the copy takes text.size() + 1 bytes with the
    // terminator, so the text must be strictly shorter than the array.
    ASSERT_LT(text.size(), sizeof event.text.text);
    std::memcpy(event.text.text, text.c_str(), text.size() + 1);
    pushEvent(&event);
    giveTurnToEngine();
}

SystemContainer& DemoPlayer::system()
{
    // Dereferences m_app, which is set only inside play().
    return *m_app->system();
}

namespace {

SDL_Surface* windowSurface()
{
    ruvo::core::WindowSdlRaw* raw = ruvo::core::AppSdl::getInstance().getMainWindowHandle();
    // Null when no main window exists or SDL has no surface for it.
    return raw ? SDL_GetWindowSurface(raw->nativeWindow()) : nullptr;
}

uint32_t surfaceRgb(const SDL_Surface& surface, int32_t x, int32_t y)
{
    uint32_t value = 0;
    const uint8_t* p = static_cast<const uint8_t*>(surface.pixels) + y * surface.pitch + x * surface.format->BytesPerPixel;
    // Copies the pixel's bytes (at most 4) into value and lets SDL_GetRGB decode them by the
    // surface format; r 0x12, g 0x34, b 0x56 packs to 0x123456.
    std::memcpy(&value, p, std::min<int>(4, surface.format->BytesPerPixel));
    uint8_t r, g, b;
    SDL_GetRGB(value, surface.format, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

}

uint32_t DemoPlayer::pixel(int32_t x, int32_t y)
{
    SDL_Surface* surface = windowSurface();
    if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h)
        return 0xFF000000; // no such pixel: a value no opaque picture has
    return surfaceRgb(*surface, x, y);
}

void DemoPlayer::savePicture(const std::string& name)
{
    SDL_Surface* surface = windowSurface();
    if (!surface)
        return;
    auto image = ruvo::image::createImageBARGB(surface->w, surface->h, false);
    for (int32_t y = 0; y < surface->h; ++y) {
        for (int32_t x = 0; x < surface->w; ++x) {
            // The alpha byte is forced opaque, and the 4 bytes are stored in host order at the
            // image's pixel.
            uint32_t color = 0xFF000000 | surfaceRgb(*surface, x, y);
            std::memcpy(image->pixelAddress(x, y), &color, 4);
        }
    }
    ruvo::test::savePictureIfAsked(*image, name);
}

FrameRecorder::FrameRecorder(std::vector<std::pair<int32_t, int32_t>> probes)
    : m_probes(std::move(probes))
{
    // The observer that was installed before is kept and put back by the destructor; record runs
    // on the engine's thread at each present.
    m_previous = ruvo::platform::setPresentObserver(
        [this](const ruvo::platform::WindowFramebuffer& framebuffer, bool windowShown) { record(framebuffer, windowShown); });
}

FrameRecorder::~FrameRecorder()
{
    ruvo::platform::setPresentObserver(m_previous);
}

void FrameRecorder::record(const ruvo::platform::WindowFramebuffer& framebuffer, bool windowShown)
{
    Frame frame { ruvo::test::FakeClock::milliseconds(), windowShown, {} };
    for (const auto& [x, y] : m_probes) {
        // Starts at the same out-of-range marker that pixel() uses.
        uint32_t rgb = 0xFF000000; // no such pixel
        framebuffer.readPixel(x, y, rgb);
        frame.colours.push_back(rgb);
    }
    m_frames.push_back(std::move(frame));
    if (m_names.empty())
        return;
    // Each shown frame takes the next name from the front, so names map to consecutive frames.
    const std::string name = m_names.front();
    m_names.erase(m_names.begin());
    int32_t width = 0, height = 0;
    framebuffer.getSize(width, height);
    if (width <= 0 || height <= 0)
        return;
    auto image = ruvo::image::createImageBARGB(width, height, false);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t rgb = 0;
            framebuffer.readPixel(x, y, rgb);
            uint32_t color = 0xFF000000 | rgb;
            std::memcpy(image->pixelAddress(x, y), &color, 4);
        }
    }
    ruvo::test::savePictureIfAsked(*image, name);
}

}
