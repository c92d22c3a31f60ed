#pragma once

// Include only in sources that use Xlib: its macros (None, Bool, Status, ...) clash with other headers.
#include <X11/Xlib.h>

namespace ruvo::platform {

// The Xlib calls the platform layer makes itself, from the libX11 that SDL's X11 driver uses. The
// program does not link libX11 (it also runs where SDL uses another driver): the library is
// opened at the first call and stays loaded for the life of the process, as it does for SDL. Call
// it only while SDL's X11 driver runs.
struct Xlib {
    decltype(&XGetWindowAttributes) getWindowAttributes { nullptr };
    decltype(&XTranslateCoordinates) translateCoordinates { nullptr };
    decltype(&XInternAtom) internAtom { nullptr };
    decltype(&XGetWindowProperty) getWindowProperty { nullptr };
    decltype(&XFree) free { nullptr };
    decltype(&XSync) sync { nullptr };
    decltype(&XSetErrorHandler) setErrorHandler { nullptr };
    decltype(&XSetIOErrorHandler) setIOErrorHandler { nullptr };
    decltype(&XMoveResizeWindow) moveResizeWindow { nullptr };
    decltype(&XRaiseWindow) raiseWindow { nullptr };
    decltype(&XSendEvent) sendEvent { nullptr };
    decltype(&XFlush) flush { nullptr };
    // False when the library or one of the calls could not be found; then none may be used.
    bool loaded { false };
};

const Xlib& xlib();

}
