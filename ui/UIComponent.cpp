/*
 * Turns style rules into layout properties and uses them to size, pack and place widgets, and
 * keeps each widget's tool tip and focus mark. Sizing starts in computeSize: fixed lengths resolve
 * against the available size, and open dimensions come from the widget's own preferred size or its
 * layout's. packToSize stores the available size, and getClientArea later resolves paddings
 * against that stored size. Keyboard focus moves by direction through searchDirection, or in order
 * through cycleFocus; both honour one-stop widgets and frames. The constructor adds the widget to
 * its parent before reading its style, so rules are collected with the parent in place.
 */
#include "ui/UIComponent.h"

#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "core/MessagePump.h"
#include "core/TextEncoding.h"
#include "image/Image.h"
#include "raster3d/Canvas.h"
#include "ui/FocusMarkShape.h"
#include "ui/KeyCommandMap.h"
#include "ui/Layout.h"
#include "ui/LayoutMath.h"
#include "ui/Shape.h"
#include "ui/StyleRuleStore.h"
#include "ui/ToolTip.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace ruvo::qiv {

using imagecompo::Component;
using imagecompo::Rect;

namespace {

// The space pack offers a widget that has no parent.
constexpr int32_t DefaultAvailableWidth = 640;
constexpr int32_t DefaultAvailableHeight = 480;

// Number properties carry a plain value (z-index, springs, opacity) rather than a length, so
// resolveLayoutProperty gives them 0.
bool isNumber(const LayoutProperty& p) { return p.kind == LayoutProperty::Number; }

// Indexed in Insets order (left, top, right, bottom), which resolveInsets and getSprings rely on.
const char* const s_marginNames[4] = { "margin-left", "margin-top", "margin-right", "margin-bottom" };
const char* const s_paddingNames[4] = { "padding-left", "padding-top", "padding-right", "padding-bottom" };
const char* const s_springNames[4] = { "spring-left", "spring-top", "spring-right", "spring-bottom" };

// Left and right refer to the width, top and bottom to the height.
Insets resolveInsets(const LayoutProperty (&sides)[4], const Size& available)
{
    return { resolveLayoutProperty(sides[0], available.width), resolveLayoutProperty(sides[1], available.height),
        resolveLayoutProperty(sides[2], available.width), resolveLayoutProperty(sides[3], available.height) };
}

}

// Pixels are returned as they are; Percent multiplies in unsigned arithmetic, so the product wraps
// instead of overflowing, then divides as signed, truncating toward zero: 50% of 333 gives 16650 /
// 100 = 166. Every other kind resolves to 0.
int32_t resolveLayoutProperty(const LayoutProperty& property, int32_t length)
{
    if (property.kind == LayoutProperty::Pixels)
        return property.value;
    if (property.kind == LayoutProperty::Percent) {
        uint32_t product = static_cast<uint32_t>(property.value) * static_cast<uint32_t>(length);
        return static_cast<int32_t>(product) / 100;
    }
    return 0;
}

// Only these two kinds count as a set length; callers treat Auto, Number and Position as unset.
bool isLayoutLength(const LayoutProperty& property)
{
    return property.kind == LayoutProperty::Pixels || property.kind == LayoutProperty::Percent;
}

// Null for any component that is not a UIComponent, and for a null component.
UIComponent* asUIComponent(Component* component) { return dynamic_cast<UIComponent*>(component); }

// The search starts at the parent, so the component itself is never returned even when it is a
// Frame; null without a component or without a Frame above it.
UIComponent* enclosingFrame(Component* component)
{
    for (Component* c = component ? component->getParent() : nullptr; c; c = c->getParent()) {
        if (UIComponent* widget = asUIComponent(c); widget && widget->getTypeName() == "Frame")
            return widget;
    }
    return nullptr;
}

UIComponent::UIComponent(Component* parent, std::string id, std::string styleClass, std::string typeName)
    : m_id(std::move(id))
    , m_styleClass(std::move(styleClass))
    , m_typeName(std::move(typeName))
{
    if (parent)
        parent->addChild(this);
    readStyle();
}

// Clearing the tip detaches it and removes it from the tree; releasing images balances the acquire
// made when the focus shape was set.
UIComponent::~UIComponent()
{
    setToolTip({});
    if (m_focusShape)
        m_focusShape->releaseImages();
}

