#pragma once

#include "core/Clock.h"
#include "core/HeadlessInputWaiter.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace ruvo::core {

class MainLoopTimeWaitObject;

// The application's main loop. Each pass reads the clock, asks every wait object how long it may
// sleep, sleeps that long (the smallest answer) in the input waiter, then runs every wait object's
// process in the order they were added. A process that returns false ends the loop after the
// rest of the pass. Main thread only; the wait objects are not owned.
//
// An exception that escapes a wait object's process is caught, and the pass goes on with the next
// object. Each error (told apart by its text) is reported once:
// - when it escapes, to the log only (MainLoopError::Logged);
// - when a pass then comes without it, to the player too (MainLoopError::Shown): it came and went;
// - when it comes back on every pass for the stall time (and at least StallPasses passes), the
//   game is stuck behind it: the player is told that it cannot go on (MainLoopError::Stalled) and
//   the loop ends, with endedOnError set.
// So an error that repeats on every pass gives one box and a game that ends, instead of a window
// that never answers again. A HandledException has been reported already: it is only followed, for
// the stall.
enum class MainLoopError { Logged, Shown, Stalled };

class MainLoop {
public:
    // Reports an error that escaped a wait object's process, as the kind says. The default logs it:
    // Logged as a warning, Shown and Stalled at the error level.
    using ErrorReporter = void (*)(const char* what, MainLoopError kind);
    static constexpr std::chrono::milliseconds DefaultStallTime { 3000 };
    static constexpr int StallPasses = 10;

    MainLoop() = default;
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // Appends the object; null and objects already in the list are ignored.
    void addWaitObject(MainLoopTimeWaitObject* object);
    const std::vector<MainLoopTimeWaitObject*>& getWaitObjects() const { return m_timeWaitObjects; }

    // The waiter the loop sleeps in; null means the loop's own headless waiter.
    void setInputWaiter(InputWaiter* waiter) { m_waiter = waiter; }
    InputWaiter& getInputWaiter() { return m_waiter ? *m_waiter : m_headlessWaiter; }

    // Runs passes until one asks to end (checked after each pass: a loop that has already ended
    // runs one more pass when started again). While it runs, posts from other threads wake it. An
    // error still open when the loop ends is reported as Shown.
    void run();
    // One pass; returns false when a wait object asked the loop to end or the loop stalled.
    bool runPass();

    bool isQuitRequested() const { return m_quit; }
    // The loop ended because an error came back on every pass.
    bool endedOnError() const { return m_endedOnError; }

    static void setErrorReporter(ErrorReporter reporter);
    // Reports at once an error that engine code caught and contained itself: the work that threw
    // was ended and the game goes on. Whoever throws it on afterwards throws a HandledException,
    // so that it is not shown twice. The handled-error reporter tells it; without one it is shown
    // as the loop shows an error that came and went (MainLoopError::Shown): "Unexpected error in
    // the main loop", with the details in the log.
    static void reportHandledError(const char* what);
    // The running game sets one that names its scenario, as the work of its commands is what such
    // errors end; an empty function goes back to the default. Main thread only.
    using HandledErrorReporter = std::function<void(const char* what)>;
    static void setHandledErrorReporter(HandledErrorReporter reporter);
    // Changes the stall time (tests shorten it); returns the one before.
    static std::chrono::milliseconds setStallTime(std::chrono::milliseconds time);

private:
    // An error that escaped on every pass since it first did.
    struct OpenError {
        std::string what;
        ClockTime since;
        int passes;
        bool handled; // reported already: only the stall is told
    };
    // An error that escaped a wait object's process in this pass.
    struct PassError {
        std::string what;
        bool handled;
    };

    // Follows the open errors with this pass's errors; true when the loop stalled.
    bool followErrors(const std::vector<PassError>& errors, ClockTime now);
    void closeOpenErrors();

    std::vector<MainLoopTimeWaitObject*> m_timeWaitObjects;
    InputWaiter* m_waiter { nullptr };
    HeadlessInputWaiter m_headlessWaiter;
    std::vector<OpenError> m_openErrors;
    bool m_quit { false };
    bool m_endedOnError { false };
};

}
