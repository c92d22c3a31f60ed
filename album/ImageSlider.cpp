/*
 * Maps the slider value to a thumb pixel position and back. updateThumbFromValue turns the value
 * into m_thumb, which imageOffset hands to ImageControl::stateChanged to move the component along
 * its axis. leftPressed starts a drag and captures the mouse; mouseMoved turns the pointer into a
 * value through setValue, and leftReleased posts the action and releases the capture.
 */
#include "album/ImageSlider.h"

#include "ui/Component.h"

#include <algorithm>

namespace tyr5album {

using ruvo::imagecompo::MouseEvent;

namespace {

constexpr int kLeftButton = 0x0001; // MK_LBUTTON

}

ImageSlider::ImageSlider() = default;

ImageSlider::~ImageSlider() = default;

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
    stateChanged();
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

void ImageSlider::mouseExited(const MouseEvent&)
{
    if (!m_dragging)
        setPressedState(false);
    setRolloverState(false);
}

void ImageSlider::leftPressed(const MouseEvent& event)
{
    if (!m_enabled)
        return;
    setPressedState(true);
    m_dragging = true;
    m_dragStartThumb = m_thumb;
    // The grab offset keeps the thumb at the point where it was grabbed instead of jumping its
    // origin to the pointer.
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
    // An inverted track counts positions from its far end.
    if (m_inverted)
        position = m_track - position;
    if (m_track > 0 && m_maximum > 0) {
        // Rounds to the nearest step in 64-bit arithmetic: with track 300 and maximum 6 the half
        // step is 25, so position 130 gives 6*155/300 = 3 and position 124 gives 6*149/300 = 2.
        int64_t value = int64_t(m_maximum) * (position + m_track / m_maximum / 2) / m_track;
        setValue(static_cast<int32_t>(value));
    }
}

void ImageSlider::leftReleased(const MouseEvent&)
{
    if (m_pressed) {
        setPressedState(false);
        if (m_enabled && m_sendOnRelease)
            postAction(m_command);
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
    // The inverse mapping: value 3 of 6 on a 300-pixel track gives 150. A zero maximum or track
    // returns early, which avoids dividing by zero and leaves the thumb where it is.
    int32_t position = static_cast<int32_t>(int64_t(m_value) * m_track / m_maximum);
    m_thumb = m_inverted ? m_track - position : position;
    stateChanged();
}

ruvo::imagecompo::Point ImageSlider::imageOffset() const
{
    return m_vertical ? ruvo::imagecompo::Point { 0, m_thumb } : ruvo::imagecompo::Point { m_thumb, 0 };
}

}
