#pragma once

#include "core/ChangeListener.h"
#include "ui/ComponentHandle.h"
#include "ui/RadioButton.h"

#include <cstdint>
#include <vector>

namespace ruvo::qiv {

// Keeps one of its radio buttons selected: when a button reports that it became selected, the
// previously selected one is cleared. Tells its own listeners of changes of the selected index and
// (while reportsHot) of the hot index (the button last hovered or focused). It holds its buttons,
// which live in the component tree by their own reference; dropping a button from the group does
// not take it out of the tree, that is the owner's business.
class ButtonGroup final : public core::ChangeListener {
public:
    ButtonGroup() = default;
    ~ButtonGroup() override;

    // index is held to 0..count; the selected and hot indexes at or after it move up by one.
    void insertButton(int32_t index, imagecompo::ComponentPtr<RadioButton> button);
    // Nothing outside the list. The group stops listening to the removed button.
    void removeButton(int32_t index);
    // Drops every button; the selected index becomes -1, the hot index stays.
    void clear();
    // Selects that button; the group's selected index follows when the button's change arrives.
    void setSelectedIndex(int32_t index);
    void clearSelection();

    // Append unless null or already present.
    void addChangeListener(core::ChangeListener* listener);
    void removeChangeListener(core::ChangeListener* listener);
    void setSelectionEventId(int32_t id) { m_selectionEventId = id; }
    void setHotEventId(int32_t id) { m_hotEventId = id; }
    void setReportsHot(bool reports) { m_reportsHot = reports; }
    // The source of the group's events; the group itself when null.
    void setSource(void* source) { m_source = source; }

    int32_t getSelectedIndex() const { return m_selectedIndex; }
    int32_t getHotIndex() const { return m_hotIndex; }
    int32_t getButtonCount() const { return static_cast<int32_t>(m_buttons.size()); }
    RadioButton* getButton(int32_t index) const;

    void stateChanged(const core::ChangeEvent& event) override;

private:
    void setSelected(int32_t index);
    void setHot(int32_t index);

    std::vector<core::ChangeListener*> m_changeListeners;
    std::vector<imagecompo::ComponentPtr<RadioButton>> m_buttons;
    int32_t m_selectedIndex { -1 };
    int32_t m_hotIndex { -1 };
    int32_t m_selectionEventId { 0 };
    int32_t m_hotEventId { 0 };
    bool m_reportsHot { false };
    void* m_source { nullptr };
};

}
