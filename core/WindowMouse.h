#pragma once

#include "core/ListenerList.h"

#include <cstdint>
#include <memory>

namespace ruvo::core {

class Window;
class WindowMouseImpl;
class WindowMouseListener;

// The window part "WindowMouse": mouse events of the window, handed synchronously to listeners
// (the listener added last first).
class WindowMouse {
public:
    explicit WindowMouse(Window& window);
    ~WindowMouse();

    void addListener(WindowMouseListener* listener, int order = 0) { m_listeners.add(listener, order); }
    void removeListener(WindowMouseListener* listener) { m_listeners.remove(listener); }
    // The cursor in client coordinates; 0, 0 without a window.
    void getCursorPos(int32_t& x, int32_t& y);

private:
    ListenerList m_listeners;
    std::unique_ptr<WindowMouseImpl> m_impl;
};

}