// A parent that is not a UIComponent gives null, which ends the chain of style parents there.
const Styleable* UIComponent::styleParent() const { return dynamic_cast<const UIComponent*>(getParent()); }

// Most properties keep their current value when no rule sets them, but margins, paddings and
// springs are reset on each call to 0 px, Auto (resolving to 0) and 0, and the layout and focus
// shape are replaced by whatever the rules give.
void UIComponent::readStyle()
{
    StyleRuleList rules = StyleRuleStore::instance().collectMatchingRules(this);
    m_layout = getStyleObjectProperty<Layout>(rules, "layout");
    m_width = getStyleLayoutProperty(rules, "width", m_width);
    m_minWidth = getStyleLayoutProperty(rules, "min-width", m_minWidth);
    m_maxWidth = getStyleLayoutProperty(rules, "max-width", m_maxWidth);
    m_height = getStyleLayoutProperty(rules, "height", m_height);
    m_minHeight = getStyleLayoutProperty(rules, "min-height", m_minHeight);
    m_maxHeight = getStyleLayoutProperty(rules, "max-height", m_maxHeight);
    m_zIndex = getStyleLayoutProperty(rules, "z-index", m_zIndex);
    m_position = getStyleLayoutProperty(rules, "position", m_position);
    m_left = getStyleLayoutProperty(rules, "left", m_left);
    m_top = getStyleLayoutProperty(rules, "top", m_top);
    for (int i = 0; i < 4; ++i)
        m_margins[i] = getStyleLayoutProperty(rules, s_marginNames[i], { LayoutProperty::Pixels, 0 });
    for (int i = 0; i < 4; ++i)
        m_paddings[i] = getStyleLayoutProperty(rules, s_paddingNames[i], { LayoutProperty::Auto, 0 });
    for (int i = 0; i < 4; ++i)
        m_springs[i] = getStyleLayoutProperty(rules, s_springNames[i], { LayoutProperty::Number, 0 });
    m_opacity = getStyleLayoutProperty(rules, "opacity", m_opacity);
    std::string toolTipText = getStyleStringProperty(rules, "tooltip-text", {});
    m_focusShape = getStyleObjectProperty<Shape>(rules, "focus-shape");
    m_focusMarkOn = getStyleStringProperty(rules, "focus-mark-on", {});
    if (m_focusShape)
        m_focusShape->acquireImages();

    // A larger z-index stands in front: the zOrder is its negation.
    int32_t zOrder = isNumber(m_zIndex) ? static_cast<int32_t>(0u - static_cast<uint32_t>(m_zIndex.value)) : 0;
    if (zOrder != getZOrder())
        setZOrder(zOrder);
    // A tip has no tip of its own: a sheet giving tool tips one would otherwise nest them forever.
    if (!toolTipText.empty() && m_typeName != "ToolTip")
        setToolTipText(util::decodeString(toolTipText, util::CodePageShiftJis));
}

// Sizing.

Size UIComponent::computeSize(const Size& available)
{
    // A fixed dimension is passed to getPreferredSizeWithin as its resolved length: width 50% with
    // height unset and 400x300 available asks for a preferred size within 200x300 and keeps only
    // its height.
    bool fixedWidth = isLayoutLength(m_width);
    bool fixedHeight = isLayoutLength(m_height);
    int32_t w = resolveLayoutProperty(m_width, available.width);
    int32_t h = resolveLayoutProperty(m_height, available.height);
    if (!fixedWidth || !fixedHeight) {
        Size constraint { fixedWidth ? w : available.width, fixedHeight ? h : available.height };
        Size preferred = getPreferredSizeWithin(constraint);
        if (!fixedWidth)
            w = preferred.width;
        if (!fixedHeight)
            h = preferred.height;
    }
    return { clampWidth(w, available), clampHeight(h, available) };
}

// The maximum wins over the minimum.
int32_t UIComponent::clampWidth(int32_t width, const Size& available) const
{
    // Minimum first, then maximum: a minimum of 100 and a maximum of 80 turn 50 into 100 and then
    // 80.
    if (isLayoutLength(m_minWidth))
        width = std::max(width, resolveLayoutProperty(m_minWidth, available.width));
    if (isLayoutLength(m_maxWidth))
        width = std::min(width, resolveLayoutProperty(m_maxWidth, available.width));
    return width;
}

