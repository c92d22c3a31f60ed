/*
 * Assembles a scroll bar from a ScrollTrack between two push buttons, and passes range settings on
 * to the track. Each button drives a ButtonRepeater whose action events come back to the bar with
 * command 0 or 1. actionPerformed turns each command into one unit step, animated on the track.
 * The range setters redraw the track and then let autoEnable switch the track and both buttons on
 * or off together.
 */
#include "ui/Scrollbar.h"

#include "ui/PushButton.h"
#include "ui/SliderBase.h"
#include "ui/SliderViewBase.h"

#include <algorithm>

namespace ruvo::qiv {

Scrollbar::Scrollbar(imagecompo::Component* parent, std::string id, std::string styleClass, bool vertical)
    : UIComponentWithBG(parent, std::move(id), std::move(styleClass), "Scrollbar")
{
    setFocusable(true);
    setVisible(true);
    const char* axis = vertical ? "-qiv-v-scrollbar-" : "-qiv-h-scrollbar-";
    m_upButton = imagecompo::makeComponent<PushButton>(this, "", std::string(axis) + "up");
    m_track = imagecompo::makeComponent<ScrollTrack>(this, "", std::string(axis) + "track");
    m_downButton = imagecompo::makeComponent<PushButton>(this, "", std::string(axis) + "down");
    m_upButton->setFocusable(false);
    m_downButton->setFocusable(false);
    // The track takes the keys once the focus comes to the bar; building a bar leaves the focus
    // where it is.
    presetFocusedChild(m_track.get());
    // Value change events from the track name the bar as their source, so listeners see the
    // Scrollbar rather than its inner track.
    m_track->setEventSource(static_cast<UIComponent*>(this));
    m_upRepeater.setButton(m_upButton.get());
    // Command 0 marks the up button's repeats and command 1 the down button's; actionPerformed
    // tells them apart by the first command value.
    m_upRepeater.setActionCommand(0, 0, 0);
    m_upRepeater.addActionListener(this);
    m_downRepeater.setButton(m_downButton.get());
    m_downRepeater.setActionCommand(1, 0, 0);
    m_downRepeater.addActionListener(this);
}

Scrollbar::~Scrollbar()
{
    // Detaches the buttons from the repeaters, so the repeaters no longer refer to them while the
    // bar is taken down.
    m_upRepeater.setButton(nullptr);
    m_downRepeater.setButton(nullptr);
}

void Scrollbar::setEnabled(bool enabled)
{
    m_track->getState().setEnabled(enabled);
    m_upButton->getModel().setEnabled(enabled);
    m_downButton->getModel().setEnabled(enabled);
}

void Scrollbar::autoEnable()
{
    // Computed in 64 bits so that maximum minus minimum cannot overflow. For example, extent 10
    // with range 0 to 100 gives 10 < 100, so the bar is enabled; an extent of 100 disables it.
    if (m_autoEnable)
        setEnabled(int64_t(m_track->getExtent()) < int64_t(m_track->getMaximum()) - m_track->getMinimum());
}

void Scrollbar::setVisibleAmount(int32_t n)
{
    m_track->setExtent(n);
    m_track->invalidateRect();
    // One unit less than the visible amount, so a page step keeps one unit of overlap, and never
    // below 1 so paging still moves. For example, n = 50 gives a block increment of 49, and n = 1
    // or less gives 1.
    m_track->setBlockIncrement(std::max(n - 1, 1));
    autoEnable();
}

void Scrollbar::setMinimum(int32_t n)
{
    m_track->setMinimum(n);
    m_track->invalidateRect();
    autoEnable();
}

void Scrollbar::setMaximum(int32_t n)
{
    m_track->setMaximum(n);
    m_track->invalidateRect();
    autoEnable();
}

void Scrollbar::actionPerformed(const core::ActionEvent& event)
{
    int32_t direction;
    if (event.command[0] == 0)
        direction = -1;
    else if (event.command[0] == 1)
        direction = 1;
    else
        return;
    // On an inverted view the up button moves the value forward instead of back.
    if (m_track->getView() && m_track->getView()->isInverted())
        direction = -direction;
    // The sum is taken in 64 bits and clamped to the int32 range; animateTo then clamps it into
    // the track's own range.
    int64_t target = int64_t(m_track->getValue()) + int64_t(direction) * m_track->getUnitIncrement();
    m_track->animateTo(static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)));
}

}
