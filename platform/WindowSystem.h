#pragma once

#include "platform/Rect.h"

struct SDL_Window;

namespace ruvo::platform {

enum class WindowManagerPresence {
    Unknown, // cannot tell (not an X display)
    Absent,  // no window manager that follows the desktop conventions (EWMH) runs
    Running,
};

// What the window system itself says about an SDL window, and requests made to it directly.
//
// SDL records a fullscreen request as done at once: it gives the window the display's size in its
// own books and in its window surface. On X the window manager carries the request out, later; with
// no window manager running nobody does, and the window keeps its old size on the screen. The
// native window system asks the X server; under another video driver (or without libX11) it cannot
// tell and says so.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The window's client area in desktop coordinates as the window system has it now; false when
    // it cannot tell.
    virtual bool queryClientRect(SDL_Window* window, imagecompo::Rect& rect) = 0;
    // Whether a window manager that honours fullscreen requests runs on the window's display.
    virtual WindowManagerPresence detectWindowManager(SDL_Window* window) = 0;
    // Asks the window system to put the window's client area over the rectangle (desktop
    // coordinates) and to raise it; false when it cannot be asked. A window manager may still refuse.
    virtual bool placeWindow(SDL_Window* window, const imagecompo::Rect& rect) = 0;
};

// The window system of SDL's video driver.
WindowSystem& nativeWindowSystem();

}
