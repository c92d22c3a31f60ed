#pragma once

#include "core/HeadlessInputWaiter.h"

#include <vector>

namespace ruvo::core {

class MainLoopTimeWaitObject;

// The application's main loop. Each pass reads the clock, asks every wait object how long it may
// sleep, sleeps that long (the smallest answer) in the input waiter, then runs every wait object's
// process in the order they were added. A process that returns false ends the loop after the
// rest of the pass. Main thread only; the wait objects are not owned.
class MainLoop {
public:
    // Reports an exception that escaped a wait object's process; the loop then goes on with the
    // next object. The default logs it at the error level.
    using ErrorReporter = void (*)(const char* what);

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
    // runs one more pass when started again). While it runs, posts from other threads wake it.
    void run();
    // One pass; returns false when a wait object asked the loop to end.
    bool runPass();

    bool isQuitRequested() const { return m_quit; }

    static void setErrorReporter(ErrorReporter reporter);

private:
    std::vector<MainLoopTimeWaitObject*> m_timeWaitObjects;
    InputWaiter* m_waiter { nullptr };
    HeadlessInputWaiter m_headlessWaiter;
    bool m_quit { false };
};

}
