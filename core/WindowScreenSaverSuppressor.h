#pragma once

#include <memory>

namespace ruvo::core {

class Window;
class WindowScreenSaverSuppressorImpl;

// The window part "WindowScreenSaverSuppressor": keeps the screen saver and monitor power-down away
// while enabled (the default).
class WindowScreenSaverSuppressor {
public:
    explicit WindowScreenSaverSuppressor(Window& window);
    ~WindowScreenSaverSuppressor();

    void setEnabled(bool enabled);
    bool isEnabled();

private:
    std::shared_ptr<WindowScreenSaverSuppressorImpl> m_impl;
};

}
