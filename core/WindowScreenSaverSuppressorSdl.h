#pragma once

#include "core/WindowScreenSaverSuppressorImpl.h"
#include "platform/WindowSdlRawListener.h"

namespace ruvo::core {

class Window;

// While enabled, swallows the system's requests to start the screen saver or to power the monitor
// down (WM_SYSCOMMAND with SC_SCREENSAVE or SC_MONITORPOWER, low four bits ignored), so neither
// happens while the game runs; the window then keeps SDL's screen saver off.
class WindowScreenSaverSuppressorSdl : public WindowScreenSaverSuppressorImpl, public WindowSdlRawListener {
public:
    explicit WindowScreenSaverSuppressorSdl(Window& window);
    ~WindowScreenSaverSuppressorSdl() override;

    void setEnabled(bool enabled) override;
    bool isEnabled() override { return m_enabled; }

    void windowDestroyed() override { m_raw = nullptr; }
    intptr_t onMessage(WindowSdlRaw& window, const WindowMessage& message, bool& consumed) override;

private:
    WindowSdlRaw* m_raw { nullptr };
    bool m_enabled { true };
};

}
