#include "ui/DropDownList.h"

#include "ui/ListBox.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/RadioButton.h"
#include "ui/TextLabel.h"

#include <algorithm>

namespace ruvo::qiv {

using imagecompo::InputableComponent;

DropDownList::DropDownList(imagecompo::Component* parent, std::string id, std::string styleClass)
    : UIComponentWithBG(parent, std::move(id), std::move(styleClass), "DropDownList")
{
    setFocusable(true);
    setVisible(true);
    m_selectedText = imagecompo::makeComponent<TextLabel>(this, "", "-qiv-dropdownlist-selected-text");
    m_button = imagecompo::makeComponent<PushButton>(this, "", "-qiv-dropdownlist-button");
    m_button->setActionCommand(1, 0, 0);
    m_button->addActionListener(this);
}

DropDownList::~DropDownList()
{
    if (m_dropBox) {
        detachDropBox(*m_dropBox);
        m_dropBox->releaseMouse();
        if (imagecompo::Component* parent = m_dropBox->getParent())
            parent->removeChild(m_dropBox.get());
        m_dropBox.reset();
    }
    m_button->getModel().removeActionListener(this);
}

void DropDownList::addItem(const std::u16string& text)
{
    bool noSelection = m_selectedIndex >= m_items.size();
    m_items.push_back(text);
    if (noSelection)
        m_selectedIndex = static_cast<uint32_t>(m_items.size());
}

uint32_t DropDownList::findItem(const std::u16string& text) const
{
    auto it = std::find(m_items.begin(), m_items.end(), text);
    return static_cast<uint32_t>(it - m_items.begin());
}

std::u16string DropDownList::getItemText(uint32_t index) const
{
    return index < m_items.size() ? m_items[index] : std::u16string();
}

void DropDownList::setSelectedIndex(uint32_t index)
{
    if (index >= m_items.size())
        return;
    m_selectedText->setText(m_items[index]);
    m_selectedIndex = index;
    post(SelectionChanged, static_cast<int32_t>(index));
}

void DropDownList::addChangeListener(core::ChangeListener* listener)
{
    if (listener && std::find(m_changeListeners.begin(), m_changeListeners.end(), listener) == m_changeListeners.end())
        m_changeListeners.push_back(listener);
}

void DropDownList::removeChangeListener(core::ChangeListener* listener)
{
    m_changeListeners.erase(
        std::remove(m_changeListeners.begin(), m_changeListeners.end(), listener), m_changeListeners.end());
}

void DropDownList::post(int32_t what, int32_t value)
{
    core::ChangeEvent event;
    event.source = static_cast<UIComponent*>(this);
    event.what = what;
    event.value = value;
    postChangeEvent(m_changeListeners, event);
}

void DropDownList::openDropBox()
{
    imagecompo::Component* root = getRoot();
    if (m_dropBox)
        closeDropBox();
    m_dropBox = imagecompo::makeComponent<ListBox>(
        root, getId() + "--" + styleClass() + "--dropbox", "-qiv-dropdownlist-listbox");
    for (const std::u16string& text : m_items) {
        if (m_itemBuilder)
            m_dropBox->addItemButton(m_itemBuilder(*m_dropBox->getContent(), text));
        else
            m_dropBox->addItem(text);
    }
    // The box is at least as wide as the list it drops from, so its items line up with it.
    m_dropBox->setMinimumWidth(getRect().width);
    m_dropBox->updateItems();
    if (m_selectedIndex < m_items.size())
        m_dropBox->setSelectedIndex(static_cast<int32_t>(m_selectedIndex));

    placeDropBox(*root);

    m_dropBox->requestFocus();
    m_dropBox->captureMouse(false);
    m_dropBox->addSelectionListener(this);
    m_dropBox->addRoutedListener(InputableComponent::LeftPressList, this);
    m_dropBox->addRoutedListener(InputableComponent::RightPressList, this);
    m_dropBox->addKeyListener(&m_dropBoxKeys);
    if (m_dropBox->getItemCount() > 0)
        focusItem(m_selectedIndex < m_items.size() ? static_cast<int32_t>(m_selectedIndex) : 0);
    post(DropBoxChanged, 1);
}

// The box's top-left corner goes to the list's bottom-left corner in root coordinates, lowered by
// the room of the box's focus mark, so that the mark around the box leaves the list whole. When the
// box, mark and all, does not fit below the list within the window that holds the list (the
// nearest frame, else the root) and fits above it, it opens upward, its mark's bottom against the
// list's top; when it fits on neither side, it takes the side with more room.
void DropDownList::placeDropBox(imagecompo::Component& root)
{
    int64_t x = getRect().x;
    int64_t listTop = getRect().y;
    for (imagecompo::Component* c = this; c && c != &root; c = c->getParent()) {
        x += c->getX();
        listTop += c->getY();
    }
    const int64_t listBottom = listTop + getRect().height;
    const imagecompo::Rect mark = m_dropBox->getFocusMarkRect();
    const int64_t markHeight = mark.height;

    // The window's top and bottom edges in root coordinates.
    imagecompo::Component* window = enclosingFrame(this);
    if (!window || !root.isAncestorOrSelfOf(window))
        window = &root;
    int64_t windowTop = window->getRect().y;
    for (imagecompo::Component* c = window; c && c != &root; c = c->getParent())
        windowTop += c->getY();
    const int64_t windowBottom = windowTop + window->getRect().height;

    const int64_t spaceBelow = windowBottom - listBottom;
    const int64_t spaceAbove = listTop - windowTop;
    const bool upward = markHeight > spaceBelow && (markHeight <= spaceAbove || spaceAbove > spaceBelow);
    // The box's position that puts the top of its mark there.
    const int64_t markTop = upward ? listTop - markHeight : listBottom;
    const int64_t y = markTop - mark.y;
    m_dropBox->setPosition(static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
        static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)));
}

