#pragma once

#include "core/MainLoop.h"

#include <memory>
#include <string>

namespace ruvo::core {

class AppPlatformImpl;
class Window;

// The application: owns the main loop and the main window, and runs them over the platform
// object. The engine derives from it and implements init.
class App {
public:
    // Starts the clock, attaches the platform (null: the current one, see AppPlatformImpl) and
    // sets up the main loop's wait objects in their pass order: the platform's event pump, the
    // global timer queue, the posted-message pump.
    explicit App(const std::u16string& name, AppPlatformImpl* platform = nullptr);
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The application's start-up; it creates the main window and hands it to setMainWindow.
    virtual bool init() = 0;
    virtual void runMainLoop();
    // Called when the main window is being destroyed.
    virtual void onMainWindowDestroyed() { }

    // Initialises the platform, runs init, attaches and shows the main window and runs the main
    // loop. Whatever happened, the main window (if any) is destroyed and the platform's events
    // drained afterwards. True only when the main loop ran.
    bool run();

    // Leaves the main window hidden when the main loop starts: the application shows it itself
    // (through its platform's showMainWindow) when it has something to show. Called from init.
    void showMainWindowLater() { m_showMainWindowAtStart = false; }

    // Takes the window unless it is empty or a main window is already set.
    void setMainWindow(std::shared_ptr<Window> window);
    const std::shared_ptr<Window>& getMainWindow() const { return m_mainWindow; }

    const std::u16string& getName() const { return m_name; }
    MainLoop& getMainLoop() { return m_mainLoop; }
    AppPlatformImpl& getPlatform() { return *m_platform; }

    int getExitCode();
    int getCommandLineArgCount();
    std::u16string getCommandLineArg(int i);
    bool acquireSingleInstance(const char16_t* name);

private:
    std::u16string m_name;
    MainLoop m_mainLoop;
    std::shared_ptr<Window> m_mainWindow;
    AppPlatformImpl* m_platform;
    bool m_showMainWindowAtStart { true };
};

}
