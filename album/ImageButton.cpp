/*
 * Turns ImageControl's mouse callbacks into pressed-state changes and action events, in one of two
 * modes picked by the command setters. In push mode a press only marks the button pressed, and the
 * release posts the command only if it is still pressed, since leaving clears the press. In toggle
 * mode each press flips the selected state and posts the select or release command that matches
 * the new state.
 */
#include "album/ImageButton.h"

namespace tyr5album {

using ruvo::imagecompo::MouseEvent;

ImageButton::ImageButton() = default;

ImageButton::~ImageButton() = default;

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
    changeState(m_enabled, enabled, ChangeEnabledOrValue);
}

void ImageButton::setSelected(bool selected)
{
    // Posts a ChangePressed change event but never an action.
    setPressedState(selected);
}

void ImageButton::mouseExited(const MouseEvent&)
{
    setRolloverState(false);
    // Leaving cancels the press of a push button.
    if (!m_toggle)
        setPressedState(false);
}

void ImageButton::leftPressed(const MouseEvent&)
{
    if (!m_enabled)
        return;
    if (m_toggle) {
        setPressedState(!m_pressed);
        if (m_pressed && m_sendOnSelect)
            postAction(m_selectCommand);
        else if (!m_pressed && m_sendOnRelease)
            postAction(m_releaseCommand);
        return;
    }
    setPressedState(true);
}

void ImageButton::leftReleased(const MouseEvent&)
{
    // A toggle has already acted on its press; a push button released after the pointer left is no
    // longer pressed and posts nothing.
    if (m_toggle || !m_pressed)
        return;
    setPressedState(false);
    if (m_enabled && m_sendOnRelease)
        postAction(m_releaseCommand);
}

}
