#include "ui/ListBox.h"

#include "ui/Panel.h"
#include "ui/RadioButton.h"
#include "ui/ScrollablePanel.h"
#include "ui/Scrollbar.h"
#include "ui/SliderBase.h"
#include "ui/SliderViewBase.h"
#include "ui/TextLabel.h"

#include <algorithm>
#include <utility>

namespace ruvo::qiv {

namespace {

constexpr int32_t SelectionEventId = 1;
constexpr int32_t HotEventId = 2;

int32_t saturate(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

enum RowMove : int32_t { NoMove, MoveUp, MoveDown, MoveHome, MoveEnd, MovePageUp, MovePageDown };

RowMove rowMoveOf(const imagecompo::KeyEvent& event)
{
    static const struct {
        const char16_t* command;
        RowMove move;
    } s_keys[] = {
        { u"Basic.DirUp", MoveUp },
        { u"Basic.DirDown", MoveDown },
        { u"Basic.Home", MoveHome },
        { u"Basic.End", MoveEnd },
        { u"Basic.PageUp", MovePageUp },
        { u"Basic.PageDown", MovePageDown },
    };
    for (const auto& key : s_keys) {
        if (matchesKeyCommand(key.command, event))
            return key.move;
    }
    return NoMove;
}

}

ListBox::ListBox(imagecompo::Component* parent, std::string id, std::string styleClass)
    : UIComponentWithBG(parent, std::move(id), std::move(styleClass), "ListBox")
{
    setFocusable(true);
    setVisible(true);
    addRoutedListener(WheelList, this);
    addRoutedListener(LeftPressPreviewList, this);
    addRoutedListener(LeftReleasePreviewList, this);
    addKeyListener(&m_rowKeys);
    m_group.addChangeListener(this);
    m_content = imagecompo::makeComponent<Panel>(this, "", "-qiv-listbox-content");
    m_scrollbar = imagecompo::makeComponent<Scrollbar>(this, "", "-qiv-listbox-vscroll", true);
    m_scrollbar->getTrack()->addChangeListener(this);
    m_group.setSource(static_cast<UIComponent*>(this));
    m_group.setSelectionEventId(SelectionEventId);
    m_group.setHotEventId(HotEventId);
    m_group.setReportsHot(true);
}

ListBox::~ListBox()
{
    // The items go with the group: out of the content panel, then released.
    for (int32_t i = 0; i < m_group.getButtonCount(); ++i)
        if (RadioButton* item = m_group.getButton(i))
            if (item->getParent())
                item->getParent()->removeChild(item);
    m_group.clear();
    m_group.removeChangeListener(this);
    m_scrollbar->getTrack()->removeChangeListener(this);
    removeRoutedListener(WheelList, this);
    removeRoutedListener(LeftPressPreviewList, this);
    removeRoutedListener(LeftReleasePreviewList, this);
    removeKeyListener(&m_rowKeys);
}

imagecompo::ComponentPtr<RadioButton> ListBox::makeItem()
{
    return imagecompo::makeComponent<RadioButton>(m_content.get(), "", "-qiv-listbox-item-button");
}

void ListBox::addItem(const std::u16string& text)
{
    auto item = makeItem();
    item->setText(text);
    m_group.insertButton(m_group.getButtonCount(), std::move(item));
}

void ListBox::insertTwoTextItem(int32_t index, const std::u16string& text1, const std::u16string& text2, bool relayout)
{
    auto item = makeItem();
    auto label1 = imagecompo::makeComponent<TextLabel>(item.get(), "", "-qiv-listbox-item-text1");
    label1->setText(text1);
    auto label2 = imagecompo::makeComponent<TextLabel>(item.get(), "", "-qiv-listbox-item-text2");
    label2->setText(text2);
    index = std::clamp(index, 0, m_group.getButtonCount());
    m_group.insertButton(index, std::move(item));
    if (relayout)
        updateItems();
}

void ListBox::addItemButton(imagecompo::ComponentPtr<RadioButton> item)
{
    if (item)
        m_group.insertButton(m_group.getButtonCount(), std::move(item));
}

void ListBox::removeItem(int32_t index, bool relayout)
{
    imagecompo::ComponentPtr<RadioButton> item(m_group.getButton(index));
    if (!item)
        return;
    m_group.removeButton(index);
    if (item->getParent())
        item->getParent()->removeChild(item.get());
    if (relayout)
        updateItems();
}

void ListBox::removeAllItems()
{
    for (int32_t i = 0; i < m_group.getButtonCount(); ++i)
        if (RadioButton* item = m_group.getButton(i))
            if (item->getParent())
                item->getParent()->removeChild(item);
    m_group.clear();
    ScrollTrack* track = m_scrollbar->getTrack();
    track->setValue(track->getMinimum(), true);
    placeContent(track->getValue());
}

void ListBox::updateItems()
{
    for (int32_t j = 0; j < m_group.getButtonCount(); ++j) {
        RadioButton* item = m_group.getButton(j);
        if (item && item->getZOrder() != -j)
            item->setZOrder(-j);
    }
    pack();
    if (getRect().width < m_minimumWidth)
        packToSize(getLastAvailable(), m_minimumWidth, getRect().height);
    updateScroll();
}

void ListBox::updateScroll()
{
    ScrollTrack* track = m_scrollbar->getTrack();
    int32_t old = track->getValue();
    const imagecompo::Rect& content = m_content->getRect();
    m_scrollbar->setMinimum(content.y);
    m_scrollbar->setMaximum(saturate(int64_t(content.y) + content.height));
    // The rows show in the client area, inside the list's frame.
    m_scrollbar->setVisibleAmount(std::max(0, getClientArea().height));
    track->setValue(old, true);
    placeContent(track->getValue());
    if (m_group.getButtonCount() > 0 && m_group.getButton(0))
        track->setUnitIncrement(m_group.getButton(0)->getRect().height);
}

void ListBox::afterLayout()
{
    keepScrollbarInside();
    // The frame around the client area stays whole: the rows are clipped inside it.
    const imagecompo::Rect client = getClientArea();
    const imagecompo::Rect& r = getRect();
    auto margin = [](int64_t m) { return saturate(std::max<int64_t>(m, 0)); };
    setChildClipMargins(margin(int64_t(client.x) - r.x), margin(int64_t(client.y) - r.y),
        margin(int64_t(r.x) + r.width - client.x - client.width),
        margin(int64_t(r.y) + r.height - client.y - client.height));
    updateScroll();
}

void ListBox::placeContent(int32_t value)
{
    m_content->setPosition(m_content->getX(), saturate(int64_t(getClientArea().y) - value));
}

// Items wider than a list of fixed width make the content panel wider than the list, and the layout
// then puts the scroll bar beyond the list's edge, out of sight. The bar goes back against the inner
// edge it crossed and the content panel gives up the width the bar takes; the panel clips its items.
void ListBox::keepScrollbarInside()
{
    const imagecompo::Rect client = getClientArea();
    const imagecompo::Rect bar = m_scrollbar->getRect();
    const imagecompo::Rect content = m_content->getRect();
    const int64_t left = client.x;
    const int64_t right = left + client.width;
    const int64_t barLeft = int64_t(m_scrollbar->getX()) + bar.x;
    const int64_t barRight = barLeft + bar.width;
    if (barLeft >= left && barRight <= right)
        return;
    const int64_t contentLeft = int64_t(m_content->getX()) + content.x;
    const int64_t contentRight = contentLeft + content.width;
    int64_t newBarLeft = 0;
    int64_t newContentLeft = contentLeft;
    int64_t newContentRight = contentRight;
    if (barLeft >= contentLeft) {
        // The bar follows the content: it goes against the right edge.
        newBarLeft = std::max(left, right - bar.width);
        newContentRight = std::min(contentRight, newBarLeft);
    } else {
        // The bar comes first: it goes against the left edge.
        newBarLeft = left;
        newContentLeft = std::max(contentLeft, std::min(right, left + bar.width));
        newContentRight = std::min(contentRight, right);
    }
    m_scrollbar->setPosition(saturate(newBarLeft - bar.x), m_scrollbar->getY());
    const int32_t width = saturate(std::max<int64_t>(0, newContentRight - newContentLeft));
    if (width != content.width || newContentLeft != contentLeft) {
        m_content->packToSize(m_content->getLastAvailable(), width, content.height);
        m_content->setPosition(saturate(newContentLeft - content.x), m_content->getY());
    }
}

void ListBox::setSelectedIndex(int32_t index)
{
    RadioButton* item = m_group.getButton(index);
    if (!item)
        return;
    item->setSelected(true);
    m_currentRow = item;
    updateItems();
    ensureItemVisible(index, false);
}

void ListBox::ensureItemVisible(int32_t index, bool alignTop)
{
    RadioButton* item = m_group.getButton(index);
    if (!item)
        return;
    ScrollTrack* track = m_scrollbar->getTrack();
    // Items of extreme sizes reach past the 32-bit range: the edges are taken in 64 bits.
    const int64_t top = int64_t(item->getY()) + item->getRect().y;
    const int64_t bottom = top + item->getRect().height;
    if (alignTop || top < track->getValue())
        track->setValue(saturate(top), true);
    else if (bottom > int64_t(track->getValue()) + track->getExtent())
        track->setValue(saturate(bottom - track->getExtent()), true);
}

std::u16string ListBox::getItemText(int32_t index) const
{
    RadioButton* item = m_group.getButton(index);
    return item ? item->getText() : std::u16string();
}

void ListBox::stateChanged(const core::ChangeEvent& event)
{
    if (event.source == static_cast<UIComponent*>(m_scrollbar.get()) && event.what == SliderBase::ValueChanged)
        placeContent(event.value);
    // A row selected (by a click, Enter or the owner) becomes the current row; the group's index is
    // taken as it stands now, since rows may have come and gone since the event was posted.
    if (event.source == static_cast<UIComponent*>(this) && event.what == SelectionEventId)
        if (RadioButton* selected = m_group.getButton(m_group.getSelectedIndex()))
            m_currentRow = selected;
}

int32_t ListBox::indexOf(const RadioButton* row) const
{
    for (int32_t i = 0; row && i < m_group.getButtonCount(); ++i) {
        if (m_group.getButton(i) == row)
            return i;
    }
    return -1;
}

bool ListBox::isRowTarget(int32_t index) const
{
    RadioButton* row = m_group.getButton(index);
    return row && row->isFocusTarget();
}

int32_t ListBox::getFocusedRow()
{
    if (getFocusedChild() != m_content.get())
        return -1;
    return indexOf(dynamic_cast<RadioButton*>(m_content->getFocusedChild()));
}

UIComponent* ListBox::getFocusEntry()
{
    if (int32_t current = indexOf(m_currentRow.get()); current >= 0 && isRowTarget(current))
        return m_group.getButton(current);
    if (isRowTarget(getSelectedIndex()))
        return m_group.getButton(getSelectedIndex());
    for (int32_t i = 0; i < getItemCount(); ++i) {
        if (isRowTarget(i))
            return m_group.getButton(i);
    }
    return nullptr;
}

void ListBox::focusRow(int32_t index)
{
    if (!isRowTarget(index))
        return;
    RadioButton* row = m_group.getButton(index);
    // One row looks current: the one the keys reach takes the highlight from the pointer's.
    for (int32_t i = 0; i < getItemCount(); ++i) {
        RadioButton* other = m_group.getButton(i);
        if (other && other != row)
            other->getModel().setRollover(false);
    }
    m_currentRow = row;
    // A row that had the focus already is scrolled into view all the same.
    if (row->requestFocus() != 1)
        row->scrollIntoView();
}

// Rows stand in index order from the top. A page down goes to the last row wholly in view, or, from
// there, to the last row wholly in the view that would begin at the focused row; a page up likewise
// to the first row. Either moves at least one row.
int32_t ListBox::rowForMove(int32_t move, int32_t from) const
{
    const int32_t count = getItemCount();
    auto targetFrom = [&](int32_t i, int32_t step) {
        for (; i >= 0 && i < count; i += step) {
            if (isRowTarget(i))
                return i;
        }
        return -1;
    };
    auto top = [&](int32_t i) {
        RadioButton* row = m_group.getButton(i);
        return int64_t(row->getY()) + row->getRect().y;
    };
    auto bottom = [&](int32_t i) { return top(i) + m_group.getButton(i)->getRect().height; };
    const ScrollTrack* track = m_scrollbar->getTrack();
    const int64_t value = track->getValue();
    const int64_t extent = track->getExtent();
    auto lastWithin = [&](int64_t limit) {
        int32_t found = from;
        for (int32_t i = from + 1; i < count; ++i) {
            if (isRowTarget(i) && bottom(i) <= limit)
                found = i;
        }
        return found;
    };
    auto firstWithin = [&](int64_t limit) {
        int32_t found = from;
        for (int32_t i = from - 1; i >= 0; --i) {
            if (isRowTarget(i) && top(i) >= limit)
                found = i;
        }
        return found;
    };
    int32_t to = -1;
    switch (move) {
    case MoveUp:
        to = targetFrom(from - 1, -1);
        break;
    case MoveDown:
        to = targetFrom(from + 1, 1);
        break;
    case MoveHome:
        to = targetFrom(0, 1);
        break;
    case MoveEnd:
        to = targetFrom(count - 1, -1);
        break;
    case MovePageDown:
        to = lastWithin(value + extent);
        if (to == from)
            to = lastWithin(top(from) + extent);
        if (to == from)
            to = targetFrom(from + 1, 1);
        break;
    case MovePageUp:
        to = firstWithin(value);
        if (to == from)
            to = firstWithin(bottom(from) - extent);
        if (to == from)
            to = targetFrom(from - 1, -1);
        break;
    default:
        break;
    }
    return to >= 0 ? to : from;
}

bool ListBox::moveByKey(const imagecompo::KeyEvent& event)
{
    const RowMove move = rowMoveOf(event);
    if (move == NoMove)
        return false;
    const int32_t from = getFocusedRow();
    if (from >= 0)
        focusRow(rowForMove(move, from));
    else if (UIComponent* entry = getFocusEntry())
        focusRow(indexOf(dynamic_cast<RadioButton*>(entry)));
    return true;
}

void ListBox::scrollToShow(imagecompo::Component* child, imagecompo::Rect& rect)
{
    if (child != m_content.get() || rect.isEmpty())
        return;
    ScrollTrack* track = m_scrollbar->getTrack();
    // In the content's coordinates, where the scroll value counts.
    const int64_t top = int64_t(rect.y) - m_content->getY();
    const int64_t delta = scrollDeltaToShow(top, rect.height, track->getValue(), track->getExtent());
    if (delta == 0)
        return;
    const int64_t wanted = track->getValue() + delta;
    const int32_t before = m_content->getY();
    track->setValue(saturate(wanted), true);
    placeContent(track->getValue());
    rect = imagecompo::offsetRect(rect, 0, saturate(int64_t(m_content->getY()) - before));
}

bool ListBox::RowKeyListener::previewKey(const imagecompo::KeyEvent& event)
{
    return event.kind == imagecompo::KeyEvent::Pressed && rowMoveOf(event) != NoMove;
}

void ListBox::RowKeyListener::keyPressed(const imagecompo::KeyEvent& event)
{
    if (event.target == &m_list)
        m_list.moveByKey(event);
}

void ListBox::wheelMoved(imagecompo::RoutedEventArgs& args)
{
    ScrollTrack* track = m_scrollbar->getTrack();
    int32_t steps = wheelScrollStep(track->getUnitIncrement(), args.event.wheelDelta);
    bool inverted = track->getView() && track->getView()->isInverted();
    track->animateTo(saturate(int64_t(track->getValue()) + (inverted ? steps : -int64_t(steps))));
    args.handled = true;
}

void ListBox::previewLeftPressed(imagecompo::RoutedEventArgs&)
{
    m_pressedInside = true;
}

// The focus comes with the release: a row that gained it at the press would lose the press (the
// focus disarms a button), and so the click. The row's own release, routed before the focus moves,
// still selects it. The target is compared, never followed: it may have left the list since.
void ListBox::previewLeftReleased(imagecompo::RoutedEventArgs& args)
{
    if (!std::exchange(m_pressedInside, false))
        return;
    const imagecompo::Component* target = args.event.source;
    for (int32_t i = 0; i < getItemCount(); ++i) {
        RadioButton* row = m_group.getButton(i);
        if (row && (row == target || row->hasChild(target))) {
            if (isRowTarget(i))
                focusRow(i);
            return;
        }
    }
    // Elsewhere in the list: the view stays as the scroll bar or the wheel left it.
    if (getFocusedRow() >= 0)
        return;
    if (UIComponent* entry = getFocusEntry())
        entry->InputableComponent::requestFocus();
}

}
