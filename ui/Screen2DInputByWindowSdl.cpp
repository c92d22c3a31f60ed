/*
 * Supplies the SDL screen's view rectangle and size by asking the owning screen, and returns an
 * empty rect or point when there is no owner.
 */
#include "ui/Screen2DInputByWindowSdl.h"

#include "platform/WindowFramebuffer.h"
#include "ui/Screen2DByWindowSdl.h"

namespace ruvo::screen2d {

Screen2DInputByWindowSdl::Screen2DInputByWindowSdl(std::shared_ptr<core::Window> window, Screen2DByWindowSdl* owner)
    : Screen2DInputByWindow(std::move(window))
    , m_owner(owner)
{
}

imagecompo::Rect Screen2DInputByWindowSdl::getViewRect()
{
    return m_owner ? m_owner->computeViewRect() : imagecompo::Rect {};
}

imagecompo::Point Screen2DInputByWindowSdl::getScreenSize()
{
    return m_owner ? imagecompo::Point { m_owner->getWidth(), m_owner->getHeight() } : imagecompo::Point {};
}

void Screen2DInputByWindowSdl::setImePosition(int32_t x, int32_t y)
{
    // Nothing reaches the platform while the owner is missing or not live; otherwise the point
    // goes from screen to window coordinates first.
    if (!m_owner || !m_owner->isLive())
        return;
    imagecompo::Point p = screenToWindow(x, y);
    platform::setImeCompositionPoint(p.x, p.y);
}

}
