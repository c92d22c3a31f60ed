/*
 * Presents a fixed-size back buffer in an SDL window. The constructor sizes the buffer from the
 * client area, wraps it in a canvas, sets up input, registers for fullscreen switches and raw
 * messages, and creates a presentation; most calls forward to that presentation when there is one.
 * Presenting scales the buffer into a view rectangle taken from the display settings. A lost
 * presentation is rebuilt on the next isPresenting call or paint message.
 */
#include "ui/Screen2DByWindowSdl.h"

#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/Window.h"
#include "platform/VirtualKey.h"
#include "platform/WindowFramebuffer.h"
#include "platform/WindowMessage.h"
#include "platform/WindowSdlRaw.h"
#include "raster3d/Canvas.h"
#include "ui/DisplaySettings.h"
#include "ui/Screen2DImplSdlSurface.h"
#include "ui/Screen2DInputByWindowSdl.h"
#include "ui/Surface.h"

#include <chrono>
#include <thread>

namespace ruvo::screen2d {

Screen2DByWindowSdl::Screen2DByWindowSdl(std::shared_ptr<core::Window> window)
    : m_window(std::move(window))
{
    // Without a raw window nothing else is built, and every call below does nothing or answers
    // empty.
    m_raw = m_window ? core::findRawWindow(*m_window) : nullptr;
    if (!m_raw)
        return;
    m_window->getClientSize(m_width, m_height);
    m_width = std::max(m_width, 0);
    m_height = std::max(m_height, 0);
    m_backBuffer = std::make_unique<sdlutil::Surface>(m_width, m_height, 3, false);
    m_canvas = std::make_shared<Canvas>(m_backBuffer->getImage());
    m_input = std::make_unique<Screen2DInputByWindowSdl>(m_window, this);
    m_input->setActive(m_window->hasFocus());
    m_window->setFullscreenSwitcher(this);
    // When the current mode cannot be presented, the window is asked to switch to the other one.
    if (!createPresentation(m_window->isFullscreen()))
        m_window->setFullscreen(!m_window->isFullscreen());
    m_raw->addRawListener(this);
}

Screen2DByWindowSdl::~Screen2DByWindowSdl()
{
    // Unregisters from the window first; the back buffer goes last, after the presentation and
    // canvas that were built on it.
    if (m_raw)
        m_raw->removeRawListener(this);
    if (m_window && core::findRawWindow(*m_window))
        m_window->setFullscreenSwitcher(nullptr);
    m_input.reset();
    m_presentation.reset();
    m_canvas.reset();
    m_backBuffer.reset();
}

Screen2DInput* Screen2DByWindowSdl::getInput() { return m_input.get(); }

bool Screen2DByWindowSdl::isPresenting()
{
    // Checking here lets a caller that keeps polling rebuild a lost presentation without a paint
    // message.
    recoverIfLost();
    return m_presentation && m_presentation->isPresenting();
}

bool Screen2DByWindowSdl::needsFullRedraw() { return m_presentation && m_presentation->needsFullRedraw(); }

void Screen2DByWindowSdl::invalidateRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (m_presentation)
        m_presentation->invalidateRect(x, y, width, height);
}

void Screen2DByWindowSdl::invalidateAll()
{
    if (m_presentation)
        m_presentation->invalidateAll();
}

void Screen2DByWindowSdl::present()
{
    if (m_presentation)
        m_presentation->present(computeViewRect());
}

void Screen2DByWindowSdl::endFrame()
{
    if (m_presentation)
        m_presentation->endFrame();
    if (m_canvas)
        m_canvas->endFrame();
}

imagecompo::Rect Screen2DByWindowSdl::computeViewRect()
{
    if (!m_raw)
        return {};
    const sdl::DisplaySettings& s = sdl::getDisplaySettings();
    // Method 3 applies when the settings turn scaling off for the current mode.
    int32_t method = m_window->isFullscreen() ? (s.fitInFullscreen ? s.fullscreenStretchMethod : 3)
                                              : (s.scaleInWindow ? s.windowStretchMethod : 3);
    int32_t cw = 0;
    int32_t ch = 0;
    m_window->getCurrentClientSize(cw, ch);
    // A minimized window or an empty client area gives an empty view.
    if (cw <= 0 || ch <= 0 || m_raw->isMinimized())
        return {};
    return sdl::computeStretchedView(method, cw, ch, m_width, m_height);
}

