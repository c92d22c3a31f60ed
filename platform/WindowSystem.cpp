#include "platform/WindowSystem.h"

#include <SDL.h>
#include <SDL_syswm.h>

// After SDL_syswm.h, which includes Xlib with the definitions SDL wants.
#include "platform/XlibLoader.h"

#include <algorithm>
#include <vector>

namespace ruvo::platform {

namespace {

using imagecompo::Rect;

struct X11Window {
    Display* display { nullptr };
    ::Window window { 0 };
};

// The X display and window of an SDL window of the X11 driver.
bool findX11Window(SDL_Window* window, X11Window& out)
{
    if (!window)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display
        || !info.info.x11.window || !xlib().loaded)
        return false;
    out = { info.info.x11.display, info.info.x11.window };
    return true;
}

// X errors of the requests made while it lives are counted instead of ending the program (the
// window a stale property names may be gone). Main thread only, as all of SDL's X11 calls.
class TrapXErrors {
public:
    explicit TrapXErrors(Display* display)
        : m_display(display)
    {
        xlib().sync(m_display, False);
        s_errors = 0;
        m_previous = xlib().setErrorHandler(count);
    }
    ~TrapXErrors()
    {
        xlib().sync(m_display, False);
        xlib().setErrorHandler(m_previous);
    }
    TrapXErrors(const TrapXErrors&) = delete;
    TrapXErrors& operator=(const TrapXErrors&) = delete;

    // Whether a request failed so far (waits for the server's answers).
    bool failed()
    {
        xlib().sync(m_display, False);
        return s_errors != 0;
    }

private:
    static int count(Display*, XErrorEvent*)
    {
        ++s_errors;
        return 0;
    }

    static inline int s_errors = 0;
    Display* m_display;
    int (*m_previous)(Display*, XErrorEvent*) { nullptr };
};

// The first values of a 32-bit property of the window, at most `wanted` of them; empty when it has
// no such property of that type.
std::vector<long> longProperty(Display* display, ::Window window, Atom property, Atom type, long wanted)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (xlib().getWindowProperty(display, window, property, 0, wanted, False, type, &actualType, &format, &count,
            &after, &data)
            == Success
        && actualType == type && format == 32 && data) {
        // Xlib hands 32-bit items over as longs.
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + std::min<unsigned long>(count, static_cast<unsigned long>(wanted)));
    }
    if (data)
        xlib().free(data);
    return values;
}

// The window named by the window's _NET_SUPPORTING_WM_CHECK property, or 0.
::Window supportingWmCheck(Display* display, ::Window window, Atom property)
{
    std::vector<long> values = longProperty(display, window, property, XA_WINDOW, 1);
    return values.empty() ? 0 : static_cast<::Window>(static_cast<unsigned long>(values[0]));
}

// The window's _NET_FRAME_EXTENTS (left, right, top, bottom); false while the window manager has
// not set it.
bool readFrameExtents(Display* display, ::Window window, Atom property, FrameExtents& extents)
{
    std::vector<long> values = longProperty(display, window, property, XA_CARDINAL, 4);
    if (values.size() != 4)
        return false;
    // A frame wider than any display is nonsense; it is not allowed to push the window away.
    auto width = [](long value) { return static_cast<int32_t>(std::clamp<long>(value, 0, 4096)); };
    extents = { width(values[2]), width(values[0]), width(values[3]), width(values[1]) };
    return true;
}

// The X11 driver's windows, through Xlib; other drivers' windows are not known.
class NativeWindowSystem final : public WindowSystem {
public:
    bool queryClientRect(SDL_Window* window, Rect& rect) override
    {
        X11Window x;
        if (!findX11Window(window, x))
            return false;
        TrapXErrors trap(x.display);
        XWindowAttributes attributes {};
        if (!xlib().getWindowAttributes(x.display, x.window, &attributes))
            return false;
        int rootX = 0;
        int rootY = 0;
        ::Window child = 0;
        if (!xlib().translateCoordinates(x.display, x.window, attributes.root, 0, 0, &rootX, &rootY, &child))
            return false;
        if (trap.failed())
            return false;
        rect = { rootX, rootY, attributes.width, attributes.height };
        return true;
    }

    WindowManagerPresence detectWindowManager(SDL_Window* window) override
    {
        X11Window x;
        if (!findX11Window(window, x))
            return WindowManagerPresence::Unknown;
        TrapXErrors trap(x.display);
        XWindowAttributes attributes {};
        if (!xlib().getWindowAttributes(x.display, x.window, &attributes))
            return WindowManagerPresence::Unknown;
        // A conforming window manager names a window of its own on the root, which names itself
        // again; a property left by one that has ended names a window that is gone or not its own.
        Atom check = xlib().internAtom(x.display, "_NET_SUPPORTING_WM_CHECK", False);
        ::Window wm = supportingWmCheck(x.display, attributes.root, check);
        if (wm == 0)
            return WindowManagerPresence::Absent;
        ::Window self = supportingWmCheck(x.display, wm, check);
        if (trap.failed() || self != wm)
            return WindowManagerPresence::Absent;
        return WindowManagerPresence::Running;
    }

    bool placeWindow(SDL_Window* window, const Rect& rect) override
    {
        X11Window x;
        if (!findX11Window(window, x) || rect.width <= 0 || rect.height <= 0)
            return false;
        xlib().moveResizeWindow(x.display, x.window, rect.x, rect.y, static_cast<unsigned>(rect.width),
            static_cast<unsigned>(rect.height));
        xlib().raiseWindow(x.display, x.window);
        xlib().flush(x.display);
        return true;
    }

    bool queryFrameExtents(SDL_Window* window, FrameExtents& extents, uint32_t waitMs) override
    {
        extents = {};
        switch (detectWindowManager(window)) {
        case WindowManagerPresence::Unknown:
            return false;
        case WindowManagerPresence::Absent:
            return true; // nobody frames the window
        case WindowManagerPresence::Running:
            break;
        }
        X11Window x;
        if (!findX11Window(window, x))
            return false;
        TrapXErrors trap(x.display);
        XWindowAttributes attributes {};
        if (!xlib().getWindowAttributes(x.display, x.window, &attributes))
            return false;
        Atom property = xlib().internAtom(x.display, "_NET_FRAME_EXTENTS", False);
        if (readFrameExtents(x.display, x.window, property, extents))
            return !trap.failed();
        // A window not framed yet: the manager sets the property on request (when it says it can).
        Atom request = xlib().internAtom(x.display, "_NET_REQUEST_FRAME_EXTENTS", False);
        std::vector<long> supported = longProperty(x.display, attributes.root,
            xlib().internAtom(x.display, "_NET_SUPPORTED", False), XA_ATOM, 4096);
        if (std::find(supported.begin(), supported.end(), static_cast<long>(request)) == supported.end())
            return false;
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = x.window;
        event.xclient.message_type = request;
        event.xclient.format = 32;
        xlib().sendEvent(x.display, attributes.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        xlib().flush(x.display);
        uint64_t start = SDL_GetTicks64();
        for (;;) {
            if (readFrameExtents(x.display, x.window, property, extents))
                return !trap.failed();
            if (SDL_GetTicks64() - start >= waitMs)
                return false;
            SDL_Delay(5);
        }
    }
};

}

WindowSystem& nativeWindowSystem()
{
    static NativeWindowSystem s_native;
    return s_native;
}

}
