#include "ui/ListBox.h"

#include "ui/Panel.h"
#include "ui/RadioButton.h"
#include "ui/ScrollablePanel.h"
#include "ui/Scrollbar.h"
#include "ui/SliderBase.h"
#include "ui/SliderViewBase.h"
#include "ui/TextLabel.h"

#include <algorithm>

namespace ruvo::qiv {

namespace {

constexpr int32_t SelectionEventId = 1;
constexpr int32_t HotEventId = 2;

int32_t saturate(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}

ListBox::ListBox(imagecompo::Component* parent, std::string id, std::string styleClass)
    : UIComponentWithBG(parent, std::move(id), std::move(styleClass), "ListBox")
{
    setFocusable(true);
    setVisible(true);
    addRoutedListener(WheelList, this);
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
    m_scrollbar->getTrack()->removeChangeListener(this);
    removeRoutedListener(WheelList, this);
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
    m_content->setPosition(m_content->getX(), -track->getValue());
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
    m_scrollbar->setVisibleAmount(getRect().height);
    track->setValue(old, true);
    m_content->setPosition(m_content->getX(), -track->getValue());
    if (m_group.getButtonCount() > 0 && m_group.getButton(0))
        track->setUnitIncrement(m_group.getButton(0)->getRect().height);
}

void ListBox::afterLayout()
{
    keepScrollbarInside();
    updateScroll();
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
        m_content->setPosition(m_content->getX(), -event.value);
}

void ListBox::wheelMoved(imagecompo::RoutedEventArgs& args)
{
    ScrollTrack* track = m_scrollbar->getTrack();
    int32_t steps = wheelScrollStep(track->getUnitIncrement(), args.event.wheelDelta);
    bool inverted = track->getView() && track->getView()->isInverted();
    track->animateTo(saturate(int64_t(track->getValue()) + (inverted ? steps : -int64_t(steps))));
    args.handled = true;
}

}
