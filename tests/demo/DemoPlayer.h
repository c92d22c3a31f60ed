#pragma once

#include <SDL_keycode.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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

namespace ruvo::platform {
class WindowFramebuffer;
}

namespace tyr::test {

class ScenarioBuilder;

// Sets up a small 800 x 600 game of the tests' own: one integer variable record for game and system
// variables, the options the engine accepts, and a registry key of its own under "Tyr5".
void beginSmallGame(ScenarioBuilder& game, const std::u16string& application);

// Every frame that a window's frame buffer shows while the recorder lives (through the frame
// buffer's present observer, on the engine's thread): its fake time, whether the window was shown
// then, and the colours (0xRRGGBB) at the probe points. Read the frames while the engine is parked.
class FrameRecorder {
public:
    struct Frame {
        uint32_t atMs { 0 };
        bool windowShown { false };
        std::vector<uint32_t> colours;
    };
    explicit FrameRecorder(std::vector<std::pair<int32_t, int32_t>> probes);
    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    const std::vector<Frame>& frames() const { return m_frames; }
    // The next frames shown are saved whole to TYR5_PICTURES (when set) as <name>.png, one name
    // each.
    void saveNext(std::vector<std::string> names) { m_names = std::move(names); }

private:
    void record(const ruvo::platform::WindowFramebuffer& framebuffer, bool windowShown);

    std::vector<std::pair<int32_t, int32_t>> m_probes;
    std::vector<Frame> m_frames;
    std::vector<std::string> m_names;
    std::function<void(const ruvo::platform::WindowFramebuffer&, bool)> m_previous;
};

// Plays a game in-process and headless as a player would, from a script that reads top to bottom.
//
// The engine runs on the calling thread of play() with the fake clock and a fake input waiter;
// the script runs on a second thread. They take turns: whenever the engine's main loop would sleep,
// it hands the turn to the script, which may look at anything in the engine (the engine is parked)
// and then lets it run to its next sleep. A finite sleep moves the fake clock on, so transitions
// and timers run in fake time; a sleep without end means nothing moves until the player acts.
// Input goes through SDL's event queue into the main window, as a real player's would. A game keeps
// its single-instance lock in the user's data folder: games that tests play side by side each play
// in a folder of their own (XdgSandbox), or the later one hands over to the first and ends.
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
