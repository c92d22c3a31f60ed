#pragma once

#include "core/TimerTask.h"
#include "core/WindowMouseHiderImpl.h"
#include "platform/WindowSdlRawListener.h"

#include <cstdint>

namespace ruvo::core {

class Window;

// Hides the mouse cursor after four seconds without movement while the window is fullscreen and
// has the focus, and shows it again when it moves or the window loses the focus. A task looks at
// the cursor every 200 ms; the cursor's visibility changes by one step at most, so the hider never
// unbalances it.
class WindowMouseHiderSdl : public WindowMouseHiderImpl, public TimerTask, public WindowSdlRawListener {
public:
    static constexpr uint32_t PeriodMs = 200;
    static constexpr uint32_t HideAfterMs = 4000;

    explicit WindowMouseHiderSdl(Window& window);
    ~WindowMouseHiderSdl() override;

    void setEnabled(bool enabled) override;
    bool isEnabled() override { return m_enabled; }
    bool isHidden() const { return m_hidden; }

    void run() override;

    void windowDestroyed() override { m_raw = nullptr; }
    intptr_t onMessage(WindowSdlRaw& window, const WindowMessage& message, bool& consumed) override;

protected:
    // The cursor in client coordinates; false when it cannot be read.
    virtual bool readCursorPos(int32_t& x, int32_t& y);
    virtual void setCursorVisible(bool visible);

private:
    void update();

    Window& m_window;
    WindowSdlRaw* m_raw { nullptr };
    bool m_enabled { true };
    bool m_hidden { false };
    uint32_t m_idleMs { 0 };
    int32_t m_lastX { 0 };
    int32_t m_lastY { 0 };
};

}
