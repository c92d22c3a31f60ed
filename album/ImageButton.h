#pragma once

#include "album/ImageControl.h"

#include <cstdint>

namespace tyr5album {

// A push button or two-state toggle of the album screens that draws itself from state images.
// A push button acts when the left button is released over it (leaving first cancels the press); a
// toggle acts on the press.
class ImageButton final : public ImageControl {
public:
    ImageButton();
    ~ImageButton() override;

    // Push mode: the command is sent on release.
    void setCommand(int32_t command);
    // Toggle mode: the select command when it becomes selected, the release command when it
    // becomes unselected.
    void setToggleCommands(int32_t selectCommand, int32_t releaseCommand);
    void setEnabled(bool enabled);
    // Changes the selected (pressed) state without an action event.
    void setSelected(bool selected);

    bool isSelected() const { return m_pressed; }
    bool isToggle() const { return m_toggle; }

    void mouseExited(const ruvo::imagecompo::MouseEvent& event) override;
    void leftPressed(const ruvo::imagecompo::MouseEvent& event) override;
    void leftReleased(const ruvo::imagecompo::MouseEvent& event) override;

private:
    bool m_toggle { false };
    int32_t m_selectCommand { -1 };
    int32_t m_releaseCommand { -1 };
    bool m_sendOnSelect { false };
    bool m_sendOnRelease { false };
};

}
