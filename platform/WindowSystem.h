#pragma once

#include "platform/Rect.h"

#include <cstdint>

struct SDL_Window;

namespace ruvo::platform {

enum class WindowManagerPresence {
    Unknown, // cannot tell (not an X display)
    Absent,  // no window manager that follows the desktop conventions (EWMH) runs
    Running,
};

// The widths of a window's frame around its client area.
struct FrameExtents {
    int32_t top { 0 };
    int32_t left { 0 };
    int32_t bottom { 0 };
    int32_t right { 0 };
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
    // The frame the window has, or will have once shown: a window manager that frames windows is
    // asked (and, for a window not shown yet, waited for up to waitMs); without one there is no
    // frame. False when the window system cannot tell.
    virtual bool queryFrameExtents(SDL_Window* window, FrameExtents& extents, uint32_t waitMs)
    {
        (void)window;
        (void)extents;
        (void)waitMs;
        return false;
    }
};

// The window system of SDL's video driver.
WindowSystem& nativeWindowSystem();

}
