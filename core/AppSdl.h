#pragma once

#include "core/AppPlatformImpl.h"
#include "core/InputWaiterSdl.h"
#include "core/MainLoopTimeWaitObject.h"
#include "platform/WindowSdlRawListener.h"

namespace ruvo::core {

// The application platform over SDL: the main loop sleeps in SDL's event wait, the window-message
// pump (MainLoopMsgPumpSdl) runs first in every pass, and the platform listens to the main window:
// WM_DESTROY calls App::onMainWindowDestroyed, WM_NCDESTROY asks the loop to quit with exit code 0.
class AppSdl final : public AppPlatformImpl, public WindowSdlRawListener {
public:
    static AppSdl& getInstance();

    void attachApp(App* app) override;
    void detachApp() override;
    // Starts the quit-signal watch (SIGHUP, SIGINT and SIGTERM close the main window, as the window's
    // close button does) and SDL's video; false when no video driver can start. detachApp stops the
    // watch.
    bool initialize() override;
    void drainMessages() override;
    bool attachMainWindow() override;
    void showMainWindow() override;
    void destroyMainWindow() override;
    int getExitCode() override { return m_exitCode; }
    InputWaiter& getInputWaiter() override { return m_waiter; }
    // The attached application's main window as an SDL window (owner of message boxes and file
    // dialogs); null without an attached application, without a main window, or when the window is
    // not one of ours.
    WindowSdlRaw* getMainWindowHandle() const;

    void windowDestroyed() override { m_listening = nullptr; }
    intptr_t onMessage(WindowSdlRaw& window, const WindowMessage& message, bool& consumed) override;

    // The Win32-style message pump: takes the queued SDL events through the windows; returns false
    // once the quit request has been taken, storing its exit code.
    class MainLoopMsgPumpSdl final : public MainLoopTimeWaitObject {
    public:
        explicit MainLoopMsgPumpSdl(AppSdl& owner)
            : m_owner(owner)
        {
        }
        uint32_t getWaitTimeMs(ClockTime) override { return InfiniteWaitMs; }
        bool process() override;

    private:
        AppSdl& m_owner;
    };

private:
    AppSdl() = default;
    ~AppSdl() override;

    App* m_app { nullptr };
    InputWaiterSdl m_waiter;
    MainLoopMsgPumpSdl m_pump { *this };
    WindowSdlRaw* m_listening { nullptr };
    int m_exitCode { 0 };
};

}