int32_t UIComponent::clampHeight(int32_t height, const Size& available) const
{
    if (isLayoutLength(m_minHeight))
        height = std::max(height, resolveLayoutProperty(m_minHeight, available.height));
    if (isLayoutLength(m_maxHeight))
        height = std::min(height, resolveLayoutProperty(m_maxHeight, available.height));
    return height;
}

// A childless widget reports only its own preferred size; otherwise each dimension is the larger
// of its own and its layout's.
Size UIComponent::getPreferredSizeWithin(const Size& constraint)
{
    Size own = getPreferredSize();
    if (getChildren().empty())
        return own;
    Size layout = getLayoutPreferredSize(constraint);
    return { std::max(own.width, layout.width), std::max(own.height, layout.height) };
}

// Without a layout the current size is reported. The insets are taken off in 64 bits and floored
// at 0 before the layout is asked, then added back with saturation.
Size UIComponent::getLayoutPreferredSize(const Size& constraint)
{
    if (!m_layout)
        return { getRect().width, getRect().height };
    Insets insets = getClientInsets(constraint);
    Size inner { std::max(0, saturateLength(int64_t { constraint.width } - insets.left - insets.right)),
        std::max(0, saturateLength(int64_t { constraint.height } - insets.top - insets.bottom)) };
    Size size = m_layout->getPreferredSize(*this, inner);
    return { saturateLength(int64_t { size.width } + insets.left + insets.right),
        saturateLength(int64_t { size.height } + insets.top + insets.bottom) };
}

// A background inset at or above Shape::Unbounded adds nothing; padding resolves against the given
// size, Auto padding to 0.
Insets UIComponent::getClientInsets(const Size& available)
{
    Insets background = getBackgroundInsets();
    auto bounded = [](int32_t v) { return v >= Shape::Unbounded ? 0 : v; };
    Insets padding = resolveInsets(m_paddings, available);
    return { addLengths(bounded(background.left), padding.left), addLengths(bounded(background.top), padding.top),
        addLengths(bounded(background.right), padding.right), addLengths(bounded(background.bottom), padding.bottom) };
}

// True only when all four background insets lie below Shape::Unbounded.
bool UIComponent::hasBoundedBackgroundInsets()
{
    Insets b = getBackgroundInsets();
    return b.left < Shape::Unbounded && b.top < Shape::Unbounded && b.right < Shape::Unbounded
        && b.bottom < Shape::Unbounded;
}

// left and top resolve whatever their kind, so a widget without them is placed at 0,0.
Rect UIComponent::computeBounds(const Size& available)
{
    Size size = computeSize(available);
    return { resolveLayoutProperty(m_left, available.width), resolveLayoutProperty(m_top, available.height), size.width,
        size.height };
}

// An absolutely positioned widget takes no margins.
Insets UIComponent::getMargins(const Size& available)
{
    if (isAbsolutelyPositioned())
        return {};
    return resolveInsets(m_margins, available);
}

// A spring that is not a Number counts as 0.
Insets UIComponent::getSprings() const
{
    auto spring = [](const LayoutProperty& p) { return isNumber(p) ? p.value : 0; };
    return { spring(m_springs[0]), spring(m_springs[1]), spring(m_springs[2]), spring(m_springs[3]) };
}

// Only Position with value 1 is absolute; other Position values still make placeAt apply left and
// top.
bool UIComponent::isAbsolutelyPositioned() const
{
    return m_position.kind == LayoutProperty::Position && m_position.value == 1;
}

// The paddings resolve against the size given to the last packToSize, not the current rect.
Rect UIComponent::getClientArea()
{
    Insets insets = getClientInsets(m_lastAvailable);
    const Rect& r = getRect();
    return { addLengths(r.x, insets.left), addLengths(r.y, insets.top),
        saturateLength(int64_t { r.width } - insets.left - insets.right),
        saturateLength(int64_t { r.height } - insets.top - insets.bottom) };
}

// Opacity that is not a Number means fully opaque.
int32_t UIComponent::getOpacity() const { return isNumber(m_opacity) ? m_opacity.value : 255; }

