#pragma once

#include <cstdint>

namespace ruvo::core {

// The ranges of a joystick's X and Y axes.
struct JoyCaps {
    int32_t xMin { 0 };
    int32_t xMax { 0 };
    int32_t yMin { 0 };
    int32_t yMax { 0 };
};

// One reading of a joystick: the X and Y axes and the first 16 buttons (bit k = button k + 1).
struct JoyInfo {
    int32_t x { 0 };
    int32_t y { 0 };
    uint32_t buttons { 0 };
};

// Where joystick readings come from: SDL's joysticks, or a fake in tests. Joysticks are numbered
// from 0 in the order the system lists them.
class JoystickSource {
public:
    virtual ~JoystickSource() = default;
    // Main thread: opens the joystick and reads its axis ranges; false when there is none.
    virtual bool getDevCaps(int id, JoyCaps& caps) = 0;
    // Any thread: reads the joystick now; false when it is not open or has gone.
    virtual bool getPos(int id, JoyInfo& info) = 0;
    // Main thread: closes the joystick.
    virtual void releaseDevice(int id) = 0;
};

// SDL's joysticks. Every call takes SDL's joystick lock, so the polling thread may read while the
// main thread pumps events.
JoystickSource& getSdlJoystickSource();

}
