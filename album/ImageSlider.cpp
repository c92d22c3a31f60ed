#include "album/ImageSlider.h"

#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "image/Image.h"
#include "ui/UIComponent.h"

#include <algorithm>

namespace tyr5album {

using ruvo::imagecompo::MouseEvent;
using ruvo::imagecompo::Rect;

namespace {

constexpr int kLeftButton = 0x0001; // MK_LBUTTON

template<typename Listener>
void addOnce(std::vector<Listener*>& list, Listener* listener)
{
    if (listener && std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

}

ImageSlider::ImageSlider()
{
    addMouseListener(this);
}

ImageSlider::~ImageSlider()
{
    removeMouseListener(this);
}

void ImageSlider::setImages(const ImageControlImages& images)
{
    m_images = images;
    relayout();
}

void ImageSlider::setCommand(int32_t command)
{
    m_command = command;
    m_sendOnRelease = true;
}

void ImageSlider::setMaximum(int32_t maximum)
{
    m_maximum = maximum;
    updateThumbFromValue();
}

void ImageSlider::setTrackLength(int32_t length)
{
    m_track = length;
    updateThumbFromValue();
}

void ImageSlider::setVertical(bool vertical)
{
    m_vertical = vertical;
    relayout();
}

void ImageSlider::setInverted(bool inverted)
{
    m_inverted = inverted;
    updateThumbFromValue();
}

void ImageSlider::setValue(int32_t value)
{
    value = std::clamp(value, 0, std::max(m_maximum, 0));
    if (value == m_value)
        return;
    if (m_maximum != 0 && m_track != 0) {
        m_value = value;
        updateThumbFromValue();
    }
    postChange(ChangeEnabledOrValue, value);
}

void ImageSlider::setOpacity(int32_t opacity, bool repaint)
{
    opacity = std::clamp(opacity, 0, 255);
    if (m_opacity == opacity)
        return;
    m_opacity = opacity;
    if (repaint)
        invalidateRect();
}

void ImageSlider::addActionListener(ruvo::core::ActionListener* listener)
{
    addOnce(m_actionListeners, listener);
}

void ImageSlider::addChangeListener(ruvo::core::ChangeListener* listener)
{
    addOnce(m_changeListeners, listener);
}

void ImageSlider::paintContent(ruvo::screen2d::Canvas& canvas)
{
    const Rect& rect = getRect();
    paintImageControl(canvas, m_current.get(), rect.x, rect.y, m_opacity);
}

void ImageSlider::mouseEntered(const MouseEvent&)
{
    if (!m_enabled || m_rollover)
        return;
    m_rollover = true;
    relayout();
    postChange(ChangeRollover, 1);
}

void ImageSlider::mouseExited(const MouseEvent&)
{
    if (!m_dragging && m_pressed) {
        m_pressed = false;
        relayout();
        postChange(ChangePressed, 0);
    }
    if (m_rollover) {
        m_rollover = false;
        relayout();
        postChange(ChangeRollover, 0);
    }
}

void ImageSlider::leftPressed(const MouseEvent& event)
{
    if (!m_enabled)
        return;
    if (!m_pressed) {
        m_pressed = true;
        relayout();
        postChange(ChangePressed, 1);
    }
    m_dragging = true;
    m_dragStartThumb = m_thumb;
    m_grabOffset = axis(event) - m_thumb;
    captureMouse(false);
}

void ImageSlider::mouseMoved(const MouseEvent& event)
{
    if (!m_dragging)
        return;
    // The button went up where we did not hear it (outside the window): end the drag there.
    if (!(event.buttons & kLeftButton)) {
        leftReleased(event);
        return;
    }
    int32_t position = std::clamp(axis(event) - m_grabOffset, 0, std::max(m_track, 0));
    if (m_inverted)
        position = m_track - position;
    if (m_track > 0 && m_maximum > 0) {
        int64_t value = int64_t(m_maximum) * (position + m_track / m_maximum / 2) / m_track;
        setValue(static_cast<int32_t>(value));
    }
}

void ImageSlider::leftReleased(const MouseEvent&)
{
    if (m_pressed) {
        m_pressed = false;
        relayout();
        postChange(ChangePressed, 0);
        if (m_enabled && m_sendOnRelease) {
            ruvo::core::ActionEvent action;
            action.source = this;
            action.command[0] = m_command;
            ruvo::qiv::postActionEvent(m_actionListeners, action);
        }
    }
    if (m_dragging) {
        m_dragging = false;
        releaseMouse();
    }
}

void ImageSlider::updateThumbFromValue()
{
    if (m_maximum == 0 || m_track == 0)
        return;
    int32_t position = static_cast<int32_t>(int64_t(m_value) * m_track / m_maximum);
    m_thumb = m_inverted ? m_track - position : position;
    relayout();
}

void ImageSlider::relayout()
{
    m_current = m_images.pick(m_enabled, m_rollover, m_pressed);
    Rect rect = imageControlRect(m_current.get());
    if (m_current) {
        if (m_vertical)
            rect.y += m_thumb;
        else
            rect.x += m_thumb;
    }
    setRect(rect);
    invalidateRect();
}

void ImageSlider::postChange(int32_t kind, int32_t value)
{
    ruvo::qiv::postChangeEvent(m_changeListeners, { this, 0, kind, value });
}

}
