/*
 * Listens to one button's model and fires an action at the start of each armed press. The timer
 * then calls run() to repeat that action until the press ends. setButton moves the listener
 * registration and cancels any pending repetition.
 */
#include "ui/ButtonRepeater.h"

#include "core/ActionListener.h"
#include "ui/AbstractButton.h"

#include <algorithm>

namespace ruvo::qiv {

ButtonRepeater::~ButtonRepeater() { setButton(nullptr); }

void ButtonRepeater::setButton(AbstractButton* button)
{
    if (m_button)
        m_button->getModel().removeChangeListener(this);
    m_button = button;
    if (m_button)
        m_button->getModel().addChangeListener(this);
    cancel();
}

void ButtonRepeater::addActionListener(core::ActionListener* listener)
{
    if (listener && std::find(m_actionListeners.begin(), m_actionListeners.end(), listener) == m_actionListeners.end())
        m_actionListeners.push_back(listener);
}

void ButtonRepeater::setActionCommand(int32_t a, int32_t b, int32_t c)
{
    m_command[0] = a;
    m_command[1] = b;
    m_command[2] = c;
    m_hasCommand = true;
}

void ButtonRepeater::fireAction()
{
    if (m_hasCommand)
        postActionEvent(m_actionListeners, { this, 0, { m_command[0], m_command[1], m_command[2] } });
}

void ButtonRepeater::stateChanged(const core::ChangeEvent& event)
{
    bool pressedNow = (event.value & ButtonModel::Pressed) != 0;
    // Starts only on the event where Pressed itself rose while the button is armed, not on later
    // events during the same press.
    if ((event.value & ButtonModel::Armed) && (event.what & ButtonModel::Pressed) && pressedNow) {
        fireAction();
        scheduleRepeatAfter(this, FirstDelayMs, PeriodMs, 0);
    } else if (!pressedNow && isScheduled()) {
        // Any event showing Pressed clear ends the repetition.
        cancel();
    }
}

void ButtonRepeater::run() { fireAction(); }

}