// Setting the same value skips the repaint.
void UIComponent::setOpacity(int32_t opacity)
{
    if (isNumber(m_opacity) && m_opacity.value == opacity)
        return;
    m_opacity = { LayoutProperty::Number, opacity };
    invalidateAll();
}

// Packing and placing.

void UIComponent::pack()
{
    // The parent's size is offered as the available space, and a widget without a parent gets
    // 640x480.
    Component* parent = getParent();
    if (parent)
        packWithin({ parent->getRect().width, parent->getRect().height });
    else
        packWithin({ DefaultAvailableWidth, DefaultAvailableHeight });
}

void UIComponent::packWithin(const Size& available)
{
    Size size = computeSize(available);
    packToSize(available, clampWidth(size.width, available), clampHeight(size.height, available));
}

// The size is set before layoutChildren runs, since the layout arranges the children within it;
// afterLayout comes last.
void UIComponent::packToSize(const Size& available, int32_t width, int32_t height)
{
    m_lastAvailable = available;
    setSize(width, height);
    if (m_layout)
        m_layout->layoutChildren(*this);
    afterLayout();
}

// Passes the offset between the two centres to placeAt: a parent at x 0 of width 200 and a widget
// at x 20 of width 50 give 0 + 100 - 20 - 25 = 55.
void UIComponent::centerInParent()
{
    Component* parent = getParent();
    if (!parent)
        return;
    const Rect& p = parent->getRect();
    const Rect& r = getRect();
    placeAt(saturateLength(int64_t { p.x } + p.width / 2 - r.x - r.width / 2),
        saturateLength(int64_t { p.y } + p.height / 2 - r.y - r.height / 2));
}

// A positioned widget starts from its resolved left and top; an absolute one keeps them and
// ignores x and y, while others add x and y. Without a parent nothing moves.
void UIComponent::placeAt(int32_t x, int32_t y)
{
    Component* parent = getParent();
    if (!parent)
        return;
    bool positioned = m_position.kind == LayoutProperty::Position;
    int32_t ex = positioned && isLayoutLength(m_left) ? resolveLayoutProperty(m_left, parent->getRect().width) : 0;
    int32_t ey = positioned && isLayoutLength(m_top) ? resolveLayoutProperty(m_top, parent->getRect().height) : 0;
    if (!isAbsolutelyPositioned()) {
        ex = addLengths(ex, x);
        ey = addLengths(ey, y);
    }
    setPosition(ex, ey);
}

// Tool tips.

void UIComponent::setToolTipText(const std::u16string& text)
{
    // The tip hangs under the root, with this widget's id and class suffixed "_ToolTipText" so
    // sheets can style it, and replaces any earlier tip.
    auto tip = imagecompo::makeComponent<ToolTip>(getRoot(), m_id + "_ToolTipText", m_styleClass + "_ToolTipText");
    tip->setText(text);
    setToolTip(std::move(tip));
}

// The old tip is unlinked from its target and taken out of the tree before the new one is stored;
// an empty pointer only clears.
void UIComponent::setToolTip(imagecompo::ComponentPtr<ToolTip> tip)
{
    if (m_toolTip) {
        m_toolTip->setTarget(nullptr);
        // The tip lives at the root of the tree; it leaves with this widget's hold on it.
        if (Component* parent = m_toolTip->getParent())
            parent->removeChild(m_toolTip.get());
    }
    m_toolTip = std::move(tip);
    if (m_toolTip)
        m_toolTip->setTarget(this);
}

// Keyboard focus.

FocusDirection UIComponent::keyToDirection(const imagecompo::KeyEvent& event)
{
    // Commands are tried in this order and the first match wins.
    static const struct {
        const char16_t* command;
        FocusDirection direction;
    } s_keys[] = {
        { u"Basic.DirLeft", FocusDirection::Left },
        { u"Basic.DirUp", FocusDirection::Up },
        { u"Basic.DirRight", FocusDirection::Right },
        { u"Basic.DirDown", FocusDirection::Down },
        { u"Basic.Home", FocusDirection::Home },
        { u"Basic.End", FocusDirection::End },
        { u"Basic.FocusNext", FocusDirection::Next },
        { u"Basic.FocusPrev", FocusDirection::Previous },
    };
    for (const auto& key : s_keys) {
        if (matchesKeyCommand(key.command, event))
            return key.direction;
    }
    return FocusDirection::None;
}

