#pragma once

#include "ui/InputListeners.h"
#include "ui/InputableComponent.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ruvo::core {
class ActionListener;
class ChangeListener;
}
namespace ruvo::image {
class Image;
}

namespace tyr5album {

// The five state images of an album control, shared with the album's interface file.
struct ImageControlImages {
    std::shared_ptr<ruvo::image::Image> normal;
    std::shared_ptr<ruvo::image::Image> hover;
    std::shared_ptr<ruvo::image::Image> pressedHover;
    std::shared_ptr<ruvo::image::Image> pressed;
    std::shared_ptr<ruvo::image::Image> disabled;

    // Disabled: the disabled image; with the pointer over it the hover images, else the plain ones.
    const std::shared_ptr<ruvo::image::Image>& pick(bool enabled, bool rollover, bool pressed) const;
};

// What the change events of the album controls report: {source, 0, kind, value}.
enum ImageControlChange : int32_t {
    ChangePressed = 0,  // pressed, or a toggle's selected state (1 or 0)
    ChangeRollover = 1, // the pointer is over it (1 or 0)
    ChangeEnabledOrValue = 2, // a button's enabled state, a slider's new value
};

// The image rectangle of an album control image ({-origin x, -origin y, width, height}); empty for
// none.
ruvo::imagecompo::Rect imageControlRect(const ruvo::image::Image* image);
// Draws the image's whole buffer with its top-left corner at (x, y) with the opacity.
void paintImageControl(ruvo::screen2d::Canvas& canvas, const ruvo::image::Image* image, int32_t x, int32_t y,
    int32_t opacity);

// The base of the album controls drawn from state images (ImageButton, ImageSlider). The current
// image is the one its state picks (enabled, pointer over it, pressed); the component's rectangle is
// that image's rectangle moved by the control's image offset, so the image's origin places it. State
// changes are posted to the listeners as change events (ImageControlChange), actions as action events
// {source, null, command, 0, 0}.
class ImageControl : public ruvo::imagecompo::InputableComponent, public ruvo::imagecompo::MouseListener {
public:
    ~ImageControl() override;

    void setImages(const ImageControlImages& images);
    // 0 to 255; with repaint the control is drawn again.
    void setOpacity(int32_t opacity, bool repaint);

    bool isEnabled() const { return m_enabled; }
    bool isRollover() const { return m_rollover; }
    int32_t opacity() const { return m_opacity; }
    const ruvo::image::Image* currentImage() const { return m_current.get(); }

    // Lists without duplicates; the listeners are not owned.
    void addActionListener(ruvo::core::ActionListener* listener);
    void addChangeListener(ruvo::core::ChangeListener* listener);

    void paintContent(ruvo::screen2d::Canvas& canvas) override;

    // An enabled control notes the pointer over it.
    void mouseEntered(const ruvo::imagecompo::MouseEvent& event) override;

protected:
    ImageControl();

    // Picks the image of the state, places the rectangle and repaints.
    void stateChanged();
    // How far the current image is moved from its origin.
    virtual ruvo::imagecompo::Point imageOffset() const { return {}; }
    // A changed state is shown and posted as its change event (ImageControlChange); the same state
    // changes nothing.
    void changeState(bool& state, bool value, int32_t kind);
    void setPressedState(bool pressed) { changeState(m_pressed, pressed, ChangePressed); }
    void setRolloverState(bool rollover) { changeState(m_rollover, rollover, ChangeRollover); }
    void postChange(int32_t kind, int32_t value);
    void postAction(int32_t command);

    bool m_pressed { false };
    bool m_rollover { false };
    bool m_enabled { true };

private:
    ImageControlImages m_images;
    std::shared_ptr<ruvo::image::Image> m_current;
    int32_t m_opacity { 255 };
    std::vector<ruvo::core::ActionListener*> m_actionListeners;
    std::vector<ruvo::core::ChangeListener*> m_changeListeners;
};

}
