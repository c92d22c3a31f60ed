#include "platform/SdlVideo.h"

#include "platform/MainThread.h"
#include "platform/MessageBox.h"
#include "platform/XlibLoader.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace ruvo::platform {

namespace {

bool hasText(const char* value)
{
    return value && *value;
}

bool contains(const char* value, const char* part)
{
    return value && std::string(value).find(part) != std::string::npos;
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// Refuses libdbus's session-bus connection while it is set: an address of no known kind fails at
// once. Restores the variable as it was (unset) when it ends.
class NoSessionBusAutolaunch {
public:
    NoSessionBusAutolaunch()
    {
        auto env = [](const char* name) -> const char* { return std::getenv(name); };
        if (onlyAutolaunchReachesSessionBus(env, exists, isFolder))
            m_active = setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0) == 0;
    }
    ~NoSessionBusAutolaunch()
    {
        if (m_active)
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    NoSessionBusAutolaunch(const NoSessionBusAutolaunch&) = delete;
    NoSessionBusAutolaunch& operator=(const NoSessionBusAutolaunch&) = delete;

private:
    bool m_active { false };
};

std::function<void()> s_displayLost;
XIOErrorHandler s_previousIoErrorHandler = nullptr;

// Xlib calls this when the display connection fails and ends the program when it returns; the
// display may not be used any more (its lock is held).
int onDisplayConnectionLost(Display* display)
{
    static bool s_handling = false;
    if (!s_handling && isMainThread() && s_displayLost) {
        s_handling = true;
        // No box can open on a display that is gone: what the handler reports goes to stderr.
        setMessageBoxHandler([](const std::string& caption, const std::string& text) {
            std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        });
        setButtonMessageBoxHandler(
            [](const std::string& caption, const std::string& text, const std::vector<MessageBoxButton>&) {
                std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
                return MessageBoxFailed;
            });
        try {
            s_displayLost();
        } catch (...) {
            // Whatever could not be written stays unwritten; the program ends all the same.
        }
    }
    // X's own handler reports the failure and ends the program.
    if (s_previousIoErrorHandler)
        s_previousIoErrorHandler(display);
    std::exit(1);
}

// The handler is installed in the libX11 that SDL's driver uses, and only when the X11 driver runs.
void watchDisplayConnection()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0 || !xlib().loaded)
        return;
    XIOErrorHandler previous = xlib().setIOErrorHandler(onDisplayConnectionLost);
    if (previous != onDisplayConnectionLost)
        s_previousIoErrorHandler = previous;
}

}

void setDisplayLostHandler(std::function<void()> handler)
{
    s_displayLost = std::move(handler);
}

bool onlyAutolaunchReachesSessionBus(const std::function<const char*(const char*)>& env,
    const std::function<bool(const std::string&)>& exists, const std::function<bool(const std::string&)>& isFolder)
{
    if (hasText(env("DBUS_SESSION_BUS_ADDRESS")))
        return false;
    const char* runtime = env("XDG_RUNTIME_DIR");
    if (hasText(runtime) && exists(std::string(runtime) + "/bus"))
        return false;
    // An input method the environment asks for may sit on a bus started for this display.
    if (hasText(env("IBUS_ADDRESS")) || hasText(env("SDL_IM_MODULE")) || contains(env("XMODIFIERS"), "@im=ibus")
        || contains(env("XMODIFIERS"), "@im=fcitx"))
        return false;
    for (const char* name : { "GTK_IM_MODULE", "QT_IM_MODULE" }) {
        if (contains(env(name), "ibus") || contains(env(name), "fcitx"))
            return false;
    }
    const char* config = env("XDG_CONFIG_HOME");
    const char* home = env("HOME");
    std::string configHome = hasText(config) ? config : hasText(home) ? std::string(home) + "/.config" : std::string();
    return configHome.empty() || !isFolder(configHome + "/ibus/bus");
}

bool initSdlVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SIGINT and SIGTERM are the application's (platform/QuitSignals.h), with SIGHUP: SDL's own
    // handlers only set a flag that the next event pump looks at, and the main loop may sleep on.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The screen saver is allowed or blocked by the windows themselves (WM_SYSCOMMAND, SC_SCREENSAVE).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The engine draws and scales every frame itself: its window surface is put to the screen as
    // plain (shared) memory, not uploaded into a texture of an SDL renderer on OpenGL each frame.
    // That also spares loading the GL libraries and their rasteriser threads. The variable
    // SDL_FRAMEBUFFER_ACCELERATION in the environment still decides when it is set.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!initSdlSubSystem(SDL_INIT_VIDEO))
        return false;
    watchDisplayConnection();
    return true;
}

bool isSdlVideoStarted()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

bool initSdlJoystick()
{
    if (SDL_WasInit(SDL_INIT_JOYSTICK))
        return true;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    return initSdlSubSystem(SDL_INIT_JOYSTICK);
}

bool initSdlSubSystem(uint32_t flags)
{
    // SDL connects to the D-Bus session bus, for its input-method support and the screen saver, when
    // the first of its subsystems starts (the sound output, in a program without a window yet), and
    // keeps that connection, or its failure, until it quits. Where no bus is known and no input
    // method is set up, libdbus would fork and run dbus-launch to start a bus for this display, with
    // no input method on it: a child process and its copy-on-write faults at every start; a start
    // that fails (no dbus-launch, no display it can use) also leaves memory of libdbus's that nothing
    // frees. Then the connection is refused instead; text still comes through X's own input method.
    NoSessionBusAutolaunch noAutolaunch;
    return SDL_InitSubSystem(flags) == 0;
}

}
