/*
 * Draws album controls from state images and reports their state to listeners. Every state flag
 * goes through changeState, which stores it and calls stateChanged. stateChanged picks the image
 * for the state, places the component rectangle from that image's origin plus the subclass's
 * imageOffset, and repaints. changeState then posts a change event, while postAction sends action
 * events. The control listens to its own mouse events from construction to destruction.
 */
#include "album/ImageControl.h"

#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "image/Blit.h"
#include "image/Image.h"
#include "raster3d/Canvas.h"
#include "ui/UIComponent.h"

#include <algorithm>

namespace tyr5album {

using ruvo::imagecompo::MouseEvent;
using ruvo::imagecompo::Rect;

namespace {

// Null and already-listed listeners are skipped, so each listener gets any event once.
template<typename Listener>
void addOnce(std::vector<Listener*>& list, Listener* listener)
{
    if (listener && std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

}

// Disabled wins over everything; rollover then picks between the two hover images, otherwise
// pressed or normal.
const std::shared_ptr<ruvo::image::Image>& ImageControlImages::pick(bool enabled, bool rollover, bool isPressed) const
{
    if (!enabled)
        return disabled;
    if (rollover)
        return isPressed ? pressedHover : hover;
    return isPressed ? pressed : normal;
}

Rect imageControlRect(const ruvo::image::Image* image)
{
    if (!image)
        return {};
    // Example: a 40 by 20 image with origin (5, 10) gives {-5, -10, 40, 20}, so the origin lands
    // on the control's position.
    return { -image->originX(), -image->originY(), image->width(), image->height() };
}

void paintImageControl(ruvo::screen2d::Canvas& canvas, const ruvo::image::Image* image, int32_t x, int32_t y,
    int32_t opacity)
{
    if (!image || !canvas.getImage())
        return;
    ruvo::image::blitAlpha(canvas.getImage().get(), image, x, y, -image->originX(), -image->originY(), image->width(),
        image->height(), opacity);
}

ImageControl::ImageControl()
{
    addMouseListener(this);
}

ImageControl::~ImageControl()
{
    removeMouseListener(this);
}

void ImageControl::setImages(const ImageControlImages& images)
{
    m_images = images;
    stateChanged();
}

void ImageControl::setOpacity(int32_t opacity, bool repaint)
{
    // Example: 300 becomes 255 and -4 becomes 0; an unchanged opacity returns without a repaint.
    opacity = std::clamp(opacity, 0, 255);
    if (m_opacity == opacity)
        return;
    m_opacity = opacity;
    if (repaint)
        invalidateRect();
}

void ImageControl::addActionListener(ruvo::core::ActionListener* listener)
{
    addOnce(m_actionListeners, listener);
}

void ImageControl::addChangeListener(ruvo::core::ChangeListener* listener)
{
    addOnce(m_changeListeners, listener);
}

void ImageControl::paintContent(ruvo::screen2d::Canvas& canvas)
{
    const Rect& rect = getRect();
    paintImageControl(canvas, m_current.get(), rect.x, rect.y, m_opacity);
}

void ImageControl::mouseEntered(const MouseEvent&)
{
    if (m_enabled)
        setRolloverState(true);
}

void ImageControl::stateChanged()
{
    m_current = m_images.pick(m_enabled, m_rollover, m_pressed);
    Rect rect = imageControlRect(m_current.get());
    // With no image the rectangle stays empty and no offset is applied.
    if (m_current) {
        const ruvo::imagecompo::Point offset = imageOffset();
        rect.x += offset.x;
        rect.y += offset.y;
    }
    setRect(rect);
    invalidateRect();
}

void ImageControl::changeState(bool& state, bool value, int32_t kind)
{
    // An equal value returns before stateChanged, so repeated setter calls neither repaint nor
    // post duplicate events.
    if (state == value)
        return;
    state = value;
    stateChanged();
    postChange(kind, value ? 1 : 0);
}

void ImageControl::postChange(int32_t kind, int32_t value)
{
    ruvo::qiv::postChangeEvent(m_changeListeners, { this, 0, kind, value });
}

void ImageControl::postAction(int32_t command)
{
    ruvo::core::ActionEvent event;
    event.source = this;
    event.command[0] = command;
    ruvo::qiv::postActionEvent(m_actionListeners, event);
}

}
