#pragma once

#include <SDL_keycode.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tyr {
class InitChain;
struct SystemContainer;
template<typename Traits>
class AppBase;
struct AppBaseTraits;
using EngineApp = AppBase<AppBaseTraits>;
}

namespace ruvo::test {
class FakeInputWaiter;
}

namespace tyr::test {

// Plays a game in-process and headless as a player would, from a script that reads top to bottom.
//
// The engine runs on the calling thread of play() with the fake clock and a fake input waiter;
// the script runs on a second thread. They take turns: whenever the engine's main loop would sleep,
// it hands the turn to the script, which may look at anything in the engine (the engine is parked)
// and then lets it run to its next sleep. A finite sleep moves the fake clock on, so transitions
// and timers run in fake time; a sleep without end means nothing moves until the player acts.
// Input goes through SDL's event queue into the main window, as a real player's would.
class DemoPlayer {
public:
    DemoPlayer();
    ~DemoPlayer();

    // Runs the scenario to its end with the script; returns the program's exit code (-1 when the
    // main loop never ran). A script that returns early (or fails) closes the window.
    int play(const std::string& scenarioPath, const std::function<void(DemoPlayer&)>& script);

    // Script side. Lets the engine run until the predicate holds (checked at every sleep of the main
    // loop); false, with a test failure naming what, when fake time passes the limit first or the
    // engine stops.
    bool waitUntil(const std::string& what, const std::function<bool()>& predicate, uint32_t limitMs = 60000);
    // Lets the engine run until the scenario ends and the program stops.
    bool waitForEnd(uint32_t limitMs = 60000);
    // Lets the engine run for this much fake time.
    void runFor(uint32_t ms);
    // The pointer moves to (x, y) of the window's client area; a left or right click there (the
    // pointer moves first); one key press.
    void moveTo(int32_t x, int32_t y);
    void click(int32_t x = 400, int32_t y = 300);
    void rightClick(int32_t x = 400, int32_t y = 300);
    void press(SDL_Keycode key);
    // The wheel turned at (x, y): notches above 0 away from the player, below 0 towards.
    void wheel(int32_t x, int32_t y, int32_t notches);
    // Text typed into the focused edit box (UTF-8, as a keyboard's input method delivers it).
    void type(const std::string& text);

    // Runs on the engine's init chain before it starts (tests add or swap steps).
    std::function<void(InitChain&)> setUpChain;

    // What the player sees and hears, read while the engine is parked.
    SystemContainer& system();
    // The presented window picture's colour at (x, y) as 0xRRGGBB.
    uint32_t pixel(int32_t x, int32_t y);
    // Writes the presented picture to TYR5_PICTURES (when set) as <name>.png.
    void savePicture(const std::string& name);
    uint32_t nowMs() const;
    bool engineStopped() const { return m_engineDone; }

private:
    void engineWait(uint32_t timeoutMs);
    void giveTurnToEngine();
    void pushEvent(void* event);
    void pushMotion(int32_t x, int32_t y);
    void clickWith(uint8_t button, int32_t x, int32_t y);
    void focusKeyboard();

    std::unique_ptr<ruvo::test::FakeInputWaiter> m_waiter;
    tyr::EngineApp* m_app { nullptr };
    std::mutex m_mutex;
    std::condition_variable m_turn;
    bool m_scriptTurn { false };
    bool m_engineDone { false };
    bool m_scriptDone { false };
    bool m_lastWaitEndless { false };
    bool m_closing { false };
    bool m_focused { false };
};

}
