#pragma once

#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "ui/ComponentHandle.h"
#include "ui/InputListeners.h"
#include "ui/UIComponentWithBG.h"

#include <functional>
#include <string>
#include <vector>

namespace ruvo::qiv {

class ListBox;
class Panel;
class PushButton;
class RadioButton;
class TextLabel;

// The kit's combo box: a label with the selected item's text and a button that opens a drop box (a
// list box at the root of the tree, right below the list, or right above it when it fits there and
// not below within the window). Choosing another item selects it and closes the box; a press
// anywhere else closes it. Change events {list, 0, what, value}: what 1 the selected index, 2 the
// drop box's hot index, 0x10 with 1 or 0 the box opening or closing.
// The open box holds the keys as it holds the mouse: the selected item (else the first) has the
// focus, which the box's keys move as in every list box (one item with "Basic.DirUp"/"Basic.DirDown",
// stopping at the ends, the first/last with "Basic.Home"/"Basic.End", a view with "Basic.PageUp"/
// "Basic.PageDown"); "Basic.Enter" chooses the focused item and closes the box, "Basic.Escape"
// closes it without a change; no key reaches the widgets behind it.
class DropDownList : public UIComponentWithBG,
                     public core::ActionListener,
                     public core::ChangeListener,
                     public imagecompo::RoutedMouseEventListener {
public:
    static constexpr int32_t SelectionChanged = 1;
    static constexpr int32_t HotChanged = 2;
    static constexpr int32_t DropBoxChanged = 0x10;

    // The open drop box's key listener, asked before its items.
    class DropBoxKeyListener final : public imagecompo::KeyListener {
    public:
        explicit DropBoxKeyListener(DropDownList& list) : m_list(list) {}
        bool previewKey(const imagecompo::KeyEvent&) override { return true; }
        void keyPressed(const imagecompo::KeyEvent& event) override;

    private:
        DropDownList& m_list;
    };

    using ItemBuilder = std::function<imagecompo::ComponentPtr<RadioButton>(Panel& content, const std::u16string& text)>;

    DropDownList(imagecompo::Component* parent, std::string id, std::string styleClass);
    ~DropDownList() override;

    void addItem(const std::u16string& text);
    // The index of the first item equal to text; the item count when none is.
    uint32_t findItem(const std::u16string& text) const;
    std::u16string getItemText(uint32_t index) const;
    uint32_t getItemCount() const { return static_cast<uint32_t>(m_items.size()); }
    void setSelectedIndex(uint32_t index);
    uint32_t getSelectedIndex() const { return m_selectedIndex; }
    std::u16string getSelectedText() const { return getItemText(m_selectedIndex); }
    void addChangeListener(core::ChangeListener* listener);
    void removeChangeListener(core::ChangeListener* listener);
    void setItemBuilder(ItemBuilder builder) { m_itemBuilder = std::move(builder); }

    void openDropBox();
    void closeDropBox();
    ListBox* getDropBox() const { return m_dropBox.get(); }
    TextLabel* getSelectedTextLabel() const { return m_selectedText.get(); }
    PushButton* getButton() const { return m_button.get(); }

    bool handleKey(const imagecompo::KeyEvent&) override { return false; }
    void actionPerformed(const core::ActionEvent& event) override;
    void stateChanged(const core::ChangeEvent& event) override;
    void leftPressed(imagecompo::RoutedEventArgs& args) override;
    void rightPressed(imagecompo::RoutedEventArgs& args) override;

private:
    void post(int32_t what, int32_t value);
    void pressOnBox(imagecompo::RoutedEventArgs& args);
    void dropBoxKeyPressed(const imagecompo::KeyEvent& event);
    // The drop box's item that has the focus, -1 when none has.
    int32_t focusedItem() const;
    void focusItem(int32_t index);
    void detachDropBox(ListBox& box);
    void placeDropBox(imagecompo::Component& root);

    imagecompo::ComponentPtr<TextLabel> m_selectedText;
    imagecompo::ComponentPtr<PushButton> m_button;
    imagecompo::ComponentPtr<ListBox> m_dropBox;
    std::vector<std::u16string> m_items;
    uint32_t m_selectedIndex { 0 };
    std::vector<core::ChangeListener*> m_changeListeners;
    ItemBuilder m_itemBuilder;
    DropBoxKeyListener m_dropBoxKeys { *this };
};

}