bool UIComponent::isNavigationKey(const imagecompo::KeyEvent& event)
{
    return keyToDirection(event) != FocusDirection::None;
}

void UIComponent::navigateByKey(const imagecompo::KeyEvent& event) { moveFocus(keyToDirection(event)); }

// Only the widget holding the focus moves it; finding no target leaves the focus where it is.
void UIComponent::moveFocus(FocusDirection direction)
{
    if (!hasFocus())
        return;
    if (UIComponent* target = findFocusTarget(direction))
        target->requestFocus();
}

namespace {

// The widget that moves between widgets start from: the outermost one-stop widget around c within
// c's frame, else c itself.
Component* focusStopOf(Component* c)
{
    // Each one-stop ancestor replaces the previous stop, so the outermost below the frame wins;
    // ancestors that are not widgets are passed over.
    Component* stop = c;
    for (Component* a = c->getParent(); a; a = a->getParent()) {
        UIComponent* widget = asUIComponent(a);
        if (!widget)
            continue;
        if (widget->getTypeName() == "Frame")
            break;
        if (widget->isOneFocusStop())
            stop = widget;
    }
    return stop;
}

// Where the focus enters a child on its way through its parent: the child when it is a target, the
// entry of a one-stop child, else the first (last) target inside it.
UIComponent* enterChild(UIComponent* child, bool forward)
{
    if (child->isFocusable())
        return child;
    if (child->isOneFocusStop())
        return child->getFocusEntry();
    return forward ? child->findFirstFocusable() : child->findLastFocusable();
}

// Passes rect (the own coordinates of from) up through the ancestors of from, each of which may
// scroll it into view.
void revealUpwards(Component* from, Rect rect)
{
    // Before each ancestor sees the rect it is shifted by the child's position into that
    // ancestor's coordinates; scrollToShow takes it by reference and may change it before the next
    // ancestor.
    for (Component* c = from; Component* parent = c->getParent(); c = parent) {
        rect = imagecompo::offsetRect(rect, c->getX(), c->getY());
        if (UIComponent* widget = asUIComponent(parent))
            widget->scrollToShow(c, rect);
    }
}

}

// Arrow keys search from the focus stop, so leaving a one-stop group starts from the group's rect;
// Home and End search the parent's children and give null under a parent that is not a
// UIComponent.
UIComponent* UIComponent::findFocusTarget(FocusDirection direction)
{
    UIComponent* parent = asUIComponent(getParent());
    UIComponent* from = asUIComponent(focusStopOf(this));
    switch (direction) {
    case FocusDirection::Left:
        return from->findInDirection(-1, 0);
    case FocusDirection::Up:
        return from->findInDirection(0, -1);
    case FocusDirection::Right:
        return from->findInDirection(1, 0);
    case FocusDirection::Down:
        return from->findInDirection(0, 1);
    case FocusDirection::Home:
        return parent ? parent->findFirstFocusable() : nullptr;
    case FocusDirection::End:
        return parent ? parent->findLastFocusable() : nullptr;
    case FocusDirection::Next:
        return findNextFocus(this);
    case FocusDirection::Previous:
        return findPreviousFocus(this);
    default:
        return nullptr;
    }
}

// Only a granted request (result 1) on a real focus target scrolls.
int UIComponent::requestFocus()
{
    const int result = InputableComponent::requestFocus();
    if (result == 1 && isFocusTarget())
        scrollIntoView();
    return result;
}

// The mark's room on its holder is revealed first and then the widget's own rect, so each ancestor
// sees the widget last.
void UIComponent::scrollIntoView()
{
    UIComponent* holder = getFocusMarkHolder();
    revealUpwards(holder, holder->getFocusMarkRect());
    if (holder != this)
        revealUpwards(this, getRect());
}

// The base widget ignores the request.
void UIComponent::scrollToShow(Component*, Rect&) { }

// Requires both the widget's own isFocusable and the base class's, and visibility.
bool UIComponent::isFocusTarget() const
{
    return isFocusable() && InputableComponent::isFocusable() && isVisible();
}

