#pragma once

#include "ui/Component.h"
#include "ui/InputEvents.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ruvo::imagecompo {

// A component that takes part in input: it can be hit by the pointer, hold the keyboard focus
// within its parent, capture the mouse, and it keeps the listener lists through which mouse, key,
// focus and routed mouse events reach the engine. Every delivery is a posted message.
class InputableComponent : public Component {
public:
    // Event classes of hit testing (ignoredMouseMask bits and the mask of findInputTargetAt).
    enum MouseClass : uint32_t {
        MouseClassMove = 1, // also enter and leave
        MouseClassWheel = 2,
        MouseClassLeft = 4,
        MouseClassRight = 8,
        MouseClassMiddle = 16,
    };

    // The routed listener lists.
    enum RoutedList {
        EnterList = 0,
        LeaveList,
        LeftPressPreviewList,
        LeftPressList,
        LeftReleasePreviewList,
        LeftReleaseList,
        RightPressPreviewList,
        RightPressList,
        RightReleasePreviewList,
        RightReleaseList,
        MiddlePressPreviewList,
        MiddlePressList,
        MiddleReleasePreviewList,
        MiddleReleaseList,
        MovePreviewList,
        MoveList,
        WheelPreviewList,
        WheelList,
        RoutedListCount,
    };

    InputableComponent() = default;

    InputableComponent* asInputable() override { return this; }
    // Clears focusedChild when it is the child that leaves.
    void onChildRemoving(Component* child) override;

    // Fine hit test in own coordinates after the rectangle test.
    virtual bool hitTest(int32_t x, int32_t y);
    // Passed to the parent; only the screen input root implements them.
    virtual bool captureMouse(InputableComponent* component, bool exclusive);
    virtual void releaseMouse(InputableComponent* component);
    bool captureMouse(bool exclusive) { return captureMouse(this, exclusive); }
    void releaseMouse() { releaseMouse(this); }

    // Focus. requestFocus and setFocusedChild answer 0 failed, 1 the focus moved here, 2 it was
    // here already.
    virtual bool hasFocus();
    virtual int requestFocus();
    virtual int setFocusedChild(InputableComponent* child);
    // Asks the parent to give the focus to another child.
    virtual void refocusParent();
    void chooseFocusedChild(InputableComponent* leavingChild);
    InputableComponent* getFocusedChild();
    // Names the child that takes the focus here once the focus comes this way, for a widget that
    // builds its parts: it asks for no focus and sends no focus events (a child of this one only).
    void presetFocusedChild(InputableComponent* child);

    // Asked before and after the focused child while a key's target is searched.
    virtual bool previewKey(const KeyEvent& event);
    virtual bool handleKey(const KeyEvent& event);
    // Places the input method's composition window; climbs to the screen input root.
    virtual void setImePosition(int32_t x, int32_t y);

    // Hit testing: the component hit at (x, y) (own coordinates) for the event class in mask, and
    // the point in its coordinates.
    InputableComponent* findInputTargetAt(int32_t x, int32_t y, int32_t& outX, int32_t& outY, uint32_t mask);

    // The component that receives the key, searched from root along the focus chain.
    static InputableComponent* findKeyTarget(InputableComponent* component, const KeyEvent& event);
    // Posts the focus event of that kind to start and down its focused children.
    static void postFocusChain(InputableComponent* start, int kind);

    // Listener lists (not owning; adding ignores null and duplicates).
    void addMouseListener(MouseListener* listener);
    void removeMouseListener(MouseListener* listener);
    void addKeyListener(KeyListener* listener);
    void removeKeyListener(KeyListener* listener);
    void addFocusListener(FocusListener* listener);
    void removeFocusListener(FocusListener* listener);
    void addRoutedListener(RoutedList list, RoutedMouseEventListener* listener);
    void removeRoutedListener(RoutedList list, RoutedMouseEventListener* listener);
    // As addRoutedListener, but at the front of the list, so it hears the events before the others.
    void insertRoutedListenerFirst(RoutedList list, RoutedMouseEventListener* listener);

    // One message per listener, in list order.
    void postMouseEvent(const MouseEvent& event);
    void postKeyEvent(const KeyEvent& event);
    void postFocusEvent(InputableComponent* component, int kind);

    // Routes a routed event: previews from the root down to the target, then bubbling from the
    // target up to the root, all sharing one args record.
    static void routeMouseEvent(InputableComponent* target, const RoutedMouseEvent& event, RoutedList previewList,
        RoutedSlot previewSlot, RoutedList bubblingList, RoutedSlot bubblingSlot);
    // Delivers a screen mouse event: the target's mouse listeners, then the routed form of its type.
    // Nothing when the target does not take input.
    static void dispatchMouseEvent(const MouseEvent& event, int modifiers);

    void setInputEnabled(bool enabled) { m_inputEnabled = enabled; }
    bool isInputEnabled() const { return m_inputEnabled; }
    void setMouseTransparent(bool transparent) { m_mouseTransparent = transparent; }
    bool isMouseTransparent() const { return m_mouseTransparent; }
    void setIgnoredMouseMask(uint32_t mask) { m_ignoredMouseMask = mask; }
    uint32_t getIgnoredMouseMask() const { return m_ignoredMouseMask; }
    void setFocusable(bool focusable) { m_focusable = focusable; }
    bool isFocusable() const { return m_focusable; }

private:
    void dropStaleFocusedChild();

    bool m_inputEnabled { true };
    bool m_mouseTransparent { false };
    uint32_t m_ignoredMouseMask { 0 };
    bool m_focusable { false };
    InputableComponent* m_focusedChild { nullptr };
    std::vector<MouseListener*> m_mouseListeners;
    std::vector<KeyListener*> m_keyListeners;
    std::vector<FocusListener*> m_focusListeners;
    std::array<std::vector<RoutedMouseEventListener*>, RoutedListCount> m_routedLists;
};

}
