#pragma once

#include "core/WindowKeyboardImpl.h"
#include "platform/WindowSdlRawListener.h"

namespace ruvo::core {

class Window;
class WindowSdlRaw;

// Turns the raw key, character and focus messages of an SDL window into keyboard events for the
// part's listeners, joining surrogate pairs of WM_CHAR into one code point. Inert when the window
// is not an SDL window.
class WindowKeyboardSdl : public WindowKeyboardImpl, public WindowSdlRawListener {
public:
    explicit WindowKeyboardSdl(Window& window);
    ~WindowKeyboardSdl() override;

    void setListenerList(ListenerList* listeners) override { m_listeners = listeners; }
    bool isKeyDown(uint32_t virtualKey) override;

    void windowDestroyed() override { m_raw = nullptr; }
    intptr_t onMessage(WindowSdlRaw& window, const WindowMessage& message, bool& consumed) override;

private:
    // Dispatches one UTF-16 unit; true when it was consumed (or is a high surrogate waiting for its pair).
    bool handleCharacter(char16_t unit, bool repeat);

    WindowSdlRaw* m_raw { nullptr };
    ListenerList* m_listeners { nullptr };
    char16_t m_previousUnit { 0 };
};

}
