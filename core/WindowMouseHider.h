#pragma once

#include <memory>

namespace ruvo::core {

class Window;
class WindowMouseHiderImpl;

// The window part "WindowMouseHider": hides an idle cursor in fullscreen while enabled (the default).
class WindowMouseHider {
public:
    explicit WindowMouseHider(Window& window);
    ~WindowMouseHider();

    void setEnabled(bool enabled);
    bool isEnabled();

private:
    std::shared_ptr<WindowMouseHiderImpl> m_impl;
};

}
