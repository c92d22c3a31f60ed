/*
 * Creates the SDL suppressor for the window, held in a shared pointer, and forwards enabling and
 * its query to it.
 */
#include "core/WindowScreenSaverSuppressor.h"

#include "core/WindowScreenSaverSuppressorSdl.h"

namespace ruvo::core {

WindowScreenSaverSuppressor::WindowScreenSaverSuppressor(Window& window)
    : m_impl(std::make_shared<WindowScreenSaverSuppressorSdl>(window))
{
}

// Defined here, where the implementation type is complete.
WindowScreenSaverSuppressor::~WindowScreenSaverSuppressor() = default;

void WindowScreenSaverSuppressor::setEnabled(bool enabled)
{
    m_impl->setEnabled(enabled);
}

bool WindowScreenSaverSuppressor::isEnabled()
{
    return m_impl->isEnabled();
}

}
