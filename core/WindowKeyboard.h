#pragma once

#include "core/ListenerList.h"

#include <cstdint>
#include <memory>

namespace ruvo::core {

class Window;
class WindowKeyboardImpl;
class WindowKeyboardListener;

// The window part "WindowKeyboard": key, character and focus events of the window, handed
// synchronously to listeners (the listener added last first).
class WindowKeyboard {
public:
    explicit WindowKeyboard(Window& window);
    ~WindowKeyboard();

    void addListener(WindowKeyboardListener* listener, int order = 0) { m_listeners.add(listener, order); }
    void removeListener(WindowKeyboardListener* listener) { m_listeners.remove(listener); }
    bool isKeyDown(uint32_t virtualKey);

private:
    ListenerList m_listeners;
    std::unique_ptr<WindowKeyboardImpl> m_impl;
};

}