bool Screen2DByWindowSdl::createPresentation(bool fullscreen)
{
    // Dropped first, so a failed start leaves m_presentation empty.
    m_presentation.reset();
    if (!m_raw)
        return false;
    auto presentation = std::make_unique<sdl::Screen2DImplSdlSurface>(m_raw, platform::createWindowFramebuffer(*m_raw),
        m_backBuffer.get(), m_width, m_height, fullscreen);
    const sdl::DisplaySettings& s = sdl::getDisplaySettings();
    presentation->configure(!s.changeDisplayMode, s.fullscreenWidth, s.fullscreenHeight, s.fullscreenBits,
        s.fullscreenFrequency);
    if (presentation->start()) {
        m_presentation = std::move(presentation);
        return true;
    }
    presentation.reset();
    core::log(3, u"%s", core::translate("Not found suitable screen implementation.\nPlease check fullscreen settings."));
    return false;
}

bool Screen2DByWindowSdl::switchFullscreen(bool fullscreen)
{
    if (createPresentation(fullscreen)) {
        paintWindow();
        return true;
    }
    // Failing that, the previous mode's presentation is rebuilt and false is returned; only a
    // failed rebuild is logged.
    if (!createPresentation(!fullscreen))
        core::log(3, u"%s", core::translate("Failed to switch to fullscreen mode."));
    return false;
}

void Screen2DByWindowSdl::recoverIfLost()
{
    if (!m_presentation || !m_presentation->isLost())
        return;
    // Waits a second before rebuilding, falls back to the other mode as the constructor does, then
    // presents everything once.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    if (!createPresentation(m_window->isFullscreen()))
        m_window->setFullscreen(!m_window->isFullscreen());
    if (m_presentation) {
        m_presentation->invalidateAll();
        m_presentation->present(computeViewRect());
        m_presentation->endFrame();
    }
}

void Screen2DByWindowSdl::setDisplaySettings(const sdl::DisplaySettings& settings)
{
    const sdl::DisplaySettings& old = sdl::getDisplaySettings();
    bool fullscreen = m_raw && m_window->isFullscreen();
    // Only a change of the scaling switch for the mode in use moves the view rectangle, so only
    // that change repaints.
    bool repaint = m_raw
        && ((fullscreen && old.fitInFullscreen != settings.fitInFullscreen)
            || (!fullscreen && old.scaleInWindow != settings.scaleInWindow));
    sdl::setDisplaySettings(settings);
    if (repaint)
        paintWindow();
}

void Screen2DByWindowSdl::paintWindow()
{
    if (m_presentation)
        m_presentation->paintWindow(computeViewRect());
}

void Screen2DByWindowSdl::windowDestroyed()
{
    // The raw window is gone; clearing m_raw empties the view and keeps the destructor from
    // unregistering from it.
    m_presentation.reset();
    m_raw = nullptr;
}

intptr_t Screen2DByWindowSdl::onMessage(core::WindowSdlRaw&, const core::WindowMessage& message, bool& consumed)
{
    switch (message.message) {
    case core::WM_PAINT:
        // An expose is always taken here; without a presentation nothing is drawn, and SDL does not
        // ask again, so it cannot loop.
        recoverIfLost();
        paintWindow();
        consumed = true;
        return 0;
    case core::WM_SYSKEYDOWN:
        // Alt+Enter toggles fullscreen and is consumed; other system keys pass on.
        if (message.wParam == core::VK_RETURN) {
            m_window->setFullscreen(!m_window->isFullscreen());
            consumed = true;
            return 0;
        }
        break;
    case core::WM_DESTROY:
        // Released here but left unconsumed for the window's own handling.
        m_presentation.reset();
        break;
    case core::WM_SIZE:
        paintWindow();
        break;
    case core::WM_MOUSEMOVE:
        if (m_presentation)
            m_presentation->onMouseMove();
        break;
    default:
        break;
    }
    consumed = false;
    return 0;
}

}
