/*
 * Forwards each screen call to an SDL screen, which is created only when a raw window is found for
 * the given window. Without one, queries answer null, false or 0 and commands do nothing, so
 * callers need no checks of their own.
 */
#include "ui/Screen2DByWindow.h"

#include "core/Window.h"
#include "ui/DisplaySettings.h"
#include "ui/Screen2DByWindowSdl.h"

namespace ruvo::screen2d {

Screen2DByWindow::Screen2DByWindow(std::shared_ptr<core::Window> window)
    : m_window(std::move(window))
{
    // Without a window or a raw window for it, m_impl stays empty for the object's whole life.
    if (m_window && core::findRawWindow(*m_window))
        m_impl = std::make_unique<Screen2DByWindowSdl>(m_window);
}

Screen2DByWindow::~Screen2DByWindow() = default;

Canvas* Screen2DByWindow::getCanvas() { return m_impl ? m_impl->getCanvas() : nullptr; }
bool Screen2DByWindow::isPresenting() { return m_impl && m_impl->isPresenting(); }
bool Screen2DByWindow::needsFullRedraw() { return m_impl && m_impl->needsFullRedraw(); }

void Screen2DByWindow::invalidateRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (m_impl)
        m_impl->invalidateRect(x, y, width, height);
}

void Screen2DByWindow::invalidateAll()
{
    if (m_impl)
        m_impl->invalidateAll();
}

void Screen2DByWindow::present()
{
    if (m_impl)
        m_impl->present();
}

void Screen2DByWindow::endFrame()
{
    if (m_impl)
        m_impl->endFrame();
}

bool Screen2DByWindow::canPresentPartially() { return m_impl && m_impl->canPresentPartially(); }
int32_t Screen2DByWindow::getWidth() { return m_impl ? m_impl->getWidth() : 0; }
int32_t Screen2DByWindow::getHeight() { return m_impl ? m_impl->getHeight() : 0; }
Screen2DInput* Screen2DByWindow::getInput() { return m_impl ? m_impl->getInput() : nullptr; }

sdl::DisplaySettings Screen2DByWindow::getDisplaySettings() const
{
    // The settings are global; the SDL screen only decides whether they or the defaults are
    // returned.
    return m_impl ? sdl::getDisplaySettings() : sdl::DisplaySettings {};
}

}
