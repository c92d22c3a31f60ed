#pragma once

#include <cstdint>

namespace ruvo::core {

// A mouse event as the window's mouse part hands it to its listeners.
struct WindowMouseEvent {
    enum Kind { Move = 0, LeftDown, LeftUp, RightDown, RightUp, MiddleDown, MiddleUp, Wheel, Leave };

    bool consumed { false };  // set by a listener to stop the dispatch and the message's travel
    int kind { Move };
    int x { 0 };              // client coordinates
    int y { 0 };
    int keyFlags { 0 };       // the message's MK_ bits
    bool flag { false };      // always false
    int wheelDelta { 0 };     // signed, 120 per notch away from the user; 0 except for Wheel
};

class WindowMouseListener {
public:
    virtual ~WindowMouseListener() = default;
    virtual void onMouseMove(WindowMouseEvent&) { }
    virtual void onLeftDown(WindowMouseEvent&) { }
    virtual void onLeftUp(WindowMouseEvent&) { }
    virtual void onRightDown(WindowMouseEvent&) { }
    virtual void onRightUp(WindowMouseEvent&) { }
    virtual void onMiddleDown(WindowMouseEvent&) { }
    virtual void onMiddleUp(WindowMouseEvent&) { }
    virtual void onWheel(WindowMouseEvent&) { }
    virtual void onMouseLeave(WindowMouseEvent&) { }
};

}
