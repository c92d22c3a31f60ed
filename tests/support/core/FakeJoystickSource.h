/*
 * Keeps the plugged joysticks in a map by id. getDevCaps opens a device, and getPos answers only
 * while that device is open. releaseDevice closes a device again without unplugging it.
 */
#pragma once

#include "platform/JoystickSource.h"

#include <map>

namespace ruvo::test {

// Joysticks that a test plugs in and moves. Readings are taken from the current state.
class FakeJoystickSource : public core::JoystickSource {
public:
    // The default ranges are SDL's, so a joystick at rest (0, 0) is centred.
    void plug(int id, const core::JoyCaps& caps = { -32768, 32767, -32768, 32767 }) { m_devices[id] = { caps, {}, false }; }
    void unplug(int id) { m_devices.erase(id); }
    // For an id that was never plugged, operator[] inserts a new closed entry, which getDevCaps
    // will then open.
    void set(int id, int32_t x, int32_t y, uint32_t buttons) { m_devices[id].state = { x, y, buttons }; }
    bool isOpen(int id) const { auto found = m_devices.find(id); return found != m_devices.end() && found->second.open; }

    bool getDevCaps(int id, core::JoyCaps& caps) override
    {
        auto found = m_devices.find(id);
        if (found == m_devices.end())
            return false;
        // Reading the caps is what opens the device, so getPos fails until a test or the engine
        // has done it.
        found->second.open = true;
        caps = found->second.caps;
        return true;
    }
    bool getPos(int id, core::JoyInfo& info) override
    {
        auto found = m_devices.find(id);
        // An unplugged device and a plugged but unopened one both fail in the same way.
        if (found == m_devices.end() || !found->second.open)
            return false;
        info = found->second.state;
        return true;
    }
    void releaseDevice(int id) override
    {
        auto found = m_devices.find(id);
        // Releasing an unknown id is ignored.
        if (found != m_devices.end())
            found->second.open = false;
    }

private:
    struct Device {
        core::JoyCaps caps;
        core::JoyInfo state;
        bool open;
    };
    std::map<int, Device> m_devices;
};

}
