/*
 * Builds the SDL mouse side and lends it this part's listener list; getCursorPos forwards to it.
 */
#include "core/WindowMouse.h"

#include "core/WindowMouseListener.h"
#include "core/WindowMouseSdl.h"

namespace ruvo::core {

WindowMouse::WindowMouse(Window& window)
    : m_impl(std::make_unique<WindowMouseSdl>(window))
{
    m_impl->setListenerList(&m_listeners);
}

WindowMouse::~WindowMouse() = default;

void WindowMouse::getCursorPos(int32_t& x, int32_t& y)
{
    m_impl->getCursorPos(x, y);
}

}
