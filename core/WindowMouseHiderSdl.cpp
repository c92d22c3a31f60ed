/*
 * A repeating timer samples the cursor and counts how long it has stayed still, then update
 * decides visibility. setEnabled and focus loss act at once rather than at the next tick.
 */
#include "core/WindowMouseHiderSdl.h"

#include "core/Window.h"
#include "platform/WindowSdlRaw.h"

namespace ruvo::core {

WindowMouseHiderSdl::WindowMouseHiderSdl(Window& window)
    : m_window(window)
    , m_raw(findRawWindow(window))
{
    // The timer runs even without a raw window; idle time then never grows.
    TimerTask::scheduleRepeatAfter(this, PeriodMs, PeriodMs, 0);
    if (m_raw)
        m_raw->addRawListener(this);
}

WindowMouseHiderSdl::~WindowMouseHiderSdl()
{
    if (m_raw)
        m_raw->removeRawListener(this);
    // Shows a cursor this object hid, so it is not left invisible.
    if (m_hidden)
        setCursorVisible(true);
}

bool WindowMouseHiderSdl::readCursorPos(int32_t& x, int32_t& y)
{
    return m_raw && m_raw->getCursorPos(x, y);
}

void WindowMouseHiderSdl::setCursorVisible(bool visible)
{
    if (m_raw)
        m_raw->showCursor(visible);
}

void WindowMouseHiderSdl::run()
{
    int32_t x = 0;
    int32_t y = 0;
    if (readCursorPos(x, y)) {
        if (x == m_lastX && y == m_lastY) {
            // Twenty unchanged samples of 200 ms reach the 4000 ms threshold.
            m_idleMs += PeriodMs;
        } else {
            m_lastX = x;
            m_lastY = y;
            m_idleMs = 0;
        }
    }
    update();
}

void WindowMouseHiderSdl::setEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

void WindowMouseHiderSdl::update()
{
    bool hide = m_enabled && m_window.isFullscreen() && m_window.hasFocus() && m_idleMs >= HideAfterMs;
    if (hide && !m_hidden) {
        setCursorVisible(false);
        m_hidden = true;
    } else if (!hide && m_hidden) {
        setCursorVisible(true);
        m_hidden = false;
    }
}

intptr_t WindowMouseHiderSdl::onMessage(WindowSdlRaw&, const WindowMessage& message, bool& consumed)
{
    consumed = false;
    // Shows the cursor at once on focus loss. m_idleMs is kept, so a cursor that stays still hides
    // again on the first tick after focus returns.
    if (message.message == WM_KILLFOCUS && m_hidden) {
        setCursorVisible(true);
        m_hidden = false;
    }
    return 0;
}

}
