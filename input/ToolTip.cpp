/*
 * Shows a tooltip image after a delay. showLater stores the image, sizes and places the component
 * so that the image origin lands on the given point, and schedules itself. run, called when the
 * delay is over, makes it visible, and hide cancels the schedule and clears the image.
 */
#include "input/ToolTip.h"

#include "image/Blit.h"
#include "image/Image.h"
#include "raster3d/Canvas.h"

namespace tyr {

ToolTip::~ToolTip() = default;

void ToolTip::showLater(std::shared_ptr<ruvo::image::Image> image, int32_t x, int32_t y, int32_t zOrder)
{
    m_image = std::move(image);
    // A null image hides the tip instead of scheduling it.
    if (!m_image) {
        hide();
        return;
    }
    // The rect starts at the negated origin. For an origin of (8, 4), the image's top-left corner
    // sits at (-8, -4) relative to the position.
    setRect({ -m_image->originX(), -m_image->originY(), m_image->width(), m_image->height() });
    setPosition(x, y);
    setZOrder(zOrder);
    scheduleAfter(this, DelayMs);
}

void ToolTip::hide()
{
    cancel();
    setVisible(false);
    m_image.reset();
}

void ToolTip::paintContent(ruvo::screen2d::Canvas& canvas)
{
    if (m_image && canvas.getImage())
        ruvo::image::drawImage(canvas.getImage().get(), m_image.get(), 0, 0);
}

void ToolTip::run()
{
    setVisible(true);
    invalidateAll();
}

}
