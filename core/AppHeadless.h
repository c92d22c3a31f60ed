#pragma once

#include "core/AppPlatformImpl.h"
#include "core/HeadlessInputWaiter.h"
#include "core/MainLoopTimeWaitObject.h"

#include <atomic>

namespace ruvo::core {

// The application platform without a window system, for tools and tests: no main window, a plain
// input waiter, and a quit request that any thread may make.
class AppHeadless final : public AppPlatformImpl {
public:
    // A waiter of the caller's (not owned) replaces the platform's own headless one.
    explicit AppHeadless(InputWaiter* waiter = nullptr);

    static AppHeadless& getInstance();

    // Asks the running loop to end with the exit code, like a quit message: the platform's pump
    // returns false on its next pass. Any thread; wakes the loop.
    void postQuit(int exitCode);

    void attachApp(App* app) override;
    void detachApp() override;
    bool initialize() override { return true; }
    void drainMessages() override;
    bool attachMainWindow() override;
    void showMainWindow() override { }
    void destroyMainWindow() override { }
    int getExitCode() override { return m_exitCode; }
    InputWaiter& getInputWaiter() override { return m_waiter ? *m_waiter : m_ownWaiter; }

private:
    class QuitPump final : public MainLoopTimeWaitObject {
    public:
        explicit QuitPump(AppHeadless& owner)
            : m_owner(owner)
        {
        }
        uint32_t getWaitTimeMs(ClockTime) override { return InfiniteWaitMs; }
        bool process() override;

    private:
        AppHeadless& m_owner;
    };

    App* m_app { nullptr };
    InputWaiter* m_waiter;
    HeadlessInputWaiter m_ownWaiter;
    QuitPump m_pump { *this };
    std::atomic<bool> m_quitPending { false };
    std::atomic<int> m_pendingExitCode { 0 };
    int m_exitCode { 0 };
};

}
