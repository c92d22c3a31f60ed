#pragma once

#include <cstdint>

namespace ruvo::screen2d {

// Raw input of the screen, in screen coordinates. buttons is the window's button and key state
// word of the mouse message (MK_ bits). Key handlers set handled to stop the key going further.
class Screen2DInputListener {
public:
    virtual ~Screen2DInputListener() = default;
    virtual void mouseMove(int32_t, int32_t, int) { }
    virtual void leftDown(int32_t, int32_t, int, bool) { }
    virtual void leftUp(int32_t, int32_t, int) { }
    virtual void rightDown(int32_t, int32_t, int, bool) { }
    virtual void rightUp(int32_t, int32_t, int) { }
    virtual void middleDown(int32_t, int32_t, int, bool) { }
    virtual void middleUp(int32_t, int32_t, int) { }
    virtual void wheel(int32_t, int32_t, int, int) { }
    virtual void mouseLeave() { }
    virtual void key(bool& /*handled*/, int /*keyCode*/, bool /*pressed*/, bool /*repeat*/) { }
    virtual void character(bool& /*handled*/, int /*codePoint*/, bool /*repeat*/) { }
    virtual void activate() { }
    virtual void deactivate() { }
};

}
