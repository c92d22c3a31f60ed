#pragma once

#include <cstdint>

namespace ruvo::core {

class WindowSdlRaw;
struct WindowMessage;

// A listener of the raw messages of a native window. Listeners are offered each message newest
// first, before the window's own handling.
class WindowSdlRawListener {
public:
    virtual ~WindowSdlRawListener() = default;

    // The raw window is being destroyed while this listener is still registered.
    virtual void windowDestroyed() = 0;

    // Called with consumed set to true. A listener that leaves it true ends the message's travel and
    // its result is the message's result; one that lets the message pass on sets it to false.
    virtual intptr_t onMessage(WindowSdlRaw& window, const WindowMessage& message, bool& consumed) = 0;
};

}
