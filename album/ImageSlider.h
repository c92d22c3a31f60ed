#pragma once

#include "album/ImageControl.h"

#include <cstdint>

namespace tyr5album {

// A thumb dragged along a track, drawn from state images like ImageButton. The component's
// rectangle is the current thumb image's rectangle moved along the axis by the thumb position
// (0 to the track length in pixels); the value runs from 0 to the maximum. A drag captures the
// mouse; every value change posts a change event (ChangeEnabledOrValue, value) and the release
// ends the drag with one action event carrying the command.
class ImageSlider final : public ImageControl {
public:
    ImageSlider();
    ~ImageSlider() override;

    // The command of the action event sent on release.
    void setCommand(int32_t command);
    void setMaximum(int32_t maximum);
    void setTrackLength(int32_t length);
    void setVertical(bool vertical);
    void setInverted(bool inverted);
    // Clamps to [0, maximum]; a new value moves the thumb and posts a change event.
    void setValue(int32_t value);

    int32_t value() const { return m_value; }
    int32_t maximum() const { return m_maximum; }
    int32_t thumbPosition() const { return m_thumb; }
    bool isPressed() const { return m_pressed; }
    bool isDragging() const { return m_dragging; }

    void mouseExited(const ruvo::imagecompo::MouseEvent& event) override;
    void leftPressed(const ruvo::imagecompo::MouseEvent& event) override;
    void leftReleased(const ruvo::imagecompo::MouseEvent& event) override;
    void mouseMoved(const ruvo::imagecompo::MouseEvent& event) override;

private:
    int32_t axis(const ruvo::imagecompo::MouseEvent& event) const { return m_vertical ? event.y : event.x; }
    // The thumb position along the axis.
    ruvo::imagecompo::Point imageOffset() const override;
    void updateThumbFromValue();

    bool m_vertical { false };
    bool m_inverted { false };
    int32_t m_command { -1 };
    bool m_sendOnRelease { false };
    int32_t m_value { 0 };
    int32_t m_maximum { 6 };
    int32_t m_thumb { 0 };
    int32_t m_track { 300 };
    bool m_dragging { false };
    int32_t m_dragStartThumb { 0 };
    int32_t m_grabOffset { 0 };
};

}
