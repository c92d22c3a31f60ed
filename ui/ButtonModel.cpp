/*
 * Holds six button flags and reports every change as one event carrying the full mask and the bits
 * that flipped since the previous event. Setters change a flag only when it differs and then call
 * fireStateChanged. setPressed may also send an action, and only after a command was set.
 */
#include "ui/ButtonModel.h"

#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "ui/UIComponent.h"

#include <algorithm>

namespace ruvo::qiv {

namespace {

template<typename T>
void addUnique(std::vector<T*>& list, T* listener)
{
    // Null and duplicate listeners are dropped, so a listener gets each event once.
    if (listener && std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

template<typename T>
void removeFrom(std::vector<T*>& list, T* listener)
{
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

}

void ButtonModel::addChangeListener(core::ChangeListener* l) { addUnique(m_changeListeners, l); }
void ButtonModel::removeChangeListener(core::ChangeListener* l) { removeFrom(m_changeListeners, l); }
void ButtonModel::addActionListener(core::ActionListener* l) { addUnique(m_actionListeners, l); }
void ButtonModel::removeActionListener(core::ActionListener* l) { removeFrom(m_actionListeners, l); }

void ButtonModel::setActionCommand(int32_t a, int32_t b, int32_t c)
{
    m_command[0] = a;
    m_command[1] = b;
    m_command[2] = c;
    m_hasCommand = true;
}

void ButtonModel::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        // All three are cleared before the single event is sent. For example, going from mask 15
        // to 0 in one step sends what 15.
        m_armed = false;
        m_pressed = false;
        m_rollover = false;
    }
    fireStateChanged();
}

void ButtonModel::setPressed(bool pressed)
{
    if (!m_enabled || pressed == m_pressed)
        return;
    m_pressed = pressed;
    fireStateChanged();
    // The state event goes first, so listeners see Pressed fall before the action arrives.
    if (!pressed && m_armed)
        fireActionPerformed();
}

void ButtonModel::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    fireStateChanged();
}

void ButtonModel::setArmed(bool armed)
{
    if (armed == m_armed)
        return;
    m_armed = armed;
    fireStateChanged();
}

void ButtonModel::setRollover(bool rollover)
{
    if (rollover == m_rollover)
        return;
    m_rollover = rollover;
    fireStateChanged();
}

void ButtonModel::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    fireStateChanged();
}

int32_t ButtonModel::getStateFlags() const
{
    return (m_enabled ? Enabled : 0) | (m_armed ? Armed : 0) | (m_pressed ? Pressed : 0) | (m_rollover ? Rollover : 0)
        | (m_selected ? Selected : 0) | (m_focused ? Focused : 0);
}

void ButtonModel::fireStateChanged()
{
    int32_t mask = getStateFlags();
    // m_lastState starts as Enabled to match the initial flags. Pressing an enabled button goes
    // from mask 1 to 5, so what is 4.
    core::ChangeEvent event { getSource(), 0, mask ^ m_lastState, mask };
    m_lastState = mask;
    postChangeEvent(m_changeListeners, event);
}

void ButtonModel::fireActionPerformed()
{
    if (!m_hasCommand)
        return;
    postActionEvent(m_actionListeners, { getSource(), 0, { m_command[0], m_command[1], m_command[2] } });
}

}
