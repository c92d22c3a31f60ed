#pragma once

#include <memory>

namespace ruvo::core {

class Window;
class WindowJoyToKeyImpl;

// The window part "WindowJoyToKey": joystick directions and buttons as key messages; off until enabled.
class WindowJoyToKey {
public:
    explicit WindowJoyToKey(Window& window);
    ~WindowJoyToKey();

    void setEnabled(bool enabled);
    bool isEnabled();

private:
    std::unique_ptr<WindowJoyToKeyImpl> m_impl;
};

}
