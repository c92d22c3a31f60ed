/*
 * Root of the component tree that also listens to the screen's raw input and turns it into
 * component events. Pointer events go through findMouseTarget, which prefers the top of the
 * capture stack over hit testing. refreshHover recomputes the target under the last pointer
 * position, and updateHover sends Left and Entered events when that target changes. A press
 * remembers its target per button, so a release on the same target also yields a click. Keys are
 * routed through findKeyTarget with the current modifier bits.
 */
#include "ui/ScreenInputComponent.h"

#include "platform/VirtualKey.h"
#include "ui/Screen2D.h"
#include "ui/Screen2DInput.h"

namespace ruvo::imagecompo {

ScreenInputComponent::ScreenInputComponent(std::shared_ptr<screen2d::Screen2D> screen)
    : ScreenComponent(std::move(screen))
{
    // The listener registration is undone in the destructor through the same input pointer.
    m_input = getScreen() ? getScreen()->getInput() : nullptr;
    if (m_input)
        m_input->addListener(this);
}

ScreenInputComponent::~ScreenInputComponent()
{
    if (m_input)
        m_input->removeListener(this);
}

// The root itself counts as in the tree.
bool ScreenInputComponent::isInTree(const Component* component) const
{
    return component && isAncestorOrSelfOf(component);
}

void ScreenInputComponent::onDescendantRemoved(Component* descendant)
{
    // The hovered component may lie anywhere below the subtree that leaves; it may be freed with it.
    if (m_hoverTarget && descendant->isAncestorOrSelfOf(m_hoverTarget))
        m_hoverTarget = nullptr;
}

bool ScreenInputComponent::hasFocus()
{
    return isVisible() && isFocusable();
}

void ScreenInputComponent::setImePosition(int32_t x, int32_t y)
{
    if (m_input)
        m_input->setImePosition(x, y);
}

InputableComponent* ScreenInputComponent::findCaptureTarget(int32_t x, int32_t y, int32_t& outX, int32_t& outY,
    uint32_t mask)
{
    // Captures whose component left the tree are dropped from the top.
    while (!m_captureStack.empty()) {
        InputableComponent* c = m_captureStack.back().component;
        if (c && isInTree(c))
            break;
        m_captureStack.pop_back();
    }
    // After the loop, a non-empty stack has a top component that is non-null and in the tree.
    if (m_captureStack.empty() || !m_captureStack.back().component)
        return nullptr;
    const Capture capture = m_captureStack.back();
    // A non-exclusive capture yields to a descendant of the capturing component under the pointer
    // that accepts the mask, so that descendant is reached by normal hit testing. An exclusive
    // capture keeps every pointer event.
    if (!capture.exclusive) {
        int32_t hitX = 0;
        int32_t hitY = 0;
        InputableComponent* hit = findInputTargetAt(x, y, hitX, hitY, mask);
        if (hit && hit != capture.component && capture.component->isAncestorOrSelfOf(hit))
            return nullptr;
    }
    // If the point cannot be mapped into the capturing component, findMouseTarget falls back to
    // hit testing.
    PointMapping m = mapPointToDescendant(capture.component, { x, y });
    if (!m.valid)
        return nullptr;
    outX = m.x;
    outY = m.y;
    return capture.component;
}

InputableComponent* ScreenInputComponent::findMouseTarget(int32_t x, int32_t y, int32_t& outX, int32_t& outY,
    uint32_t mask)
{
    if (InputableComponent* target = findCaptureTarget(x, y, outX, outY, mask))
        return target;
    return findInputTargetAt(x, y, outX, outY, mask);
}

bool ScreenInputComponent::captureMouse(InputableComponent* component, bool exclusive)
{
    if (!component)
        return false;
    // Captures stack, and releaseMouse removes the topmost entry for a component. A component
    // captured twice must therefore be released twice.
    m_captureStack.push_back({ component, exclusive });
    // Hover is recomputed at once, so entered and left events follow the change of capture.
    refreshHover();
    return true;
}

void ScreenInputComponent::releaseMouse(InputableComponent* component)
{
    for (size_t i = m_captureStack.size(); i-- > 0;) {
        if (m_captureStack[i].component == component) {
            m_captureStack.erase(m_captureStack.begin() + static_cast<std::ptrdiff_t>(i));
            refreshHover();
            return;
        }
    }
}

InputableComponent* ScreenInputComponent::refreshHover()
{
    int32_t x = 0;
    int32_t y = 0;
    // Once the pointer has left the screen, the target is null and hover is cleared. Coordinates
    // stay 0 when there is no target.
    InputableComponent* target = m_pointerInside ? findMouseTarget(m_lastX, m_lastY, x, y, MouseClassMove) : nullptr;
    if (!target)
        x = y = 0;
    updateHover(target, m_lastButtons, x, y);
    m_hoverX = x;
    m_hoverY = y;
    return target;
}

void ScreenInputComponent::updateHover(InputableComponent* target, int buttons, int32_t x, int32_t y)
{
    if (target == m_hoverTarget)
        return;
    // A hover target that has left the tree gets no Left event.
    if (m_hoverTarget && !isInTree(m_hoverTarget))
        m_hoverTarget = nullptr;
    // Left goes to the old target before Entered goes to the new one, and both carry the new
    // target's coordinates.
    if (m_hoverTarget)
        dispatchMouseEvent({ m_hoverTarget, MouseEvent::Left, buttons, x, y, 0, 0 });
    m_hoverTarget = isInTree(target) ? target : nullptr;
    if (m_hoverTarget)
        dispatchMouseEvent({ m_hoverTarget, MouseEvent::Entered, buttons, x, y, 0, 0 });
}

void ScreenInputComponent::dispatchMouseEvent(const MouseEvent& event)
{
    InputableComponent::dispatchMouseEvent(event, currentModifiers());
}

int ScreenInputComponent::currentModifiers()
{
    if (!m_input)
        return 0;
    int modifiers = 0;
    if (m_input->isKeyDown(core::VK_SHIFT))
        modifiers |= 1;
    if (m_input->isKeyDown(core::VK_MENU))
        modifiers |= 2;
    if (m_input->isKeyDown(core::VK_CONTROL))
        modifiers |= 4;
    return modifiers;
}

void ScreenInputComponent::redrawDirty()
{
    // Hover is only recomputed when a repaint will happen, since only then can components have
    // moved under the pointer.
    if (hasWork())
        refreshHover();
    ScreenComponent::redrawDirty();
}

void ScreenInputComponent::mouseMove(int32_t x, int32_t y, int buttons)
{
    m_lastX = x;
    m_lastY = y;
    m_lastButtons = buttons;
    m_pointerInside = true;
    // The move goes to the hover target in the coordinates refreshHover computed for it.
    InputableComponent* target = refreshHover();
    if (target)
        dispatchMouseEvent({ target, MouseEvent::Move, buttons, m_hoverX, m_hoverY, 0, 0 });
}

void ScreenInputComponent::press(int32_t x, int32_t y, int buttons, bool doubleClick, uint32_t mask, int type,
    InputableComponent*& pressed)
{
    m_lastButtons = buttons;
    int32_t tx = 0;
    int32_t ty = 0;
    InputableComponent* target = findMouseTarget(x, y, tx, ty, mask);
    if (!target)
        return;
    // The click count is 2 for a double click and 1 otherwise.
    dispatchMouseEvent({ target, type, buttons, tx, ty, doubleClick ? 2 : 1, 0 });
    // A press that finds no target leaves the remembered target unchanged.
    pressed = target;
}

void ScreenInputComponent::releaseButton(int32_t x, int32_t y, int buttons, uint32_t mask, int type, int clickType,
    InputableComponent* pressed)
{
    m_lastButtons = buttons;
    int32_t tx = 0;
    int32_t ty = 0;
    InputableComponent* target = findMouseTarget(x, y, tx, ty, mask);
    if (!target)
        return;
    dispatchMouseEvent({ target, type, buttons, tx, ty, 0, 0 });
    // Press on A, drag to B and release: B gets the release but no click, because the pressed
    // target was A.
    if (target == pressed)
        dispatchMouseEvent({ target, clickType, buttons, tx, ty, 0, 0 });
}

void ScreenInputComponent::leftDown(int32_t x, int32_t y, int buttons, bool doubleClick)
{
    press(x, y, buttons, doubleClick, MouseClassLeft, MouseEvent::LeftPress, m_pressedLeft);
}

void ScreenInputComponent::leftUp(int32_t x, int32_t y, int buttons)
{
    releaseButton(x, y, buttons, MouseClassLeft, MouseEvent::LeftRelease, MouseEvent::LeftClick, m_pressedLeft);
}

void ScreenInputComponent::rightDown(int32_t x, int32_t y, int buttons, bool doubleClick)
{
    press(x, y, buttons, doubleClick, MouseClassRight, MouseEvent::RightPress, m_pressedRight);
}

void ScreenInputComponent::rightUp(int32_t x, int32_t y, int buttons)
{
    releaseButton(x, y, buttons, MouseClassRight, MouseEvent::RightRelease, MouseEvent::RightClick, m_pressedRight);
}

void ScreenInputComponent::middleDown(int32_t x, int32_t y, int buttons, bool doubleClick)
{
    press(x, y, buttons, doubleClick, MouseClassMiddle, MouseEvent::MiddlePress, m_pressedMiddle);
}

void ScreenInputComponent::middleUp(int32_t x, int32_t y, int buttons)
{
    releaseButton(x, y, buttons, MouseClassMiddle, MouseEvent::MiddleRelease, MouseEvent::MiddleClick,
        m_pressedMiddle);
}

void ScreenInputComponent::wheel(int32_t x, int32_t y, int buttons, int delta)
{
    m_lastButtons = buttons;
    int32_t tx = 0;
    int32_t ty = 0;
    // The wheel follows mouse capture like the buttons do.
    InputableComponent* target = findMouseTarget(x, y, tx, ty, MouseClassWheel);
    if (target)
        dispatchMouseEvent({ target, MouseEvent::Wheel, buttons, tx, ty, 0, delta });
}

void ScreenInputComponent::mouseLeave()
{
    m_pointerInside = false;
    updateHover(nullptr, m_lastButtons, 0, 0);
}

void ScreenInputComponent::routeKey(bool& handled, int kind, int keyCode, bool repeat)
{
    KeyEvent event;
    event.kind = kind;
    event.keyCode = keyCode;
    event.repeat = repeat;
    event.modifiers = currentModifiers();
    // With no key target, handled stays unchanged and the key is passed further.
    InputableComponent* target = findKeyTarget(this, event);
    if (!target)
        return;
    event.target = target;
    target->postKeyEvent(event);
    handled = true;
}

void ScreenInputComponent::key(bool& handled, int keyCode, bool pressed, bool repeat)
{
    routeKey(handled, pressed ? KeyEvent::Pressed : KeyEvent::Released, keyCode, repeat);
}

void ScreenInputComponent::character(bool& handled, int codePoint, bool repeat)
{
    routeKey(handled, KeyEvent::Typed, codePoint, repeat);
}

void ScreenInputComponent::activate()
{
    // Focus events are posted under the same condition hasFocus reports.
    if (isVisible() && isFocusable())
        postFocusChain(this, FocusEvent::Gained);
}

void ScreenInputComponent::deactivate()
{
    if (isVisible() && isFocusable())
        postFocusChain(this, FocusEvent::Lost);
}

}
