/*
 * Listener interfaces for input. Each derives from core::MessageListener so that posted messages
 * can name it as their listener. Every handler has an empty default, so a subclass overrides only
 * the events it wants. Routed handlers take the shared args by reference, which lets one mark the
 * event handled for the listeners after it.
 */
#pragma once

#include "core/MessageListener.h"
#include "ui/InputEvents.h"

namespace ruvo::imagecompo {

// Receives the plain mouse events of a component, one handler per event type, as posted messages.
class MouseListener : public core::MessageListener {
public:
    virtual void mouseEntered(const MouseEvent&) { }
    // Receives MouseEvent::Left, the pointer leaving the component.
    virtual void mouseExited(const MouseEvent&) { }
    virtual void leftClicked(const MouseEvent&) { }
    virtual void leftPressed(const MouseEvent&) { }
    virtual void leftReleased(const MouseEvent&) { }
    virtual void rightClicked(const MouseEvent&) { }
    virtual void rightPressed(const MouseEvent&) { }
    virtual void rightReleased(const MouseEvent&) { }
    virtual void middleClicked(const MouseEvent&) { }
    virtual void middlePressed(const MouseEvent&) { }
    virtual void middleReleased(const MouseEvent&) { }
    virtual void mouseMoved(const MouseEvent&) { }
    virtual void unusedMouseEvent(const MouseEvent&) { }
    virtual void wheelMoved(const MouseEvent&) { }
};

// Receives key events (posted); previewKey and handleKey are asked synchronously while the key's
// target is searched.
class KeyListener : public core::MessageListener {
public:
    virtual void keyPressed(const KeyEvent&) { }
    virtual void keyReleased(const KeyEvent&) { }
    virtual void keyTyped(const KeyEvent&) { }
    // Returning true claims the key before the focused child is asked; the default declines.
    virtual bool previewKey(const KeyEvent&) { return false; }
    // Returning true claims the key after the focused child and its descendants have declined it.
    virtual bool handleKey(const KeyEvent&) { return false; }
};

// Receives the posted focus messages; a kind other than Gained arrives as focusLost.
class FocusListener : public core::MessageListener {
public:
    virtual void focusGained(const FocusEvent&) { }
    virtual void focusLost(const FocusEvent&) { }
};

// Receives routed mouse events. Setting args.handled stops the rest of the routing.
class RoutedMouseEventListener : public core::MessageListener {
public:
    // Enter and exit reach only the target's own EnterList and LeaveList, with no preview and no
    // bubbling through ancestors.
    virtual void mouseEntered(RoutedEventArgs&) { }
    virtual void mouseExited(RoutedEventArgs&) { }
    virtual void leftPressed(RoutedEventArgs&) { }
    // The preview handlers run from the root down before any bubbling handler. A preview that sets
    // handled therefore keeps the event from the target's own bubbling listeners and from the
    // ancestors' bubbling listeners.
    virtual void previewLeftPressed(RoutedEventArgs&) { }
    virtual void leftReleased(RoutedEventArgs&) { }
    virtual void previewLeftReleased(RoutedEventArgs&) { }
    virtual void rightPressed(RoutedEventArgs&) { }
    virtual void previewRightPressed(RoutedEventArgs&) { }
    virtual void rightReleased(RoutedEventArgs&) { }
    virtual void previewRightReleased(RoutedEventArgs&) { }
    virtual void middlePressed(RoutedEventArgs&) { }
    virtual void previewMiddlePressed(RoutedEventArgs&) { }
    virtual void middleReleased(RoutedEventArgs&) { }
    virtual void previewMiddleReleased(RoutedEventArgs&) { }
    // Move and wheel carry button None; only wheel keeps the wheel delta, and presses alone keep
    // the click count.
    virtual void mouseMoved(RoutedEventArgs&) { }
    virtual void previewMouseMoved(RoutedEventArgs&) { }
    virtual void wheelMoved(RoutedEventArgs&) { }
    virtual void previewWheelMoved(RoutedEventArgs&) { }
};

}
