#pragma once

#include "core/ChangeListener.h"
#include "ui/ButtonGroup.h"
#include "ui/ComponentHandle.h"
#include "ui/InputListeners.h"
#include "ui/UIComponentWithBG.h"

#include <string>

namespace ruvo::qiv {

class Panel;
class RadioButton;
class Scrollbar;

// The kit's scrolling list of selectable items: radio-button items in a content panel, a vertical
// scroll bar, and a button group that keeps the selection. Selection listeners receive
// {list box, 0, 1, selected index} and {list box, 0, 2, hot index}.
// The rows show inside the list's frame: its client area clips them and is the view they scroll in.
// For the keyboard the list is one stop: Tab and Shift+Tab enter it at its current row (the row
// last reached by the keys or selected, else the selected one, else the first) and leave it for the
// widgets around it. While the focus is in the list, "Basic.DirUp" and "Basic.DirDown" move it one
// row and stop at the ends, "Basic.Home" and "Basic.End" to the first and last row, and
// "Basic.PageUp" and "Basic.PageDown" to the first (last) row in view, or a view further when the
// focus is there already; the row reached is scrolled into view. Enter selects the row as before.
// A click gives the list the focus as well: a click on a row at that row (and selects it as
// before), a click elsewhere in the list (its scroll bar, below the rows) at its current row, left
// where the view shows it.
class ListBox : public UIComponentWithBG, public core::ChangeListener, public imagecompo::RoutedMouseEventListener {
public:
    // The moves of the focus through the rows by the keys, asked before the rows.
    class RowKeyListener final : public imagecompo::KeyListener {
    public:
        explicit RowKeyListener(ListBox& list) : m_list(list) {}
        bool previewKey(const imagecompo::KeyEvent& event) override;
        void keyPressed(const imagecompo::KeyEvent& event) override;

    private:
        ListBox& m_list;
    };

    ListBox(imagecompo::Component* parent, std::string id, std::string styleClass);
    ~ListBox() override;

    void addSelectionListener(core::ChangeListener* listener) { m_group.addChangeListener(listener); }
    void removeSelectionListener(core::ChangeListener* listener) { m_group.removeChangeListener(listener); }

    // A plain item at the end; the owner calls updateItems when done.
    void addItem(const std::u16string& text);
    // An item with two text labels at index (held to the count).
    void insertTwoTextItem(int32_t index, const std::u16string& text1, const std::u16string& text2, bool relayout);
    // An item built elsewhere (a child of the content panel) at the end.
    void addItemButton(imagecompo::ComponentPtr<RadioButton> item);
    // Takes the item out of the list (nothing outside it); the selection and hot indexes follow.
    void removeItem(int32_t index, bool relayout);
    // Takes every item out and scrolls back to the top; the owner calls updateItems when done.
    void removeAllItems();
    // Orders the items, sizes the list (at least as wide as setMinimumWidth asks) and updates the
    // scroll bar.
    void updateItems();
    void updateScroll();
    // A width the list keeps when its own size is smaller (a drop box takes its drop-down list's).
    void setMinimumWidth(int32_t width) { m_minimumWidth = width; }
    void setSelectedIndex(int32_t index);
    void ensureItemVisible(int32_t index, bool alignTop);
    std::u16string getItemText(int32_t index) const;
    int32_t getItemCount() const { return m_group.getButtonCount(); }
    RadioButton* getItem(int32_t index) const { return m_group.getButton(index); }
    int32_t getSelectedIndex() const { return m_group.getSelectedIndex(); }
    // The row that holds the focus, -1 when none does.
    int32_t getFocusedRow();
    // Gives the focus to that row (nothing when it cannot take it), makes it the current row, takes
    // the pointer's highlight off the other rows and scrolls the row into view.
    void focusRow(int32_t index);
    // Moves the focus through the rows as a key does; false for a key that moves nothing here.
    bool moveByKey(const imagecompo::KeyEvent& event);

    bool isOneFocusStop() const override { return true; }
    UIComponent* getFocusEntry() override;
    void scrollToShow(imagecompo::Component* child, imagecompo::Rect& rect) override;

    Panel* getContent() const { return m_content.get(); }
    Scrollbar* getScrollbar() const { return m_scrollbar.get(); }
    ButtonGroup& getGroup() { return m_group; }

    // Keeps the scroll bar inside the list's client area, then updates the scroll range.
    void afterLayout() override;
    void stateChanged(const core::ChangeEvent& event) override;
    void wheelMoved(imagecompo::RoutedEventArgs& args) override;
    void previewLeftPressed(imagecompo::RoutedEventArgs& args) override;
    void previewLeftReleased(imagecompo::RoutedEventArgs& args) override;

private:
    imagecompo::ComponentPtr<RadioButton> makeItem();
    void keepScrollbarInside();
    // The content at the top of the view less the scroll value.
    void placeContent(int32_t value);
    int32_t indexOf(const RadioButton* row) const;
    bool isRowTarget(int32_t index) const;
    // The target row for a move from the focused row (or from none, -1).
    int32_t rowForMove(int32_t move, int32_t from) const;

    imagecompo::ComponentPtr<Panel> m_content;
    imagecompo::ComponentPtr<Scrollbar> m_scrollbar;
    ButtonGroup m_group;
    int32_t m_minimumWidth { 0 };
    // The row last reached by the keys or selected.
    imagecompo::ComponentPtr<RadioButton> m_currentRow;
    // A left press inside the list waits for its release.
    bool m_pressedInside { false };
    RowKeyListener m_rowKeys { *this };
};

}
