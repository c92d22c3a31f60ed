/*
 * Carries out input for the component tree. Hit testing walks the children from last to first to
 * find the pointer target. Focus is a chain of focusedChild links from the root that requestFocus
 * and setFocusedChild move, posting Gained and Lost messages as they go. Key targets are found by
 * asking previewKey and handleKey along that chain. Mouse events go first to the target's plain
 * listeners, then in routed form as preview messages from the root to the target and bubbling
 * messages from the target back up, all sharing one args record. Apart from previewKey and
 * handleKey, every handler is reached through messages posted to core::MessagePump.
 */
#include "ui/InputableComponent.h"

#include "core/MessagePump.h"
#include "ui/InputEventMessages.h"

#include <algorithm>
#include <memory>

namespace ruvo::imagecompo {

namespace {

// Null and already-present listeners are ignored, so each listener appears at most once and hears
// each event once.
template<typename T>
void addListener(std::vector<T*>& list, T* listener)
{
    if (listener && std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

// Erases the first match only, which is enough because addListener keeps entries unique. A null or
// absent listener leaves the list unchanged.
template<typename T>
void removeListener(std::vector<T*>& list, T* listener)
{
    auto it = std::find(list.begin(), list.end(), listener);
    if (listener && it != list.end())
        list.erase(it);
}

// Null when there is no parent or the parent takes no input, which ends the upward climbs below.
InputableComponent* inputParent(Component* c)
{
    return c->getParent() ? c->getParent()->asInputable() : nullptr;
}

// How each MouseEvent type is routed.
struct RouteInfo {
    int kind;
    int button;
    InputableComponent::RoutedList preview;
    RoutedSlot previewSlot;
    InputableComponent::RoutedList bubbling;
    RoutedSlot bubblingSlot;
};

// Fills info and returns true for press, release, move and wheel. Click types and anything else
// return false, so clicks reach only the plain mouse listeners.
bool routeFor(int type, RouteInfo& info)
{
    using C = InputableComponent;
    using L = RoutedMouseEventListener;
    using E = RoutedMouseEvent;
    switch (type) {
    case MouseEvent::LeftPress:
        info = { E::LeftPress, E::ButtonLeft, C::LeftPressPreviewList, &L::previewLeftPressed, C::LeftPressList, &L::leftPressed };
        return true;
    case MouseEvent::LeftRelease:
        info = { E::LeftRelease, E::ButtonLeft, C::LeftReleasePreviewList, &L::previewLeftReleased, C::LeftReleaseList,
            &L::leftReleased };
        return true;
    case MouseEvent::RightPress:
        info = { E::RightPress, E::ButtonRight, C::RightPressPreviewList, &L::previewRightPressed, C::RightPressList,
            &L::rightPressed };
        return true;
    case MouseEvent::RightRelease:
        info = { E::RightRelease, E::ButtonRight, C::RightReleasePreviewList, &L::previewRightReleased,
            C::RightReleaseList, &L::rightReleased };
        return true;
    case MouseEvent::MiddlePress:
        info = { E::MiddlePress, E::ButtonMiddle, C::MiddlePressPreviewList, &L::previewMiddlePressed,
            C::MiddlePressList, &L::middlePressed };
        return true;
    case MouseEvent::MiddleRelease:
        info = { E::MiddleRelease, E::ButtonMiddle, C::MiddleReleasePreviewList, &L::previewMiddleReleased,
            C::MiddleReleaseList, &L::middleReleased };
        return true;
    case MouseEvent::Move:
        info = { E::Move, E::None, C::MovePreviewList, &L::previewMouseMoved, C::MoveList, &L::mouseMoved };
        return true;
    case MouseEvent::Wheel:
        info = { E::Wheel, E::None, C::WheelPreviewList, &L::previewWheelMoved, C::WheelList, &L::wheelMoved };
        return true;
    default:
        return false;
    }
}

}

void InputableComponent::onChildRemoving(Component* child)
{
    if (child && child == m_focusedChild)
        m_focusedChild = nullptr;
}

bool InputableComponent::hitTest(int32_t, int32_t) { return true; }

// Climbs the input parents until one overrides this; with no input parent the capture fails and
// the answer is false.
bool InputableComponent::captureMouse(InputableComponent* component, bool exclusive)
{
    InputableComponent* parent = inputParent(this);
    return parent && parent->captureMouse(component, exclusive);
}

void InputableComponent::releaseMouse(InputableComponent* component)
{
    if (InputableComponent* parent = inputParent(this))
        parent->releaseMouse(component);
}

// Clears the link when the focused child is no longer among the children, so callers never get
// back a component outside this one.
void InputableComponent::dropStaleFocusedChild()
{
    if (m_focusedChild && !hasChild(m_focusedChild))
        m_focusedChild = nullptr;
}

InputableComponent* InputableComponent::getFocusedChild()
{
    dropStaleFocusedChild();
    return m_focusedChild;
}

// Focus holds only if every component up to the parentless root is visible and focusable, and each
// is its parent's focused child. For example, a focused button inside a hidden panel reports
// false.
bool InputableComponent::hasFocus()
{
    if (!isVisible() || !m_focusable)
        return false;
    if (!getParent())
        return true;
    InputableComponent* parent = inputParent(this);
    return parent && parent->getFocusedChild() == this && parent->hasFocus();
}

// A component with a parent asks its input parent to take it as focused child; an answer of 1
// means the focus moved here, so Gained is posted to this component's listeners. A root, or a
// hidden or unfocusable component, can only report whether it already has focus (2) or not (0).
int InputableComponent::requestFocus()
{
    if (isVisible() && m_focusable && getParent()) {
        InputableComponent* parent = inputParent(this);
        if (!parent)
            return 0;
        // setFocusedChild calls the parent's own requestFocus, so the links are set all the way to
        // the root before the answer comes back down.
        int r = parent->setFocusedChild(this);
        if (r == 1) {
            postFocusEvent(this, FocusEvent::Gained);
            return 1;
        }
        return r == 2 ? 2 : 0;
    }
    return hasFocus() ? 2 : 0;
}

// Sets the link first, then asks for focus on this component. If this component has only now
// gained focus (1), no earlier chain held focus, so no Lost is needed. If it already had focus
// (2), Lost goes down the old chain. Example: focus moves from button A to button B in an already
// focused panel. The panel's requestFocus answers 2, A differs from B, Lost goes to A and A's
// focused descendants, and B then posts its own Gained.
int InputableComponent::setFocusedChild(InputableComponent* child)
{
    dropStaleFocusedChild();
    InputableComponent* old = m_focusedChild;
    m_focusedChild = child;
    int r = requestFocus();
    if (r == 0)
        return 0;
    if (r == 1)
        return 1;
    if (child == old)
        return 2;
    if (old)
        postFocusChain(old, FocusEvent::Lost);
    return 1;
}

// Each component in the chain posts to its own listeners with itself as the component.
// getFocusedChild drops stale links on the way down.
void InputableComponent::postFocusChain(InputableComponent* start, int kind)
{
    for (InputableComponent* c = start; c; c = c->getFocusedChild())
        c->postFocusEvent(c, kind);
}

void InputableComponent::refocusParent()
{
    if (InputableComponent* parent = inputParent(this))
        parent->chooseFocusedChild(this);
}

// A focused child that is not the leaving one is kept. Otherwise the child is replaced, and focus
// messages are posted only when this component holds the focus: Lost down the old chain, then
// Gained down the new one.
void InputableComponent::chooseFocusedChild(InputableComponent* leavingChild)
{
    dropStaleFocusedChild();
    if (m_focusedChild && m_focusedChild != leavingChild)
        return;
    InputableComponent* candidate = nullptr;
    const auto& children = getChildren();
    // Scanning from the back picks the last qualifying child. For example, with children A, B and
    // C, where C is leaving and B is hidden, A is chosen; with none left, the link becomes null.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        InputableComponent* c = (*it)->asInputable();
        if (c && c != leavingChild && c->m_focusable && c->isVisible()) {
            candidate = c;
            break;
        }
    }
    if (hasFocus()) {
        if (m_focusedChild)
            postFocusChain(m_focusedChild, FocusEvent::Lost);
        m_focusedChild = candidate;
        if (candidate)
            postFocusChain(candidate, FocusEvent::Gained);
    } else {
        m_focusedChild = candidate;
    }
}

void InputableComponent::presetFocusedChild(InputableComponent* child)
{
    // Null clears the link; a component that is not a child is ignored.
    if (!child || hasChild(child))
        m_focusedChild = child;
}

bool InputableComponent::previewKey(const KeyEvent& event)
{
    // Iterates over a copy, so listeners added or removed by a handler do not disturb the loop;
    // the first listener answering true ends it.
    std::vector<KeyListener*> listeners = m_keyListeners;
    for (KeyListener* l : listeners) {
        if (l->previewKey(event))
            return true;
    }
    return false;
}

bool InputableComponent::handleKey(const KeyEvent& event)
{
    std::vector<KeyListener*> listeners = m_keyListeners;
    for (KeyListener* l : listeners) {
        if (l->handleKey(event))
            return true;
    }
    return false;
}

// Maps the point into the parent's coordinates and through the parent's content mapping, then
// recurses. It stops without effect at a parent that takes no input or at an invalid mapping.
void InputableComponent::setImePosition(int32_t x, int32_t y)
{
    Component* parent = getParent();
    InputableComponent* inputable = parent ? parent->asInputable() : nullptr;
    if (!inputable)
        return;
    Point p = toParent({ x, y });
    PointMapping m = parent->mapToParentContent(p);
    if (m.valid)
        inputable->setImePosition(m.x, m.y);
}

// Returns the deepest component hit. A component is rejected outright when it is
// mouse-transparent, hidden, or ignores any class in mask. A point outside the rectangle can still
// hit an unclipped child that extends beyond it, so the search continues while unclipped children
// exist.
InputableComponent* InputableComponent::findInputTargetAt(int32_t x, int32_t y, int32_t& outX, int32_t& outY,
    uint32_t mask)
{
    if (m_mouseTransparent || !isVisible() || (mask & m_ignoredMouseMask) != 0)
        return nullptr;
    bool inside = rectContainsPoint(getRect(), x, y);
    const auto& children = getChildren();
    if (!inside && (isClipChildren() || children.empty()))
        return nullptr;
    // Clipped children are hit only where they show.
    const bool childrenHit = !isClipChildren() || rectContainsPoint(getChildClipRect(), x, y);
    if ((areChildrenVisible() || childrenTakeInputWhenHidden()) && m_inputEnabled && childrenHit) {
        // Children are tried from last to first, so the child later in the list wins a point that
        // two children share.
        for (size_t i = children.size(); i-- > 0;) {
            InputableComponent* child = children[i]->asInputable();
            if (!child)
                continue;
            // Each child is given the point in its own coordinates; a child whose mapping is
            // invalid is skipped.
            PointMapping m = child->convertPointViaParent({ x, y });
            if (!m.valid)
                continue;
            if (InputableComponent* found = child->findInputTargetAt(m.x, m.y, outX, outY, mask))
                return found;
        }
    }
    // If no child took the point, this component is the target only when the point lies in its
    // rectangle and hitTest agrees. outX and outY are written only on a hit.
    if (!inside || !hitTest(x, y))
        return nullptr;
    outX = x;
    outY = y;
    return this;
}

// Searches depth-first along the focus chain. Each level may claim the key in previewKey before
// its focused child is asked, or in handleKey after the child declines. Example: root preview
// false, child preview false, child handle false, root handle true gives the root. A hidden or
// unfocusable component yields null.
InputableComponent* InputableComponent::findKeyTarget(InputableComponent* component, const KeyEvent& event)
{
    if (!component || !component->isVisible() || !component->m_focusable)
        return nullptr;
    if (component->previewKey(event))
        return component;
    if (InputableComponent* focused = component->getFocusedChild()) {
        if (InputableComponent* found = findKeyTarget(focused, event))
            return found;
    }
    return component->handleKey(event) ? component : nullptr;
}

void InputableComponent::addMouseListener(MouseListener* l) { addListener(m_mouseListeners, l); }
void InputableComponent::removeMouseListener(MouseListener* l) { removeListener(m_mouseListeners, l); }
void InputableComponent::addKeyListener(KeyListener* l) { addListener(m_keyListeners, l); }
void InputableComponent::removeKeyListener(KeyListener* l) { removeListener(m_keyListeners, l); }
void InputableComponent::addFocusListener(FocusListener* l) { addListener(m_focusListeners, l); }
void InputableComponent::removeFocusListener(FocusListener* l) { removeListener(m_focusListeners, l); }

void InputableComponent::addRoutedListener(RoutedList list, RoutedMouseEventListener* l)
{
    // List values outside the enumeration are ignored.
    if (list >= 0 && list < RoutedListCount)
        addListener(m_routedLists[list], l);
}

void InputableComponent::removeRoutedListener(RoutedList list, RoutedMouseEventListener* l)
{
    if (list >= 0 && list < RoutedListCount)
        removeListener(m_routedLists[list], l);
}

void InputableComponent::insertRoutedListenerFirst(RoutedList list, RoutedMouseEventListener* l)
{
    if (list < 0 || list >= RoutedListCount || !l)
        return;
    auto& listeners = m_routedLists[list];
    // A listener that is already present keeps its place rather than moving to the front.
    if (std::find(listeners.begin(), listeners.end(), l) == listeners.end())
        listeners.insert(listeners.begin(), l);
}

void InputableComponent::postMouseEvent(const MouseEvent& event)
{
    // Each message stores its own copy of the event and a plain pointer to the listener, so the
    // listener has to outlive its queued messages.
    for (MouseListener* l : m_mouseListeners)
        core::MessagePump::postMessage(new MouseEventMessage(l, event));
}

void InputableComponent::postKeyEvent(const KeyEvent& event)
{
    for (KeyListener* l : m_keyListeners)
        core::MessagePump::postMessage(new KeyEventMessage(l, event));
}

void InputableComponent::postFocusEvent(InputableComponent* component, int kind)
{
    for (FocusListener* l : m_focusListeners)
        core::MessagePump::postMessage(new FocusEventMessage(l, component, kind));
}

// The path is collected upward and holds only input components. Previews are posted from the root
// end of the path down, then bubbling messages from the target up. For root R, panel P and button
// B the order is R, P, B previews, then B, P, R bubbling. Because every message shares args,
// setting handled suppresses all later deliveries, previews and bubbling alike.
void InputableComponent::routeMouseEvent(InputableComponent* target, const RoutedMouseEvent& event,
    RoutedList previewList, RoutedSlot previewSlot, RoutedList bubblingList, RoutedSlot bubblingSlot)
{
    if (!target)
        return;
    auto args = std::make_shared<RoutedEventArgs>();
    args->event = event;
    std::vector<InputableComponent*> path; // the target and its input-capable ancestors, upwards
    for (Component* c = target; c; c = c->getParent()) {
        if (InputableComponent* ic = c->asInputable())
            path.push_back(ic);
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        for (RoutedMouseEventListener* l : (*it)->m_routedLists[previewList])
            core::MessagePump::postMessage(new RoutedEventMessage(l, previewSlot, args, *it));
    }
    for (InputableComponent* c : path) {
        for (RoutedMouseEventListener* l : c->m_routedLists[bubblingList])
            core::MessagePump::postMessage(new RoutedEventMessage(l, bubblingSlot, args, c));
    }
}

void InputableComponent::dispatchMouseEvent(const MouseEvent& event, int modifiers)
{
    InputableComponent* target = event.target;
    // A target with input disabled gets nothing, not even its plain listener messages.
    if (!target || !target->m_inputEnabled)
        return;
    target->postMouseEvent(event);

    RoutedMouseEvent routed;
    routed.source = target;
    routed.buttons = event.buttons;
    routed.x = event.x;
    routed.y = event.y;
    routed.modifiers = modifiers;
    if (event.type == MouseEvent::Entered || event.type == MouseEvent::Left) {
        // Entered and left reach the target's own list only.
        bool entered = event.type == MouseEvent::Entered;
        routed.kind = entered ? RoutedMouseEvent::Entered : RoutedMouseEvent::Left;
        auto args = std::make_shared<RoutedEventArgs>();
        args->event = routed;
        RoutedSlot slot = entered ? &RoutedMouseEventListener::mouseEntered : &RoutedMouseEventListener::mouseExited;
        for (RoutedMouseEventListener* l : target->m_routedLists[entered ? EnterList : LeaveList])
            core::MessagePump::postMessage(new RoutedEventMessage(l, slot, args, target));
        return;
    }
    RouteInfo info;
    if (!routeFor(event.type, info))
        return;
    routed.kind = info.kind;
    routed.button = info.button;
    bool press = info.kind == RoutedMouseEvent::LeftPress || info.kind == RoutedMouseEvent::RightPress
        || info.kind == RoutedMouseEvent::MiddlePress;
    bool release = info.kind == RoutedMouseEvent::LeftRelease || info.kind == RoutedMouseEvent::RightRelease
        || info.kind == RoutedMouseEvent::MiddleRelease;
    // Presses keep the event's count (e.g. 2 for a double press), releases always carry 1, and
    // move and wheel carry 0. Only wheel keeps the delta.
    routed.clickCount = press ? event.clickCount : (release ? 1 : 0);
    routed.wheelDelta = info.kind == RoutedMouseEvent::Wheel ? event.wheelDelta : 0;
    routeMouseEvent(target, routed, info.preview, info.previewSlot, info.bubbling, info.bubblingSlot);
}

}
