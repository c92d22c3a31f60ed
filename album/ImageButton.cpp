#include "album/ImageButton.h"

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

namespace {

template<typename Listener>
void addOnce(std::vector<Listener*>& list, Listener* listener)
{
    if (listener && std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

}

ImageButton::ImageButton()
{
    addMouseListener(this);
}

ImageButton::~ImageButton()
{
    removeMouseListener(this);
}

void ImageButton::setImages(const ImageControlImages& images)
{
    m_images = images;
    stateChanged();
}

void ImageButton::setCommand(int32_t command)
{
    m_toggle = false;
    m_releaseCommand = command;
    m_selectCommand = -1;
    m_sendOnSelect = false;
    m_sendOnRelease = true;
}

void ImageButton::setToggleCommands(int32_t selectCommand, int32_t releaseCommand)
{
    m_toggle = true;
    m_selectCommand = selectCommand;
    m_releaseCommand = releaseCommand;
    m_sendOnSelect = true;
    m_sendOnRelease = true;
}

void ImageButton::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    stateChanged();
    postChange(ChangeEnabledOrValue, enabled ? 1 : 0);
}

void ImageButton::setSelected(bool selected)
{
    if (m_pressed == selected)
        return;
    m_pressed = selected;
    stateChanged();
    postChange(ChangePressed, selected ? 1 : 0);
}

void ImageButton::setOpacity(int32_t opacity, bool repaint)
{
    opacity = std::clamp(opacity, 0, 255);
    if (m_opacity == opacity)
        return;
    m_opacity = opacity;
    if (repaint)
        invalidateRect();
}

void ImageButton::addActionListener(ruvo::core::ActionListener* listener)
{
    addOnce(m_actionListeners, listener);
}

void ImageButton::addChangeListener(ruvo::core::ChangeListener* listener)
{
    addOnce(m_changeListeners, listener);
}

void ImageButton::paintContent(ruvo::screen2d::Canvas& canvas)
{
    const Rect& rect = getRect();
    paintImageControl(canvas, m_current.get(), rect.x, rect.y, m_opacity);
}

void ImageButton::mouseEntered(const MouseEvent&)
{
    if (!m_enabled || m_rollover)
        return;
    m_rollover = true;
    stateChanged();
    postChange(ChangeRollover, 1);
}

void ImageButton::mouseExited(const MouseEvent&)
{
    if (m_rollover) {
        m_rollover = false;
        stateChanged();
        postChange(ChangeRollover, 0);
    }
    // Leaving cancels the press of a push button.
    if (!m_toggle && m_pressed) {
        m_pressed = false;
        stateChanged();
        postChange(ChangePressed, 0);
    }
}

void ImageButton::leftPressed(const MouseEvent&)
{
    if (!m_enabled)
        return;
    if (m_toggle) {
        m_pressed = !m_pressed;
        stateChanged();
        postChange(ChangePressed, m_pressed ? 1 : 0);
        if (m_pressed && m_sendOnSelect)
            postAction(m_selectCommand);
        else if (!m_pressed && m_sendOnRelease)
            postAction(m_releaseCommand);
        return;
    }
    if (!m_pressed) {
        m_pressed = true;
        stateChanged();
        postChange(ChangePressed, 1);
    }
}

void ImageButton::leftReleased(const MouseEvent&)
{
    if (m_toggle || !m_pressed)
        return;
    m_pressed = false;
    stateChanged();
    postChange(ChangePressed, 0);
    if (m_enabled && m_sendOnRelease)
        postAction(m_releaseCommand);
}

void ImageButton::stateChanged()
{
    m_current = m_images.pick(m_enabled, m_rollover, m_pressed);
    setRect(imageControlRect(m_current.get()));
    invalidateRect();
}

void ImageButton::postChange(int32_t kind, int32_t value)
{
    ruvo::qiv::postChangeEvent(m_changeListeners, { this, 0, kind, value });
}

void ImageButton::postAction(int32_t command)
{
    ruvo::core::ActionEvent event;
    event.source = this;
    event.command[0] = command;
    ruvo::qiv::postActionEvent(m_actionListeners, event);
}

}
