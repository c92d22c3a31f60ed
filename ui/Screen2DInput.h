#pragma once

#include "ui/Component.h"

#include <cstdint>

namespace ruvo::screen2d {

class Screen2DInputListener;

// The source of the screen's raw input.
class Screen2DInput {
public:
    virtual ~Screen2DInput() = default;
    // Ignores null and listeners already added.
    virtual void addListener(Screen2DInputListener* listener) = 0;
    virtual void removeListener(Screen2DInputListener* listener) = 0;
    // Places the input method's composition window at a screen point; nothing in the base.
    virtual void setImePosition(int32_t, int32_t) { }
    // The pointer in window client coordinates; 0, 0 without a mouse.
    virtual imagecompo::Point getPointerPosition() = 0;
    // False without a keyboard.
    virtual bool isKeyDown(uint32_t virtualKey) = 0;
};

}
