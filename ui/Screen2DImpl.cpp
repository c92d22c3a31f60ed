/*
 * Stores the fullscreen display request that the presentations read back through the getters.
 */
#include "ui/Screen2DImpl.h"

namespace ruvo::screen2d::sdl {

void Screen2DImpl::configure(bool keepDesktopMode, int32_t displayWidth, int32_t displayHeight, int32_t displayBits,
    int32_t displayFrequency)
{
    m_keepDesktopMode = keepDesktopMode;
    // Width and height are kept or dropped together: 1920 x 1080 for a 640 x 480 screen is kept,
    // while 1920 x 400 zeroes both because 400 is below 480.
    bool sizeUsable = m_width <= displayWidth && displayWidth < 1000000 && m_height <= displayHeight
        && displayHeight < 1000000;
    m_displayWidth = sizeUsable ? displayWidth : 0;
    m_displayHeight = sizeUsable ? displayHeight : 0;
    m_displayBits = displayBits >= 16 && displayBits <= 99 ? displayBits : 0;
    m_displayFrequency = displayFrequency >= 30 && displayFrequency <= 999 ? displayFrequency : 0;
}

}