// With focus-mark-on "List", a focused item inside a List has the List show the mark: the chain
// ends at the item, whose holder is the List.
bool UIComponent::showsFocusMark()
{
    if (!hasFocus())
        return false;
    // The end of the focus chain through this widget is the focus target that holds the focus.
    imagecompo::InputableComponent* end = this;
    for (imagecompo::InputableComponent* next = end->getFocusedChild(); next && next->isVisible() && next->isFocusable();
         next = end->getFocusedChild())
        end = next;
    UIComponent* target = asUIComponent(end);
    return target && target->isFocusTarget() && target->getFocusMarkHolder() == this;
}

// The nearest ancestor whose type name equals focus-mark-on; the widget itself when the property
// is empty or no ancestor matches.
UIComponent* UIComponent::getFocusMarkHolder()
{
    if (m_focusMarkOn.empty())
        return this;
    for (Component* c = getParent(); c; c = c->getParent()) {
        UIComponent* widget = asUIComponent(c);
        if (widget && widget->getTypeName() == m_focusMarkOn)
            return widget;
    }
    return this;
}

// The holder keeps m_holdsFocusMarks from then on, which widens its paint area to the mark's room.
void UIComponent::repaintFocusMarkHolder()
{
    UIComponent* holder = getFocusMarkHolder();
    if (holder == this)
        return;
    holder->m_holdsFocusMarks = true;
    holder->invalidateRect();
}

// One built-in shape is shared by every widget without a focus-shape of its own.
const std::shared_ptr<Shape>& UIComponent::getFocusShape() const
{
    static const std::shared_ptr<Shape> s_builtIn
        = std::make_shared<FocusMarkShape>(FocusMarkShape::DefaultColors, FocusMarkShape::DefaultRingWidth);
    return m_focusShape ? m_focusShape : s_builtIn;
}

// Repainting before and after the swap clears the old mark's room and paints the new one; the new
// shape's images are acquired before the old ones are released.
void UIComponent::setFocusShape(std::shared_ptr<Shape> shape)
{
    if (shape == m_focusShape)
        return;
    invalidateRect();
    if (shape)
        shape->acquireImages();
    if (m_focusShape)
        m_focusShape->releaseImages();
    m_focusShape = std::move(shape);
    invalidateRect();
}

// A rect at 10,10 of 50x20 with insets of 2 on every side gives 8,8 of 54x24.
Rect UIComponent::getFocusMarkRect() const
{
    // Negative insets would put the mark inside the widget; an unbounded one stands for no room.
    auto room = [](int32_t inset) { return inset >= Shape::Unbounded ? 0 : std::max(inset, 0); };
    const Insets insets = getFocusShape()->getContentInsets();
    const Rect& r = getRect();
    return { subtractLengths(r.x, room(insets.left)), subtractLengths(r.y, room(insets.top)),
        saturateLength(int64_t { r.width } + room(insets.left) + room(insets.right)),
        saturateLength(int64_t { r.height } + room(insets.top) + room(insets.bottom)) };
}

// The room counts while the widget could take the focus or show the mark of a widget inside it, so
// that gaining it repaints the room, and while a mark painted earlier may still be on the screen, so
// that losing the focus (or the ability to take it) repaints it away.
Rect UIComponent::getPaintArea() const
{
    if (!m_focusMarkPainted && !isFocusable() && !m_holdsFocusMarks)
        return getRect();
    return getFocusMarkRect();
}

// The mark is drawn clipped to the part of its room inside the current clip, and the previous clip
// is restored afterwards.
void UIComponent::paint(screen2d::Canvas& canvas, Component** startMarker)
{
    Component::paint(canvas, startMarker);
    // Drawn only once the traversal has reached its start: a start component in front covers it.
    if (*startMarker || !canvas.getImage() || !isVisible())
        return;
    image::Image& image = *canvas.getImage();
    const Rect mark = getFocusMarkRect();
    const Rect saved = image.clipRect();
    const Rect onImage = imagecompo::offsetRect(mark, image.originX(), image.originY());
    const Rect area = imagecompo::intersection(saved, onImage);
    // A paint that misses the room neither draws nor clears a mark (and skips the focus chain).
    if (area.isEmpty())
        return;
    if (!showsFocusMark()) {
        // A mark painted before is gone once a paint has covered all of its room.
        if (m_focusMarkPainted && area == onImage)
            m_focusMarkPainted = false;
        return;
    }
    // Set before drawing, so later paints keep treating the room as marked until one covers it
    // all.
    m_focusMarkPainted = true;
    image.setClipRect(area);
    // Always opaque: a faded widget still shows where the focus is.
    getFocusShape()->draw(image, mark, 255);
    image.setClipRect(saved);
}

