#pragma once

#include "album/ImageButton.h"

namespace tyr5album {

// A thumb dragged along a track, drawn from state images like ImageButton. The component's
// rectangle is the current thumb image's rectangle moved along the axis by the thumb position
// (0 to the track length in pixels); the value runs from 0 to the maximum. A drag captures the
// mouse; every value change posts a change event (ChangeEnabledOrValue, value) and the release
// ends the drag with one action event carrying the command.
class ImageSlider final : public ruvo::imagecompo::InputableComponent, public ruvo::imagecompo::MouseListener {
public:
    ImageSlider();
    ~ImageSlider() override;

    void setImages(const ImageControlImages& images);
    // The command of the action event sent on release.
    void setCommand(int32_t command);
    void setMaximum(int32_t maximum);
    void setTrackLength(int32_t length);
    void setVertical(bool vertical);
    void setInverted(bool inverted);
    // Clamps to [0, maximum]; a new value moves the thumb and posts a change event.
    void setValue(int32_t value);
    void setOpacity(int32_t opacity, bool repaint);

    int32_t value() const { return m_value; }
    int32_t maximum() const { return m_maximum; }
    int32_t thumbPosition() const { return m_thumb; }
    bool isPressed() const { return m_pressed; }
    bool isRollover() const { return m_rollover; }
    bool isDragging() const { return m_dragging; }
    const ruvo::image::Image* currentImage() const { return m_current.get(); }

    void addActionListener(ruvo::core::ActionListener* listener);
    void addChangeListener(ruvo::core::ChangeListener* listener);

    void paintContent(ruvo::screen2d::Canvas& canvas) override;

    void mouseEntered(const ruvo::imagecompo::MouseEvent& event) override;
    void mouseExited(const ruvo::imagecompo::MouseEvent& event) override;
    void leftPressed(const ruvo::imagecompo::MouseEvent& event) override;
    void leftReleased(const ruvo::imagecompo::MouseEvent& event) override;
    void mouseMoved(const ruvo::imagecompo::MouseEvent& event) override;

private:
    int32_t axis(const ruvo::imagecompo::MouseEvent& event) const { return m_vertical ? event.y : event.x; }
    void updateThumbFromValue();
    void relayout();
    void postChange(int32_t kind, int32_t value);

    ImageControlImages m_images;
    std::shared_ptr<ruvo::image::Image> m_current;
    int32_t m_opacity { 255 };
    bool m_vertical { false };
    bool m_inverted { false };
    int32_t m_command { -1 };
    bool m_sendOnRelease { false };
    bool m_pressed { false };
    bool m_rollover { false };
    bool m_enabled { true };
    int32_t m_value { 0 };
    int32_t m_maximum { 6 };
    int32_t m_thumb { 0 };
    int32_t m_track { 300 };
    bool m_dragging { false };
    int32_t m_dragStartThumb { 0 };
    int32_t m_grabOffset { 0 };
    std::vector<ruvo::core::ActionListener*> m_actionListeners;
    std::vector<ruvo::core::ChangeListener*> m_changeListeners;
};

}