void DropDownList::detachDropBox(ListBox& box)
{
    box.removeSelectionListener(this);
    box.removeRoutedListener(InputableComponent::LeftPressList, this);
    box.removeRoutedListener(InputableComponent::RightPressList, this);
    box.removeKeyListener(&m_dropBoxKeys);
}

void DropDownList::closeDropBox()
{
    if (!m_dropBox)
        return;
    imagecompo::ComponentPtr<ListBox> box = std::move(m_dropBox);
    m_dropBox.reset();
    box->setVisible(false);
    box->refocusParent();
    box->releaseMouse();
    detachDropBox(*box);
    // The box leaves the tree with the last reference.
    if (imagecompo::Component* parent = box->getParent())
        parent->removeChild(box.get());
    post(DropBoxChanged, 0);
}

void DropDownList::actionPerformed(const core::ActionEvent&)
{
    openDropBox();
}

void DropDownList::stateChanged(const core::ChangeEvent& event)
{
    if (!m_dropBox || event.source != static_cast<UIComponent*>(m_dropBox.get()))
        return;
    if (event.what == 1) {
        if (static_cast<uint32_t>(event.value) != m_selectedIndex) {
            setSelectedIndex(static_cast<uint32_t>(event.value));
            closeDropBox();
        }
    } else if (event.what == 2) {
        post(HotChanged, event.value);
        // The focus follows the pointer, so that the keys go on from the item it rests on and one
        // item looks current.
        RadioButton* item = m_dropBox->getItem(event.value);
        if (item && item->getModel().isRollover() && focusedItem() != event.value)
            focusItem(event.value);
    }
}

int32_t DropDownList::focusedItem() const
{
    return m_dropBox ? m_dropBox->getFocusedRow() : -1;
}

void DropDownList::focusItem(int32_t index)
{
    if (m_dropBox)
        m_dropBox->focusRow(index);
}

void DropDownList::DropBoxKeyListener::keyPressed(const imagecompo::KeyEvent& event)
{
    m_list.dropBoxKeyPressed(event);
}

void DropDownList::dropBoxKeyPressed(const imagecompo::KeyEvent& event)
{
    // A key posted to a box that has closed since.
    if (!m_dropBox || event.target != m_dropBox.get())
        return;
    // The moves through the items are the box's own (ListBox::moveByKey).
    const int32_t current = focusedItem();
    if (matchesKeyCommand(u"Basic.Escape", event)) {
        closeDropBox();
    } else if (matchesKeyCommand(u"Basic.Enter", event)) {
        if (current >= 0 && static_cast<uint32_t>(current) != m_selectedIndex)
            setSelectedIndex(static_cast<uint32_t>(current));
        closeDropBox();
    }
}

void DropDownList::pressOnBox(imagecompo::RoutedEventArgs& args)
{
    if (m_dropBox && args.sender == m_dropBox.get() && !args.handled) {
        closeDropBox();
        args.handled = true;
    }
}

void DropDownList::leftPressed(imagecompo::RoutedEventArgs& args)
{
    pressOnBox(args);
}

void DropDownList::rightPressed(imagecompo::RoutedEventArgs& args)
{
    pressOnBox(args);
}

}