// Walks a copy of the child list, skipping non-widgets and unfocusable or hidden children, and
// returns the first target found through enterChild.
UIComponent* UIComponent::findFirstFocusable()
{
    if (!InputableComponent::isFocusable() || !isVisible())
        return nullptr;
    for (Component* c : std::vector<Component*>(getChildren())) {
        UIComponent* child = asUIComponent(c);
        if (!child || !child->InputableComponent::isFocusable() || !child->isVisible())
            continue;
        if (UIComponent* found = enterChild(child, true))
            return found;
    }
    return nullptr;
}

// The same walk as findFirstFocusable, from the last child backwards.
UIComponent* UIComponent::findLastFocusable()
{
    if (!InputableComponent::isFocusable() || !isVisible())
        return nullptr;
    std::vector<Component*> children = getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        UIComponent* child = asUIComponent(*it);
        if (!child || !child->InputableComponent::isFocusable() || !child->isVisible())
            continue;
        if (UIComponent* found = enterChild(child, false))
            return found;
    }
    return nullptr;
}

namespace {

// The sibling after (or before) c in its parent's child list; null at the end.
Component* siblingOf(Component* c, bool after)
{
    // Expects c to have a parent; null when c is not in the parent's list.
    const auto& children = c->getParent()->getChildren();
    auto it = std::find(children.begin(), children.end(), c);
    if (it == children.end())
        return nullptr;
    if (after)
        return it + 1 == children.end() ? nullptr : *(it + 1);
    return it == children.begin() ? nullptr : *(it - 1);
}

// The focus cycle: siblings in one direction, climbing to the parent at the end of a list, wrapping
// inside the enclosing frame or at the root. A one-stop widget is entered at its entry, and a cycle
// that starts inside one starts at it.
UIComponent* cycleFocus(Component* start, bool forward)
{
    // Climbs until a Frame or a component without a widget parent is reached, then wraps to its
    // first (last) target. A one-stop sibling gives its entry, another sibling the first target
    // inside it or itself when it is a target; otherwise the walk goes on to the sibling, or
    // climbs to the parent at the end of the list.
    auto first = [forward](UIComponent* w) { return forward ? w->findFirstFocusable() : w->findLastFocusable(); };
    Component* q = focusStopOf(start);
    while (q) {
        UIComponent* r = asUIComponent(q);
        UIComponent* p = asUIComponent(q->getParent());
        if (!p)
            return r ? first(r) : nullptr;
        if (r && r->getTypeName() == "Frame")
            return first(r);
        Component* s = siblingOf(q, forward);
        if (UIComponent* sibling = asUIComponent(s)) {
            if (sibling->isOneFocusStop()) {
                if (sibling->InputableComponent::isFocusable() && sibling->isVisible())
                    if (UIComponent* entry = sibling->getFocusEntry())
                        return entry;
            } else if (UIComponent* found = first(sibling)) {
                return found;
            }
            if (sibling->isFocusTarget())
                return sibling;
        }
        q = s ? s : q->getParent();
    }
    return nullptr;
}

}

UIComponent* UIComponent::findNextFocus(Component* start) { return cycleFocus(start, true); }
UIComponent* UIComponent::findPreviousFocus(Component* start) { return cycleFocus(start, false); }

// Starts from the visible rect (the full rect when nothing is visible) in the parent's coordinates
// and asks each ancestor in turn, lifting the rect into the next one's coordinates; the nearest
// ancestor with a candidate wins.
UIComponent* UIComponent::findInDirection(double dx, double dy)
{
    double length = std::sqrt(dx * dx + dy * dy);
    if (length > 0) {
        dx /= length;
        dy /= length;
    }
    Rect r = getVisibleRect();
    if (r.isEmpty())
        r = getRect();
    r = imagecompo::offsetRect(r, getX(), getY());
    for (UIComponent* container = asUIComponent(getParent()); container;
         container = asUIComponent(container->getParent())) {
        SearchResult found = searchDirection(container, r, dx, dy);
        if (found.widget)
            return found.widget;
        r = imagecompo::offsetRect(r, container->getX(), container->getY());
    }
    return nullptr;
}

