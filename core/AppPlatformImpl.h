#pragma once

#include <string>

namespace ruvo::core {

class App;
class InputWaiter;

// The platform part of the application: the window system's side of App. One platform object
// serves the process; the window-system back end installs itself with setCurrent, and without
// one the headless platform (AppHeadless) is used.
class AppPlatformImpl {
public:
    // Remembers the application, sets the loop's input waiter and appends the platform's own
    // event pump to the application's wait objects (unless it is there already).
    virtual void attachApp(App* app) = 0;
    virtual void detachApp() = 0;
    virtual bool initialize() = 0;
    // Runs the platform's event pump once, after the main loop or a failed start.
    virtual void drainMessages() = 0;
    // Connects the application's main window to the platform: false when no application is
    // attached or its window is not one of this platform's; true when there is no main window.
    virtual bool attachMainWindow() = 0;
    // Show and destroy the attached application's main window; called only when one is set.
    virtual void showMainWindow() = 0;
    virtual void destroyMainWindow() = 0;
    // The exit code of the quit request that ended the event pump; 0 until one arrives.
    virtual int getExitCode() = 0;
    // The process's argument vector (see CommandLine.h).
    virtual int getArgCount();
    virtual std::u16string getArg(int i);
    // See SingleInstanceMutex::acquire.
    virtual bool acquireSingleInstance(const char16_t* name);
    virtual InputWaiter& getInputWaiter() = 0;
    virtual ~AppPlatformImpl() = default;

    // The installed platform, or the headless one when none is installed.
    static AppPlatformImpl& getCurrent();
    // Installs the platform object (not owned); null goes back to the headless one.
    static void setCurrent(AppPlatformImpl* platform);
};

}
