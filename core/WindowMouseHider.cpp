/*
 * Forwards enabling and its query to an SDL hider, held in a shared pointer, that is built for
 * each window.
 */
#include "core/WindowMouseHider.h"

#include "core/WindowMouseHiderSdl.h"

namespace ruvo::core {

WindowMouseHider::WindowMouseHider(Window& window)
    : m_impl(std::make_shared<WindowMouseHiderSdl>(window))
{
}

// Defined here, where the implementation type is complete.
WindowMouseHider::~WindowMouseHider() = default;

void WindowMouseHider::setEnabled(bool enabled)
{
    m_impl->setEnabled(enabled);
}

bool WindowMouseHider::isEnabled()
{
    return m_impl->isEnabled();
}

}
