/*
 * Forwards the WindowJoyToKey part's enable switch and query to an SDL joystick-to-key
 * implementation created for the given window.
 */
#include "core/WindowJoyToKey.h"

#include "core/WindowJoyToKeySdl.h"

namespace ruvo::core {

WindowJoyToKey::WindowJoyToKey(Window& window)
    : m_impl(std::make_unique<WindowJoyToKeySdl>(window))
{
}

WindowJoyToKey::~WindowJoyToKey() = default;

void WindowJoyToKey::setEnabled(bool enabled)
{
    m_impl->setEnabled(enabled);
}

bool WindowJoyToKey::isEnabled()
{
    return m_impl->isEnabled();
}

}
