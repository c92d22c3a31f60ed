#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ruvo::platform {

// Starts SDL's video and event subsystems once, with the hints the engine relies on: the window is
// not minimized by SDL when it loses the focus in fullscreen (the fullscreen handling decides), and
// closing the last window does not queue a quit of its own (WM_CLOSE does), and the window surface
// is presented without an OpenGL texture unless the environment asks for one. False when no video
// driver can start; later calls retry. Where the session bus could only be autolaunched (see below),
// SDL starts without one.
bool initSdlVideo();
bool isSdlVideoStarted();

// Run when the connection to the X display is lost (the display server quit, the session ended,
// the connection was killed). Nothing may touch a window or SDL's video then: the handler may only
// write files. It runs on the thread that started the video, inside the failing call; afterwards
// the program ends with exit code 1, as X's own handling ends it. Taken over by every start of
// the X11 video driver; an empty handler runs nothing. Main thread.
void setDisplayLostHandler(std::function<void()> handler);

// True when the D-Bus session bus could only be reached by libdbus starting one of its own
// ("autolaunch"): no address in the environment, no bus socket in the runtime folder, and no input
// method configured (IBus's or fcitx's variables, IBus's address folder under the config home).
// env reads a variable (null when unset); exists and isFolder look at a path.
bool onlyAutolaunchReachesSessionBus(const std::function<const char*(const char*)>& env,
    const std::function<bool(const std::string&)>& exists, const std::function<bool(const std::string&)>& isFolder);

// Starts SDL's joystick subsystem once (on the main thread). False when it cannot start.
bool initSdlJoystick();

// Starts SDL subsystems as SDL_InitSubSystem does (on the main thread); false when they cannot
// start. SDL connects to the D-Bus session bus (for the input method and the screen saver) when the
// first of its subsystems starts, whichever it is: where the bus could only be autolaunched (see
// above), that connection is refused, so that no bus is started for the display and libdbus keeps
// nothing of a failed start. Every start of an SDL subsystem goes through here.
bool initSdlSubSystem(uint32_t flags);

}
