/*
 * Creates the SDL keyboard implementation for the window, hands it this part's listener list, and
 * forwards key-state queries to it.
 */
#include "core/WindowKeyboard.h"

#include "core/WindowKeyboardListener.h"
#include "core/WindowKeyboardSdl.h"

namespace ruvo::core {

WindowKeyboard::WindowKeyboard(Window& window)
    : m_impl(std::make_unique<WindowKeyboardSdl>(window))
{
    m_impl->setListenerList(&m_listeners);
}

WindowKeyboard::~WindowKeyboard() = default;

bool WindowKeyboard::isKeyDown(uint32_t virtualKey)
{
    return m_impl->isKeyDown(virtualKey);
}

}
