#pragma once

#include "ui/ComponentForward.h"
#include "ui/KeyEvent.h"

#include <cstdint>

namespace ruvo::imagecompo {

// A mouse event as mouse listeners receive it; x and y are in the target's coordinates.
struct MouseEvent {
    enum Type {
        Entered = 0,
        Left = 1,
        LeftClick = 2,
        LeftPress = 3,
        LeftRelease = 4,
        RightClick = 5,
        RightPress = 6,
        RightRelease = 7,
        MiddleClick = 8,
        MiddlePress = 9,
        MiddleRelease = 10,
        Move = 11,
        Unused = 12, // never produced
        Wheel = 13,
    };

    InputableComponent* target { nullptr };
    int type { Entered };
    int buttons { 0 }; // the window's button and key state word (MK_ bits)
    int32_t x { 0 };
    int32_t y { 0 };
    int clickCount { 0 };
    int wheelDelta { 0 };
};

struct FocusEvent {
    enum Kind { Gained = 0, Lost = 1 };
    InputableComponent* component { nullptr };
    int kind { Gained };
};

// A mouse event routed down the tree (preview) and back up (bubbling); x and y are in the
// source's coordinates for every receiver.
struct RoutedMouseEvent {
    enum Kind {
        Entered = 0,
        Left = 1,
        LeftPress = 2,
        LeftRelease = 3,
        RightPress = 4,
        RightRelease = 5,
        MiddlePress = 6,
        MiddleRelease = 7,
        Move = 8,
        Wheel = 9,
    };
    enum Button { None = 0, ButtonLeft = 1, ButtonRight = 2, ButtonMiddle = 3 };

    InputableComponent* source { nullptr };
    int kind { Entered };
    int button { None };
    int buttons { 0 };
    int32_t x { 0 };
    int32_t y { 0 };
    int clickCount { 0 }; // press: the event's count; release: 1; others 0
    int wheelDelta { 0 };
    int modifiers { 0 };  // 1 Shift, 2 Alt, 4 Ctrl
};

// Shared by every message of one routing. A listener that sets handled stops the deliveries that
// follow; sender is the component whose list is being served.
struct RoutedEventArgs {
    RoutedMouseEvent event;
    InputableComponent* sender { nullptr };
    bool handled { false };
};

// A handler of RoutedMouseEventListener.
using RoutedSlot = void (RoutedMouseEventListener::*)(RoutedEventArgs&);

}
