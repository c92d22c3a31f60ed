/*
 * Keeps the selected and hot indexes of a list of radio buttons in step with the buttons' models.
 * The group listens to each model, and stateChanged maps an event back to its button's index and
 * clears the previously selected model. The indexes are stored only through setSelected and
 * setHot, which post to the group's own listeners only on a real change. Inserting and removing
 * buttons shift the stored indexes so they keep naming the same buttons.
 */
#include "ui/ButtonGroup.h"

#include <algorithm>

namespace ruvo::qiv {

// Unregisters from every remaining model so a button that outlives the group stops calling back
// into it.
ButtonGroup::~ButtonGroup()
{
    for (const auto& button : m_buttons)
        button->getModel().removeChangeListener(this);
}

RadioButton* ButtonGroup::getButton(int32_t index) const
{
    return index >= 0 && index < getButtonCount() ? m_buttons[static_cast<size_t>(index)].get() : nullptr;
}

void ButtonGroup::addChangeListener(core::ChangeListener* listener)
{
    if (listener && std::find(m_changeListeners.begin(), m_changeListeners.end(), listener) == m_changeListeners.end())
        m_changeListeners.push_back(listener);
}

void ButtonGroup::removeChangeListener(core::ChangeListener* listener)
{
    m_changeListeners.erase(std::remove(m_changeListeners.begin(), m_changeListeners.end(), listener),
        m_changeListeners.end());
}

void ButtonGroup::setSelected(int32_t index)
{
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    postChangeEvent(m_changeListeners, { m_source ? m_source : this, 0, m_selectionEventId, m_selectedIndex });
}

void ButtonGroup::setHot(int32_t index)
{
    if (index == m_hotIndex)
        return;
    m_hotIndex = index;
    if (m_reportsHot)
        postChangeEvent(m_changeListeners, { m_source ? m_source : this, 0, m_hotEventId, m_hotIndex });
}

void ButtonGroup::insertButton(int32_t index, imagecompo::ComponentPtr<RadioButton> button)
{
    if (!button)
        return;
    index = std::clamp(index, 0, getButtonCount());
    // For example, with button 2 selected, inserting at 1 moves the selection to 3, and the
    // listeners are told the new index.
    if (m_selectedIndex >= 0 && m_selectedIndex >= index)
        setSelected(m_selectedIndex + 1);
    if (m_hotIndex >= 0 && m_hotIndex >= index)
        setHot(m_hotIndex + 1);
    button->getModel().addChangeListener(this);
    m_buttons.insert(m_buttons.begin() + index, std::move(button));
}

void ButtonGroup::removeButton(int32_t index)
{
    if (index < 0 || index >= getButtonCount())
        return;
    // A dropped button no longer reports to the group, which may die before it.
    m_buttons[static_cast<size_t>(index)]->getModel().removeChangeListener(this);
    m_buttons.erase(m_buttons.begin() + index);
    // With button 3 selected, removing 1 gives 2, while removing 3 itself gives -1.
    if (m_selectedIndex == index)
        setSelected(-1);
    else if (m_selectedIndex > index)
        setSelected(m_selectedIndex - 1);
    if (m_hotIndex == index)
        setHot(-1);
    else if (m_hotIndex > index)
        setHot(m_hotIndex - 1);
}

void ButtonGroup::clear()
{
    for (const auto& button : m_buttons)
        button->getModel().removeChangeListener(this);
    m_buttons.clear();
    setSelected(-1);
}

void ButtonGroup::setSelectedIndex(int32_t index)
{
    if (index < 0 || index >= getButtonCount() || index == m_selectedIndex)
        return;
    // Only the model is changed here. Its change event reaches stateChanged, which clears the old
    // selection and stores the index. A model that is already selected leaves the group unchanged.
    ButtonModel& model = m_buttons[static_cast<size_t>(index)]->getModel();
    if (!model.isSelected())
        model.setSelected(true);
}

void ButtonGroup::clearSelection()
{
    // stateChanged ignores the falling Selected events from the loop below, so the index stays -1.
    setSelected(-1);
    for (const auto& button : m_buttons) {
        if (button->getModel().isSelected())
            button->getModel().setSelected(false);
    }
}

void ButtonGroup::stateChanged(const core::ChangeEvent& event)
{
    auto it = std::find_if(m_buttons.begin(), m_buttons.end(),
        [&](const auto& button) { return button->getModel().getSource() == event.source; });
    if (it == m_buttons.end())
        return;
    int32_t index = static_cast<int32_t>(it - m_buttons.begin());
    // True only when the bit changed in this event and is now set, so falling edges and unrelated
    // changes are ignored.
    auto both = [&](int32_t bit) { return (event.what & bit) && (event.value & bit); };
    if (both(ButtonModel::Selected) && index != m_selectedIndex) {
        // Clearing the old model re-enters stateChanged with a falling bit, which changes nothing.
        if (RadioButton* previous = getButton(m_selectedIndex))
            previous->getModel().setSelected(false);
        setSelected(index);
    }
    if (both(ButtonModel::Rollover) || both(ButtonModel::Focused))
        setHot(index);
}

}
