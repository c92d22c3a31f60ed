#pragma once

#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "ui/ButtonGroup.h"
#include "ui/ComponentHandle.h"
#include "ui/InputListeners.h"
#include "ui/KeyCommandMap.h"
#include "ui/Panel.h"
#include "windows/ConfigWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::qiv {
class KeyCommand;
class ListBox;
class PushButton;
class RadioButton;
class TextLabel;
class ToggleButton;
}

namespace tyr {

// The key map page of the configuration window. It lists every binding of the current key command
// map, sorted by command or by key stroke, removes the selected one and adds one made of a command,
// a key, Ctrl and Shift and whether it acts on key down. Every change goes straight into the current
// map, so it takes effect at once wherever key commands are matched. Cancel puts back the map of
// the moment the page was built, "Reset Tab" the default map.
class KeyMapConfigPanel final : public ruvo::qiv::Panel,
                                public ruvo::core::ActionListener,
                                public ruvo::core::ChangeListener,
                                public ruvo::imagecompo::FocusListener,
                                public ConfigPanel {
public:
    enum Action : int32_t { Remove = 1, Add = 2 };
    enum SortMode : int32_t { ByCommand = 0, ByKeyStroke = 1 };

    // Row order: by key stroke (code, modifiers, then the on-press flag, smallest first) or by the
    // command name, code unit by code unit.
    struct BindingLess {
        bool byKeyStroke { false };
        bool operator()(const ruvo::qiv::KeyBinding& a, const ruvo::qiv::KeyBinding& b) const;
    };

    KeyMapConfigPanel(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass);
    ~KeyMapConfigPanel() override;

    // The current map becomes a copy of the one taken when the page was built; the widgets stay.
    void revertChanges() override;
    // The current map becomes a copy of the default map; the widgets stay.
    void resetToDefaults() override;
    // The binding list shows the current map again, and the command list the map's commands.
    void updateFromSettings() override;
    // The lists follow what changed the current map while the page was hidden (a general page's
    // key-command item, a reset on another tab): the command list when the map's commands differ
    // from the listed ones, the binding list when its bindings differ. An unchanged map keeps the
    // lists, their selections and their scroll positions.
    void pageShown() override;

    void actionPerformed(const ruvo::core::ActionEvent& event) override;
    void stateChanged(const ruvo::core::ChangeEvent& event) override;
    // Remove and Add act on the rows chosen in the lists: while one of them has the focus, the rows
    // it acts on are scrolled into view, so that a key press never changes a binding out of sight.
    void focusGained(const ruvo::imagecompo::FocusEvent& event) override;

    void setSortMode(int32_t mode, bool relayout);
    void rebuildBindingList(bool relayout);
    void removeSelectedBinding();
    void addBinding();

    // Whether our input can send a key event with this code: a key of the keyboard, a stick
    // direction or one of the first 16 buttons of the two joysticks. Mouse buttons and the wheel
    // never arrive as keys.
    static bool isKeyCodeFromInput(int32_t code);

    int32_t getSortMode() const { return m_sortMode; }
    const std::vector<ruvo::qiv::KeyBinding>& rows() const { return m_rows; }
    const std::vector<int32_t>& keyCodes() const { return m_keyCodes; }
    const ruvo::qiv::KeyCommandMap& snapshot() const { return m_snapshot; }
    ruvo::qiv::ListBox* getBindingList() const { return m_bindingList.get(); }
    ruvo::qiv::ListBox* getCommandList() const { return m_commandList.get(); }
    ruvo::qiv::ListBox* getKeyList() const { return m_keyList.get(); }
    ruvo::qiv::ToggleButton* getCtrlToggle() const { return m_ctrl.get(); }
    ruvo::qiv::ToggleButton* getShiftToggle() const { return m_shift.get(); }
    ruvo::qiv::ToggleButton* getKeyDownToggle() const { return m_keyDown.get(); }
    ruvo::qiv::PushButton* getRemoveButton() const { return m_remove.get(); }
    ruvo::qiv::PushButton* getAddButton() const { return m_add.get(); }
    ruvo::qiv::RadioButton* getSortByCommandButton() const { return m_sortByCommand.get(); }
    ruvo::qiv::RadioButton* getSortByKeyButton() const { return m_sortByKey.get(); }

private:
    void buildWidgets();
    void fillCommandList();
    // When the current map's commands are not the listed ones, the command list again from the map,
    // keeping the chosen command when it is still there.
    void refillCommandListIfChanged();
    void fillKeyList();
    void clearAdditionInputs();
    // Scrolls the binding list so that the first row the test accepts is at the top.
    template<typename Test>
    void scrollToFirstRow(Test test);

    ruvo::imagecompo::ComponentPtr<ruvo::qiv::ListBox> m_bindingList;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::ListBox> m_commandList;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::ListBox> m_keyList;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::ToggleButton> m_ctrl;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::ToggleButton> m_shift;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::ToggleButton> m_keyDown;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::PushButton> m_remove;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::PushButton> m_add;
    ruvo::qiv::ButtonGroup m_sortGroup;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::RadioButton> m_sortByCommand;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::RadioButton> m_sortByKey;
    std::vector<ruvo::qiv::KeyBinding> m_rows;
    // The current map's bindings, in map order, as the binding list last showed them.
    std::vector<ruvo::qiv::KeyBinding> m_listed;
    std::vector<std::shared_ptr<ruvo::qiv::KeyCommand>> m_commandEntries;
    std::vector<int32_t> m_keyCodes;
    int32_t m_sortMode { ByCommand };
    ruvo::qiv::KeyCommandMap m_snapshot;
    // The page's scroll view and its content.
    std::vector<ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::Component>> m_parts;
};

}
