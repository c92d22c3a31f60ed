#pragma once

#include "ui/Forward.h"

namespace ruvo::imagecompo {

// A key event as it is delivered to key listeners and tested against key command maps.
struct KeyEvent {
    enum Kind { Pressed = 0, Released = 1, Typed = 2 };

    InputableComponent* target { nullptr };
    int kind { Pressed };
    // Virtual-key code (0-335, see KeyNames.h) for Pressed and Released; a Unicode code point for Typed.
    int keyCode { 0 };
    // The key was already down.
    bool repeat { false };
    // Bit set: 1 Shift, 2 Alt, 4 Ctrl.
    int modifiers { 0 };
};

}
