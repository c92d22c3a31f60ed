#pragma once

#include "core/WindowMouseImpl.h"
#include "platform/WindowSdlRawListener.h"

namespace ruvo::core {

class Window;
class WindowSdlRaw;

// Turns the raw mouse messages of an SDL window into mouse events for the part's listeners. A
// message counts as consumed exactly when a listener consumed its event; other messages pass on.
// Inert when the window is not an SDL window.
class WindowMouseSdl : public WindowMouseImpl, public WindowSdlRawListener {
public:
    explicit WindowMouseSdl(Window& window);
    ~WindowMouseSdl() override;

    void setListenerList(ListenerList* listeners) override { m_listeners = listeners; }
    void getCursorPos(int32_t& x, int32_t& y) override;

    void windowDestroyed() override { m_raw = nullptr; }
    intptr_t onMessage(WindowSdlRaw& window, const WindowMessage& message, bool& consumed) override;

private:
    WindowSdlRaw* m_raw { nullptr };
    ListenerList* m_listeners { nullptr };
};

}
