/*
 * Loads the Xlib entry points listed in Xlib from libX11 through dlopen and dlsym, once, at the
 * first call to xlib(), and hands out that same table for the rest of the process. Its loaded flag
 * tells callers whether every entry was found.
 */
#include "platform/XlibLoader.h"

#include <dlfcn.h>

namespace ruvo::platform {

namespace {

template<typename F>
bool loadFunction(void* library, const char* name, F& function)
{
    // Casts the untyped symbol address to the exact function-pointer type declared in Xlib; a
    // missing name leaves the pointer null and returns false.
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

}

const Xlib& xlib()
{
    // A function-local static set by a lambda: the language runs the initialisation once, even
    // when first calls race.
    static const Xlib s_xlib = [] {
        Xlib x;
        // Never closed: SDL's driver shares the library, and the pointers must stay valid after
        // SDL lets go of it.
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        // Without the library every pointer stays null and loaded stays false.
        if (!library)
            return x;
        // The && chain stops at the first missing symbol, so loaded is true only when all twelve
        // are found. Pointers resolved before the gap stay set but must not be used.
        x.loaded = loadFunction(library, "XGetWindowAttributes", x.getWindowAttributes)
            && loadFunction(library, "XTranslateCoordinates", x.translateCoordinates)
            && loadFunction(library, "XInternAtom", x.internAtom)
            && loadFunction(library, "XGetWindowProperty", x.getWindowProperty)
            && loadFunction(library, "XFree", x.free) && loadFunction(library, "XSync", x.sync)
            && loadFunction(library, "XSetErrorHandler", x.setErrorHandler)
            && loadFunction(library, "XSetIOErrorHandler", x.setIOErrorHandler)
            && loadFunction(library, "XMoveResizeWindow", x.moveResizeWindow)
            && loadFunction(library, "XRaiseWindow", x.raiseWindow)
            && loadFunction(library, "XSendEvent", x.sendEvent) && loadFunction(library, "XFlush", x.flush);
        return x;
    }();
    return s_xlib;
}

}