// The score of a candidate is its distance along the direction times 100 plus the straight distance
// between the centres; a focusable child wins over its own descendants, which compete at almost the
// child's score. Equal scores keep the earlier candidate.
UIComponent::SearchResult UIComponent::searchDirection(UIComponent* container, const Rect& r, double dx, double dy)
{
    SearchResult best { nullptr, DBL_MAX };
    // A hidden or unfocusable container, or one without children, yields no candidate.
    if (!container->InputableComponent::isFocusable() || !container->isVisible() || container->getChildren().empty())
        return best;
    for (Component* c : std::vector<Component*>(container->getChildren())) {
        UIComponent* child = asUIComponent(c);
        if (!child || !child->InputableComponent::isFocusable())
            continue;
        Rect v = imagecompo::offsetRect(child->getVisibleRect(), child->getX(), child->getY());
        if (v.isEmpty())
            continue;
        bool onSide;
        // The side test uses the dominant axis and needs the candidate wholly beyond the edge:
        // moving right from a rect spanning x 0 to 100, a child starting at x 100 qualifies.
        if (std::fabs(dx) > std::fabs(dy))
            onSide = dx < 0 ? int64_t { v.x } + v.width <= r.x : v.x >= int64_t { r.x } + r.width;
        else
            onSide = dy < 0 ? int64_t { v.y } + v.height <= r.y : v.y >= int64_t { r.y } + r.height;
        if (!onSide)
            continue;
        // In 64 bits: widgets may stand anywhere a sheet puts them.
        double cx = static_cast<double>(int64_t { v.width / 2 } - r.width / 2 - r.x + v.x);
        double cy = static_cast<double>(int64_t { v.height / 2 } - r.height / 2 - r.y + v.y);
        double dist = std::sqrt(cx * cx + cy * cy);
        double proj = cx * dx + cy * dy;
        if (proj <= 0 || dist < 1)
            continue;
        // Moving right with a centre offset of 30,40 gives proj 30, dist 50 and score 3050.
        double score = proj * 100 + dist;
        if (score >= best.score)
            continue;
        // A one-stop child that is not itself a target competes through its entry at the child's
        // score, and its inside is not searched.
        if (child->isOneFocusStop() && !child->isFocusTarget()) {
            // Entered at its entry, wherever that lies within it.
            if (UIComponent* entry = child->getFocusEntry())
                best = { entry, score };
            continue;
        }
        // Descendants search with r shifted into the child's coordinates, and their scores shrink
        // to a ten-thousandth added to the child's, so any of them beats another child with a
        // higher score.
        SearchResult inner = searchDirection(child, imagecompo::offsetRect(r, -child->getX(), -child->getY()), dx, dy);
        if (inner.widget && inner.score * 0.0001 + score < best.score)
            best = { inner.widget, inner.score * 0.0001 + score };
        // The inner score is always positive, so the child itself beats its own descendants.
        if (child->isFocusTarget() && score < best.score)
            best = { child, score };
    }
    return best;
}

// Key commands and event posting.

bool matchesKeyCommand(const std::u16string& name, const imagecompo::KeyEvent& event)
{
    // Matched against whichever key command map is current.
    return KeyCommandMap::getCurrent().matches(name, event);
}

void postChangeEvent(const std::vector<core::ChangeListener*>& listeners, const core::ChangeEvent& event)
{
    // Null listeners are skipped; each listener gets its own message through the message pump
    // rather than being called here.
    for (core::ChangeListener* listener : listeners) {
        if (listener)
            core::MessagePump::postMessage(new core::ChangeEventMessage(listener, event));
    }
}

void postActionEvent(const std::vector<core::ActionListener*>& listeners, const core::ActionEvent& event)
{
    for (core::ActionListener* listener : listeners) {
        if (listener)
            core::MessagePump::postMessage(new core::ActionEventMessage(listener, event));
    }
}

}
