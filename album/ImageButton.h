#pragma once

#include "ui/InputListeners.h"
#include "ui/InputableComponent.h"

#include <array>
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

// A push button or two-state toggle of the album screens that draws itself from state images.
// Its rectangle is its current image's rectangle, so the image's origin places it. A push button
// acts when the left button is released over it (leaving first cancels the press); a toggle acts on
// the press. State changes and actions are posted to the listeners as change events
// (ImageControlChange) and action events {source, null, command, 0, 0}.
class ImageButton final : public ruvo::imagecompo::InputableComponent, public ruvo::imagecompo::MouseListener {
public:
    ImageButton();
    ~ImageButton() override;

    void setImages(const ImageControlImages& images);
    // Push mode: the command is sent on release.
    void setCommand(int32_t command);
    // Toggle mode: the select command when it becomes selected, the release command when it
    // becomes unselected.
    void setToggleCommands(int32_t selectCommand, int32_t releaseCommand);
    void setEnabled(bool enabled);
    // Changes the selected (pressed) state without an action event.
    void setSelected(bool selected);
    // 0 to 255; with repaint the button is drawn again.
    void setOpacity(int32_t opacity, bool repaint);

    bool isEnabled() const { return m_enabled; }
    bool isSelected() const { return m_pressed; }
    bool isRollover() const { return m_rollover; }
    bool isToggle() const { return m_toggle; }
    int32_t opacity() const { return m_opacity; }
    const ruvo::image::Image* currentImage() const { return m_current.get(); }

    // Lists without duplicates; the listeners are not owned.
    void addActionListener(ruvo::core::ActionListener* listener);
    void addChangeListener(ruvo::core::ChangeListener* listener);

    void paintContent(ruvo::screen2d::Canvas& canvas) override;

    void mouseEntered(const ruvo::imagecompo::MouseEvent& event) override;
    void mouseExited(const ruvo::imagecompo::MouseEvent& event) override;
    void leftPressed(const ruvo::imagecompo::MouseEvent& event) override;
    void leftReleased(const ruvo::imagecompo::MouseEvent& event) override;

private:
    void stateChanged();
    void postChange(int32_t kind, int32_t value);
    void postAction(int32_t command);

    ImageControlImages m_images;
    std::shared_ptr<ruvo::image::Image> m_current;
    bool m_pressed { false };
    bool m_rollover { false };
    bool m_enabled { true };
    bool m_toggle { false };
    int32_t m_selectCommand { -1 };
    int32_t m_releaseCommand { -1 };
    bool m_sendOnSelect { false };
    bool m_sendOnRelease { false };
    int32_t m_opacity { 255 };
    std::vector<ruvo::core::ActionListener*> m_actionListeners;
    std::vector<ruvo::core::ChangeListener*> m_changeListeners;
};

// The image rectangle of an album control image ({-origin x, -origin y, width, height}); empty for
// none.
ruvo::imagecompo::Rect imageControlRect(const ruvo::image::Image* image);
// Draws the image's whole buffer with its top-left corner at (x, y) with the opacity.
void paintImageControl(ruvo::screen2d::Canvas& canvas, const ruvo::image::Image* image, int32_t x, int32_t y,
    int32_t opacity);

}
