/*
 * Registers with the window's raw side and asks it to update the screen saver state on creation,
 * on destruction and on every change of the flag, while onMessage filters system commands.
 */
#include "core/WindowScreenSaverSuppressorSdl.h"

#include "core/Window.h"
#include "platform/WindowSdlRaw.h"

namespace ruvo::core {

WindowScreenSaverSuppressorSdl::WindowScreenSaverSuppressorSdl(Window& window)
    : m_raw(findRawWindow(window))
{
    if (m_raw) {
        m_raw->addRawListener(this);
        m_raw->updateScreenSaver();
    }
}

WindowScreenSaverSuppressorSdl::~WindowScreenSaverSuppressorSdl()
{
    if (m_raw) {
        m_raw->removeRawListener(this);
        m_raw->updateScreenSaver();
    }
}

void WindowScreenSaverSuppressorSdl::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_raw)
        m_raw->updateScreenSaver();
}

intptr_t WindowScreenSaverSuppressorSdl::onMessage(WindowSdlRaw&, const WindowMessage& message, bool& consumed)
{
    if (m_enabled && message.message == WM_SYSCOMMAND) {
        // Only the low word names the command, and each range also accepts the low four bits, so
        // SC_SCREENSAVE + 2 matches too.
        uint64_t command = message.wParam & 0xFFFF;
        if ((command >= SC_SCREENSAVE && command <= SC_SCREENSAVE + 0xF)
            || (command >= SC_MONITORPOWER && command <= SC_MONITORPOWER + 0xF))
            return 0;
    }
    consumed = false;
    return 0;
}

}
