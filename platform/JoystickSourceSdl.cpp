/*
 * Implements the joystick source over SDL, keeping one opened SDL joystick per index in a map.
 * getDevCaps opens the device, or reopens it after a detach, and must come before getPos, which
 * reads only devices already in the map. releaseDevice closes one and forgets it. All three touch
 * the map only while holding SDL's joystick lock.
 */
#include "platform/JoystickSource.h"

#include "platform/SdlVideo.h"

#include <SDL.h>

#include <map>

namespace ruvo::core {

namespace {

constexpr int s_buttonCount = 16;

class SdlJoystickSource final : public JoystickSource {
public:
    bool getDevCaps(int id, JoyCaps& caps) override
    {
        // Negative ids are refused before SDL is asked anything.
        if (id < 0 || !platform::initSdlJoystick())
            return false;
        SDL_LockJoysticks();
        SDL_Joystick* joystick = nullptr;
        auto open = m_open.find(id);
        if (open != m_open.end() && SDL_JoystickGetAttached(open->second)) {
            joystick = open->second;
        } else {
            // A handle whose device has gone is closed and dropped, so the index is opened afresh.
            // If no device now has this index, the entry stays gone and the call answers false.
            if (open != m_open.end()) {
                SDL_JoystickClose(open->second);
                m_open.erase(open);
            }
            if (id < SDL_NumJoysticks())
                joystick = SDL_JoystickOpen(id);
            if (joystick)
                m_open[id] = joystick;
        }
        SDL_UnlockJoysticks();
        if (!joystick)
            return false;
        // SDL's axis range is fixed, so every open joystick reports the same limits for both axes.
        caps = { SDL_JOYSTICK_AXIS_MIN, SDL_JOYSTICK_AXIS_MAX, SDL_JOYSTICK_AXIS_MIN, SDL_JOYSTICK_AXIS_MAX };
        return true;
    }

    bool getPos(int id, JoyInfo& info) override
    {
        SDL_LockJoysticks();
        bool read = false;
        auto open = m_open.find(id);
        if (open != m_open.end()) {
            SDL_Joystick* joystick = open->second;
            // Refreshes SDL's joystick state, so the reading is current even when no event pump
            // has run since.
            SDL_JoystickUpdate();
            if (SDL_JoystickGetAttached(joystick)) {
                info.x = SDL_JoystickNumAxes(joystick) > 0 ? SDL_JoystickGetAxis(joystick, 0) : 0;
                info.y = SDL_JoystickNumAxes(joystick) > 1 ? SDL_JoystickGetAxis(joystick, 1) : 0;
                info.buttons = 0;
                int buttons = SDL_JoystickNumButtons(joystick);
                // Buttons past the sixteenth are ignored. For example, a pad with 20 buttons sets
                // only bits 0 to 15.
                for (int k = 0; k < buttons && k < s_buttonCount; ++k) {
                    if (SDL_JoystickGetButton(joystick, k))
                        info.buttons |= 1u << k;
                }
                read = true;
            }
        }
        SDL_UnlockJoysticks();
        return read;
    }

    void releaseDevice(int id) override
    {
        SDL_LockJoysticks();
        auto open = m_open.find(id);
        if (open != m_open.end()) {
            SDL_JoystickClose(open->second);
            m_open.erase(open);
        }
        SDL_UnlockJoysticks();
    }

private:
    // Guarded by SDL's joystick lock.
    std::map<int, SDL_Joystick*> m_open;
};

}

JoystickSource& getSdlJoystickSource()
{
    // This function-local static is made on the first call and shared by every caller.
    static SdlJoystickSource s_source;
    return s_source;
}

}
