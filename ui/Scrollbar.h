#pragma once

#include "core/ActionListener.h"
#include "ui/ButtonRepeater.h"
#include "ui/ComponentHandle.h"
#include "ui/UIComponentWithBG.h"

#include <string>

namespace ruvo::qiv {

class PushButton;
class ScrollTrack;

// A scroll track between two repeating arrow buttons. While autoEnable is on (the default), range
// changes enable the bar exactly when there is something to scroll.
class Scrollbar : public UIComponentWithBG, public core::ActionListener {
public:
    Scrollbar(imagecompo::Component* parent, std::string id, std::string styleClass, bool vertical);
    ~Scrollbar() override;

    ScrollTrack* getTrack() const { return m_track.get(); }
    PushButton* getUpButton() const { return m_upButton.get(); }
    PushButton* getDownButton() const { return m_downButton.get(); }

    // The track's state and both buttons' states.
    void setEnabled(bool enabled);
    // The track's extent; the block increment becomes max(n − 1, 1).
    void setVisibleAmount(int32_t n);
    void setMinimum(int32_t n);
    void setMaximum(int32_t n);
    void setAutoEnable(bool autoEnable) { m_autoEnable = autoEnable; }

    // Arrow repeats: command 0 steps back, command 1 forward (against the direction when inverted).
    void actionPerformed(const core::ActionEvent& event) override;

private:
    void autoEnable();

    imagecompo::ComponentPtr<PushButton> m_upButton;
    imagecompo::ComponentPtr<ScrollTrack> m_track;
    imagecompo::ComponentPtr<PushButton> m_downButton;
    ButtonRepeater m_upRepeater;
    ButtonRepeater m_downRepeater;
    bool m_autoEnable { true };
};

}
