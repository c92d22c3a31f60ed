/*
 * Builds the key map page and keeps three lists in step with the shared current key command map.
 * The command list and m_commandEntries are filled in parallel from the map's command names, so a
 * list index is also an index into m_commandEntries. The key list and m_keyCodes are filled the
 * same way, from the named key codes. The binding list shows m_rows, and m_listed keeps the map's
 * own order so that pageShown can tell whether the map changed. Remove and Add change the current
 * map first and then update m_rows, m_listed and the list item in place, without rebuilding the
 * list.
 */
#include "windows/KeyMapConfigPanel.h"

#include "core/MessageCatalog.h"
#include "core/WindowJoyToKeySdl.h"
#include "platform/SdlKeyMap.h"
#include "ui/KeyCommandRegistry.h"
#include "ui/KeyNames.h"
#include "ui/ListBox.h"
#include "ui/PushButton.h"
#include "ui/RadioButton.h"
#include "ui/TextLabel.h"
#include "ui/ToggleButton.h"

#include <algorithm>
#include <tuple>

namespace tyr {

using ruvo::imagecompo::Component;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::qiv::KeyBinding;
using ruvo::qiv::KeyCommandMap;
using ruvo::qiv::KeyStroke;
using ruvo::qiv::ListBox;
using ruvo::qiv::Panel;
using ruvo::qiv::UIComponent;

namespace {

template<typename T>
ComponentPtr<T> shown(ComponentPtr<T> component)
{
    // Every widget is made visible and invalidated so it is drawn; the same pointer is returned so
    // a call can be chained or stored.
    component->setVisible(true);
    component->invalidateAll();
    return component;
}

ComponentPtr<Panel> panel(Component* parent, const char* id, const char* styleClass)
{
    return shown(makeComponent<Panel>(parent, id, styleClass));
}

bool validItem(const ListBox& list, int32_t index)
{
    // A list with no selection reports a negative index, so an empty selection counts as invalid
    // here.
    return index >= 0 && index < list.getItemCount();
}

bool isSource(const ruvo::core::ChangeEvent& event, const ComponentPtr<ListBox>& list)
{
    // The list pointer is converted to UIComponent* so that both sides of the comparison have the
    // same pointer type.
    return event.source == static_cast<UIComponent*>(list.get());
}

// The caption of a command in the binding list: the registry's caption, or the name itself when the
// registry does not know the command.
std::u16string rowCaption(const std::u16string& name)
{
    const auto& commands = ruvo::qiv::KeyCommandRegistry::getCommands();
    auto found = commands.find(name);
    // A null registry entry also falls back to the name.
    return found != commands.end() && found->second ? found->second->getCaption() : name;
}

void setSelectedIfDifferent(ruvo::qiv::AbstractButton& button, bool selected)
{
    // A button whose state already matches gets no setSelected call.
    if (button.getModel().isSelected() != selected)
        button.setSelected(selected);
}

}

bool KeyMapConfigPanel::BindingLess::operator()(const KeyBinding& a, const KeyBinding& b) const
{
    // By command, only the names are compared, one code unit at a time.
    if (!byKeyStroke)
        return a.name < b.name;
    // Fields are compared in tuple order. For example {code 65, no modifiers, on press} comes
    // before {code 65, Shift, on release}, because the modifiers decide before the on-press flag;
    // with equal modifiers, release (false) comes before press (true).
    auto key = [](const KeyStroke& s) {
        return std::make_tuple(static_cast<uint32_t>(s.code), static_cast<uint32_t>(s.modifiers),
            static_cast<uint32_t>(s.onPress));
    };
    return key(a.stroke) < key(b.stroke);
}

bool KeyMapConfigPanel::isKeyCodeFromInput(int32_t code)
{
    using Joy = ruvo::core::WindowJoyToKeySdl;
    // Codes 0 to 255 are keyboard keys, and only those the SDL key map can produce count.
    if (code >= 0 && code < 256)
        return ruvo::platform::isVirtualKeyFromSdl(static_cast<uint32_t>(code));
    for (int32_t joystick = 0; joystick < Joy::JoystickCount; ++joystick) {
        // Each joystick's keys start one stride further on, so the offset from this joystick's
        // base is tested. For example, code = JoystickKeyStride + KeyButton1 + 3 gives joystick 1
        // the offset KeyButton1 + 3, which lies among the 16 buttons. The 64-bit sum keeps large
        // codes from overflowing.
        const int64_t offset = int64_t(code) - int64_t(joystick) * Joy::JoystickKeyStride;
        if ((offset >= Joy::KeyLeft && offset <= Joy::KeyDown)
            || (offset >= Joy::KeyButton1 && offset < Joy::KeyButton1 + 16))
            return true;
    }
    return false;
}

KeyMapConfigPanel::KeyMapConfigPanel(Component* parent, std::string id, std::string styleClass)
    : Panel(parent, std::move(id), std::move(styleClass))
    , m_snapshot(KeyCommandMap::getCurrent())
{
    setVisible(true);
    // The widgets must exist before the fills and the sort mode use them. setSortMode builds the
    // first binding list and the radio captions; no relayout is requested.
    buildWidgets();
    fillCommandList();
    fillKeyList();
    setSortMode(ByCommand, false);
}

KeyMapConfigPanel::~KeyMapConfigPanel()
{
    // Every listener that buildWidgets registered is removed here.
    m_sortGroup.removeChangeListener(this);
    m_bindingList->removeSelectionListener(this);
    m_commandList->removeSelectionListener(this);
    m_keyList->removeSelectionListener(this);
    m_remove->getModel().removeActionListener(this);
    m_add->getModel().removeActionListener(this);
    m_remove->removeFocusListener(this);
    m_add->removeFocusListener(this);
    m_sortByCommand->getModel().removeActionListener(this);
    m_sortByKey->getModel().removeActionListener(this);
}

void KeyMapConfigPanel::buildWidgets()
{
    // The two parts scroll in a view above the tab footer when the window is small.
    Panel* content = makeScrolledPageContent(*this, m_parts);
    auto current = panel(content, "current-panel", "tyr-config-keymap-current-panel");
    auto titles = panel(current.get(), "current-list-title", "");
    m_sortByCommand = shown(makeComponent<ruvo::qiv::RadioButton>(titles.get(), "current-list-title-command", ""));
    m_sortByKey = shown(makeComponent<ruvo::qiv::RadioButton>(titles.get(), "current-list-title-key", ""));
    m_bindingList = shown(makeComponent<ListBox>(current.get(), "current-list-box", "tyr-config-keymap-current-list-box"));
    auto currentFooter = panel(current.get(), "current-footer", "");
    m_remove = shown(makeComponent<ruvo::qiv::PushButton>(currentFooter.get(), "current-button-remove", ""));
    m_remove->setText(ruvo::core::translate("Remove"));

    auto addition = panel(content, "addition-panel", "tyr-config-keymap-addition-panel");
    auto body = panel(addition.get(), "addition-body", "tyr-config-keymap-addition-body");
    auto commandColumn = panel(body.get(), "addition-command", "");
    shown(makeComponent<ruvo::qiv::TextLabel>(commandColumn.get(), "addition-command-title", ""))
        ->setText(ruvo::core::translate("Choice Command:"));
    m_commandList = shown(makeComponent<ListBox>(commandColumn.get(), "addition-command-list", ""));
    auto keyColumn = panel(body.get(), "addition-key", "");
    shown(makeComponent<ruvo::qiv::TextLabel>(keyColumn.get(), "addition-key-title", ""))
        ->setText(ruvo::core::translate("Choice Key:"));
    m_keyList = shown(makeComponent<ListBox>(keyColumn.get(), "addition-key-list", ""));
    auto modifierColumn = panel(body.get(), "addition-modifier", "");
    m_ctrl = shown(makeComponent<ruvo::qiv::ToggleButton>(modifierColumn.get(), "addition-modifier-ctrl", ""));
    m_ctrl->setText(u"Ctrl");
    m_shift = shown(makeComponent<ruvo::qiv::ToggleButton>(modifierColumn.get(), "addition-modifier-shift", ""));
    m_shift->setText(u"Shift");
    m_keyDown = shown(makeComponent<ruvo::qiv::ToggleButton>(modifierColumn.get(), "addition-modifier-press", ""));
    m_keyDown->setText(ruvo::core::translate("Action on key down"));
    auto additionFooter = panel(addition.get(), "addition-footer", "");
    m_add = shown(makeComponent<ruvo::qiv::PushButton>(additionFooter.get(), "addition-button-add", ""));
    m_add->setText(ruvo::core::translate("Add"));

    // Remove and Add stay disabled until stateChanged sees valid selections. Key down starts
    // selected, the same state clearAdditionInputs returns to.
    m_remove->setEnabled(false);
    m_add->setEnabled(false);
    m_keyDown->setSelected(true);
    // Index 0 is by command and index 1 is by key stroke; stateChanged maps any non-zero index to
    // ByKeyStroke.
    m_sortGroup.insertButton(0, m_sortByCommand);
    m_sortGroup.insertButton(1, m_sortByKey);
    m_sortByCommand->setSelected(true);

    // actionPerformed tells the two buttons apart by these codes in event.command[0].
    m_remove->setActionCommand(Remove, 0, 0);
    m_add->setActionCommand(Add, 0, 0);
    m_remove->addActionListener(this);
    m_add->addActionListener(this);
    // Focus drives focusGained, which scrolls the rows the button would act on into view.
    m_remove->addFocusListener(this);
    m_add->addFocusListener(this);
    m_sortByCommand->addActionListener(this);
    m_sortByKey->addActionListener(this);
    m_sortGroup.addChangeListener(this);
    m_bindingList->addSelectionListener(this);
    m_commandList->addSelectionListener(this);
    m_keyList->addSelectionListener(this);
}

void KeyMapConfigPanel::fillCommandList()
{
    // getOrCreate gives a command object even for a name the registry lacked, so every entry here
    // is non-null. Items are appended, so a refill must clear both containers first.
    for (const std::u16string& name : KeyCommandMap::getCurrent().getCommandNames()) {
        auto command = ruvo::qiv::KeyCommandRegistry::getOrCreate(name);
        m_commandList->addItem(command->getCaption());
        m_commandEntries.push_back(std::move(command));
    }
    m_commandList->updateItems();
}

void KeyMapConfigPanel::refillCommandListIfChanged()
{
    std::vector<std::u16string> listed;
    for (const auto& command : m_commandEntries)
        listed.push_back(command ? command->getName() : std::u16string());
    if (KeyCommandMap::getCurrent().getCommandNames() == listed)
        return;

    // The chosen command is remembered by name before the list is cleared, because its index may
    // change.
    std::u16string chosen;
    const int32_t c = m_commandList->getSelectedIndex();
    if (c >= 0 && static_cast<size_t>(c) < m_commandEntries.size() && m_commandEntries[static_cast<size_t>(c)])
        chosen = m_commandEntries[static_cast<size_t>(c)]->getName();
    m_commandList->removeAllItems();
    m_commandEntries.clear();
    fillCommandList();
    for (size_t i = 0; i < m_commandEntries.size(); ++i) {
        // An empty name means nothing was chosen, so nothing is selected after the refill.
        if (!chosen.empty() && m_commandEntries[i]->getName() == chosen) {
            m_commandList->setSelectedIndex(static_cast<int32_t>(i));
            return;
        }
    }
    // The chosen command is gone: nothing chosen, so Add waits for a new choice.
    m_add->setEnabled(false);
}

void KeyMapConfigPanel::fillKeyList()
{
    for (int32_t code = 0; code < ruvo::core::KeyCodeCount; ++code) {
        const char* name = ruvo::core::getKeyName(code);
        // Codes with no name, or codes that input can never send, get no row, so m_keyCodes holds
        // only the listed codes.
        if (!name || !isKeyCodeFromInput(code))
            continue;
        // Key names are plain ASCII.
        m_keyList->addItem(std::u16string(name, name + std::char_traits<char>::length(name)));
        m_keyCodes.push_back(code);
    }
    m_keyList->updateItems();
}

void KeyMapConfigPanel::setSortMode(int32_t mode, bool relayout)
{
    // The "(Sort)" suffix marks the active mode on its radio caption.
    m_sortMode = mode;
    rebuildBindingList(relayout);
    m_sortByCommand->setText(
        mode != ByCommand ? ruvo::core::translate("Command") : ruvo::core::translate("Command (Sort)"));
    m_sortByKey->setText(
        mode == ByKeyStroke ? ruvo::core::translate("Key stroke (Sort)") : ruvo::core::translate("Key stroke"));
}

void KeyMapConfigPanel::rebuildBindingList(bool relayout)
{
    m_rows = KeyCommandMap::getCurrent().getBindings();
    // m_listed is copied before sorting, so it keeps map order whatever the sort mode. In command
    // mode the rows stay in map order; by key stroke, stable_sort keeps map order among equal
    // strokes.
    m_listed = m_rows;
    if (m_sortMode == ByKeyStroke)
        std::stable_sort(m_rows.begin(), m_rows.end(), BindingLess { true });
    m_bindingList->removeAllItems();
    // Items are inserted without relayout, and updateItems runs once at the end, only when asked.
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_bindingList->insertTwoTextItem(static_cast<int32_t>(i), rowCaption(m_rows[i].name),
            m_rows[i].stroke.toWideText(), false);
    if (relayout)
        m_bindingList->updateItems();
}

void KeyMapConfigPanel::revertChanges()
{
    // Only the shared map changes. m_snapshot stays as it is, so Cancel can be used again.
    KeyCommandMap::setCurrent(m_snapshot);
}

void KeyMapConfigPanel::resetToDefaults()
{
    KeyCommandMap::setCurrent(KeyCommandMap::getDefault());
}

void KeyMapConfigPanel::updateFromSettings()
{
    refillCommandListIfChanged();
    rebuildBindingList(true);
}

void KeyMapConfigPanel::pageShown()
{
    refillCommandListIfChanged();
    // m_listed is in map order, so the comparison does not depend on the sort mode.
    if (KeyCommandMap::getCurrent().getBindings() != m_listed)
        rebuildBindingList(true);
}

void KeyMapConfigPanel::actionPerformed(const ruvo::core::ActionEvent& event)
{
    if (event.command[0] == Remove)
        removeSelectedBinding();
    else if (event.command[0] == Add)
        addBinding();
}

void KeyMapConfigPanel::focusGained(const ruvo::imagecompo::FocusEvent& event)
{
    // Nothing is scrolled when the list has no valid selection.
    auto showChosen = [](ListBox& list) {
        const int32_t chosen = list.getSelectedIndex();
        if (validItem(list, chosen))
            list.ensureItemVisible(chosen, false);
    };
    if (event.component == m_remove.get()) {
        showChosen(*m_bindingList);
    } else if (event.component == m_add.get()) {
        showChosen(*m_commandList);
        showChosen(*m_keyList);
    }
}

template<typename Test>
void KeyMapConfigPanel::scrollToFirstRow(Test test)
{
    // The binding list is built in m_rows order, so a row's index in m_rows is also its list
    // index.
    auto row = std::find_if(m_rows.begin(), m_rows.end(), test);
    if (row != m_rows.end())
        m_bindingList->ensureItemVisible(static_cast<int32_t>(row - m_rows.begin()), true);
}

void KeyMapConfigPanel::stateChanged(const ruvo::core::ChangeEvent& event)
{
    constexpr int32_t SelectionChanged = 1;
    if (isSource(event, m_bindingList))
        m_remove->setEnabled(validItem(*m_bindingList, m_bindingList->getSelectedIndex()));
    const bool selection = event.what == SelectionChanged;
    // Add needs both a command and a key chosen.
    if (selection && (isSource(event, m_commandList) || isSource(event, m_keyList)))
        m_add->setEnabled(validItem(*m_commandList, m_commandList->getSelectedIndex())
            && validItem(*m_keyList, m_keyList->getSelectedIndex()));
    // In key stroke order, choosing a key scrolls to the first binding of that key; in command
    // order, choosing a command scrolls to its first binding.
    if (selection && isSource(event, m_keyList) && m_sortMode == ByKeyStroke) {
        const int32_t k = m_keyList->getSelectedIndex();
        if (k >= 0 && static_cast<size_t>(k) < m_keyCodes.size()) {
            const int32_t code = m_keyCodes[static_cast<size_t>(k)];
            scrollToFirstRow([code](const KeyBinding& row) { return row.stroke.code == code; });
        }
    }
    if (selection && isSource(event, m_commandList) && m_sortMode == ByCommand) {
        const int32_t c = m_commandList->getSelectedIndex();
        if (c >= 0 && static_cast<size_t>(c) < m_commandEntries.size() && m_commandEntries[static_cast<size_t>(c)]) {
            const std::u16string& name = m_commandEntries[static_cast<size_t>(c)]->getName();
            scrollToFirstRow([&name](const KeyBinding& row) { return row.name == name; });
        }
    }
    if (event.source == &m_sortGroup)
        setSortMode(m_sortGroup.getSelectedIndex() != 0 ? ByKeyStroke : ByCommand, true);
}

void KeyMapConfigPanel::removeSelectedBinding()
{
    const int32_t s = m_bindingList->getSelectedIndex();
    // m_rows and the list items are both checked, because the index reads from one and removes
    // from the other.
    if (s < 0 || static_cast<size_t>(s) >= m_rows.size() || !validItem(*m_bindingList, s))
        return;
    const KeyBinding& row = m_rows[static_cast<size_t>(s)];
    // When the map refuses the removal, the page stays as it is.
    if (!KeyCommandMap::getCurrent().removeStroke(row.name, row.stroke))
        return;
    // m_listed is read again from the map, so pageShown will not rebuild for a change the page
    // made itself.
    m_rows.erase(m_rows.begin() + s);
    m_listed = KeyCommandMap::getCurrent().getBindings();
    m_bindingList->removeItem(s, true);
}

void KeyMapConfigPanel::addBinding()
{
    const int32_t c = m_commandList->getSelectedIndex();
    if (!validItem(*m_commandList, c) || static_cast<size_t>(c) >= m_commandEntries.size())
        return;
    const auto& command = m_commandEntries[static_cast<size_t>(c)];
    if (!command || command->getName().empty())
        return;
    const int32_t k = m_keyList->getSelectedIndex();
    if (!validItem(*m_keyList, k) || static_cast<size_t>(k) >= m_keyCodes.size())
        return;

    KeyStroke stroke;
    stroke.code = m_keyCodes[static_cast<size_t>(k)];
    // The two toggles are combined bit by bit; with both on, the stroke carries Shift | Ctrl.
    stroke.modifiers = (m_shift->getModel().isSelected() ? KeyStroke::Shift : 0)
        | (m_ctrl->getModel().isSelected() ? KeyStroke::Ctrl : 0);
    stroke.onPress = m_keyDown->getModel().isSelected();
    // A stroke the map refuses leaves the rows and the list unchanged.
    if (!KeyCommandMap::getCurrent().addStroke(command->getName(), stroke))
        return;

    KeyBinding row { command->getName(), stroke };
    // lower_bound with the current mode's order gives the index that is used for both m_rows and
    // the list item.
    auto at = std::lower_bound(m_rows.begin(), m_rows.end(), row, BindingLess { m_sortMode == ByKeyStroke });
    const auto index = static_cast<int32_t>(at - m_rows.begin());
    m_rows.insert(at, row);
    m_listed = KeyCommandMap::getCurrent().getBindings();
    m_bindingList->insertTwoTextItem(index, command->getCaption(), stroke.toWideText(), true);
    // The new row is selected, which also enables Remove for it.
    m_bindingList->setSelectedIndex(index);
    clearAdditionInputs();
}

void KeyMapConfigPanel::clearAdditionInputs()
{
    // The group's selection is cleared only when a key is selected.
    if (m_keyList->getSelectedIndex() >= 0)
        m_keyList->getGroup().clearSelection();
    // The toggles return to their starting state: Ctrl and Shift off, key down on.
    setSelectedIfDifferent(*m_ctrl, false);
    setSelectedIfDifferent(*m_shift, false);
    setSelectedIfDifferent(*m_keyDown, true);
}

}
