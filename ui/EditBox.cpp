/*
 * Keeps a single line of code points, a caret and a selection in an EditText, and turns keys,
 * typed characters, mouse drags and focus changes into edits and caret moves. Every edit ends by
 * calling setCaretPosition or updateCaretRect, which asks the view for the caret's rectangle,
 * scrolls so the caret stays in the text area and tells the input method where the caret is. The
 * class is its own timer task, so the caret blinks through run() while the box holds the focus.
 * The view holds the skin's images from setView until the view is swapped or the box is destroyed.
 */
#include "ui/EditBox.h"

#include "platform/Clipboard.h"
#include "raster3d/Canvas.h"
#include "ui/EditBoxView.h"
#include "ui/StyleRuleStore.h"

#include <algorithm>

namespace ruvo::qiv {

using imagecompo::InputableComponent;
using imagecompo::KeyEvent;
using imagecompo::Rect;
using imagecompo::RoutedEventArgs;

namespace {

// These are modifier bits of KeyEvent::modifiers, and the button bit of the mouse event's buttons.
constexpr int ModShift = 1;
constexpr int ModCtrl = 4;
constexpr int LeftButtonBit = 0x0001; // MK_LBUTTON

// These are Win32 virtual-key codes, compared against KeyEvent::keyCode.
enum VirtualKey : int {
    VkBack = 0x08,
    VkEnter = 0x0D,
    VkEscape = 0x1B,
    VkEnd = 0x23,
    VkHome = 0x24,
    VkLeft = 0x25,
    VkRight = 0x27,
    VkDelete = 0x2E,
    VkC = 0x43,
    VkV = 0x56,
    VkX = 0x58,
};

// Keys that arrive again as typed characters and so are not navigation.
bool isCharacterKey(int code)
{
    // Covers the letter codes, the digit codes and the numeric-keypad codes 0x60 to 0x6F. Ctrl
    // with a letter other than C, V or X therefore does nothing, instead of being passed on for
    // navigation.
    return (code >= 0x41 && code <= 0x5A) || (code >= 0x30 && code <= 0x39) || (code >= 0x60 && code <= 0x6F);
}

}

EditBox::EditBox(imagecompo::Component* parent, std::string id, std::string styleClass)
    : UIComponent(parent, std::move(id), std::move(styleClass), "EditBox")
{
    // setView rather than a plain assignment, so the skin's images are acquired from the start.
    setView(getStyleObjectProperty<EditBoxView>(this, "view"));
    m_text.setMaxLength(EditText::DefaultMaxLength);
    addFocusListener(this);
    addKeyListener(this);
    addRoutedListener(LeftPressList, this);
    addRoutedListener(LeftReleaseList, this);
    addRoutedListener(MoveList, this);
    setFocusable(true);
    // Gives the caret its first rectangle, at position 0, before anything is painted.
    updateCaretRect();
    setVisible(true);
}

EditBox::~EditBox()
{
    if (m_view)
        m_view->releaseImages();
    m_view.reset();
    // Stops the blink timer, so run() is never called on a destroyed box.
    cancel();
    removeFocusListener(this);
    removeKeyListener(this);
    removeRoutedListener(LeftPressList, this);
    removeRoutedListener(LeftReleaseList, this);
    removeRoutedListener(MoveList, this);
}

void EditBox::setView(std::shared_ptr<EditBoxView> view)
{
    // The old view's images are released before the pointer is replaced.
    if (m_view)
        m_view->releaseImages();
    m_view = std::move(view);
    if (m_view)
        m_view->acquireImages();
}

void EditBox::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    invalidateRect();
}

bool EditBox::isFocusedState()
{
    return m_enabled && hasFocus();
}

void EditBox::setText(const std::u16string& text)
{
    // clearText leaves the caret at 0, and insertAt does not move it, so after setText the caret
    // sits before the new text.
    clearText();
    m_text.insertAt(0, text);
    invalidateRect();
}

void EditBox::clearText()
{
    setCaretPosition(0, false);
    m_text.clear();
    invalidateRect();
}

void EditBox::insertCharacter(uint32_t codePoint)
{
    deleteSelection();
    // When the code point is refused, the caret stays where it is, though any selection is already
    // gone.
    if (!m_text.insertCodePointAtCaret(codePoint))
        return;
    setCaretPosition(m_text.caret() + 1, false);
    invalidateRect();
}

void EditBox::insertText(const std::u16string& text)
{
    deleteSelection();
    if (text.empty() || m_text.isFull())
        return;
    m_text.clampCaret();
    // The caret advances by the count insertAt reports, not by the length of text.
    uint32_t n = m_text.insertAt(m_text.caret(), text);
    setCaretPosition(m_text.caret() + n, false);
    invalidateRect();
}

void EditBox::deleteSelection()
{
    if (!m_text.hasSelection())
        return;
    uint32_t start = m_text.selectionStart();
    m_text.eraseSelection();
    clearSelection();
    // The caret goes to where the erased selection began. clearSelection runs first, so that
    // setCaretPosition does not extend anything.
    setCaretPosition(start, false);
    invalidateRect();
}

void EditBox::deleteBackward()
{
    if (m_text.hasSelection()) {
        deleteSelection();
        return;
    }
    m_text.clampCaret();
    uint32_t caret = m_text.caret();
    if (caret == 0)
        return;
    // For example, with the caret at 3 this erases the range [2,3) and puts the caret at 2.
    m_text.erase(caret - 1, caret);
    setCaretPosition(caret - 1, false);
    invalidateRect();
}

void EditBox::deleteForward()
{
    if (m_text.hasSelection()) {
        deleteSelection();
        return;
    }
    m_text.clampCaret();
    uint32_t caret = m_text.caret();
    if (caret >= m_text.length())
        return;
    m_text.erase(caret, caret + 1);
    // The caret index is unchanged, so only its rectangle is recomputed; setCaretPosition would
    // return early here.
    updateCaretRect();
    invalidateRect();
}

void EditBox::setCaretPosition(uint32_t index, bool extend)
{
    // The selection is set before the caret moves, because the caret's old position becomes the
    // anchor of a new selection.
    if (extend) {
        if (!m_text.hasSelection())
            setSelection(m_text.caret(), index);
        else
            setSelection(m_text.selectionAnchor(), index);
    } else {
        clearSelection();
    }
    // Past this point, an index beyond the text or equal to the caret changes only the selection.
    // A -1 from charIndexAtEvent becomes the largest uint32 and so leaves the caret where it is.
    if (index > m_text.length() || index == m_text.caret())
        return;
    m_text.setCaret(index);
    updateCaretRect();
    restartCaretBlink();
    if (!m_view)
        return;
    Rect text = m_view->getTextRect(*this);
    if (text.isEmpty())
        return;
    // Scrolls just far enough to bring the caret back, never below 0. For example, with text.x 10,
    // caret x 4 and scroll 20, the scroll becomes 14.
    if (m_caretRect.x < text.x) {
        m_scrollX = std::max(m_scrollX + (m_caretRect.x - text.x), 0);
        updateCaretRect();
        invalidateRect();
    } else if (m_caretRect.x + m_caretRect.width > text.x + text.width) {
        // For example, with a text right edge of 110 and a caret spanning 108 to 112, the scroll
        // grows by 2. updateCaretRect is then called again, because the view's caret position
        // includes the scroll.
        m_scrollX += m_caretRect.x + m_caretRect.width - text.x - text.width;
        updateCaretRect();
        invalidateRect();
    }
}

void EditBox::moveCaretToEnd(bool extend)
{
    // The guard keeps End, pressed at the end, from clearing a selection, since setCaretPosition
    // clears it even when the caret does not move.
    if (m_text.caret() < m_text.length())
        setCaretPosition(m_text.length(), extend);
}

void EditBox::setSelection(uint32_t anchor, uint32_t end)
{
    m_text.setSelection(anchor, end);
    invalidateRect();
}

void EditBox::clearSelection()
{
    setSelection(0, 0);
}

void EditBox::updateCaretRect()
{
    m_text.clampCaret();
    if (!m_view)
        return;
    const Rect old = m_caretRect;
    m_caretRect = m_view->getCaretRect(*this);
    // Both the old and the new caret area are repainted only when the rectangle actually changed.
    if (m_caretRect != old) {
        invalidateRect(&old);
        invalidateRect(&m_caretRect);
    }
    // This keeps the input method's composition window at the caret.
    setImePosition(m_caretRect.x, m_caretRect.y);
}

void EditBox::copySelection()
{
    if (!m_text.hasSelection())
        return;
    win32util::setClipboardText(m_text.selectedText());
    // After a copy the selection is cleared, though the text stays.
    clearSelection();
}

void EditBox::cutSelection()
{
    if (!m_text.hasSelection())
        return;
    win32util::setClipboardText(m_text.selectedText());
    deleteSelection();
}

void EditBox::paste()
{
    std::u16string text;
    if (!win32util::getClipboardText(text))
        return;
    deleteSelection();
    insertText(text);
}

void EditBox::restartCaretBlink()
{
    // The first toggle comes one BlinkMs after this call and then every BlinkMs, so the caret is
    // shown at once after each move.
    TimerTask::scheduleRepeatAfter(this, BlinkMs, BlinkMs, 0);
    m_caretVisible = true;
    invalidateRect(&m_caretRect);
}

void EditBox::stopCaretBlink()
{
    if (isScheduled())
        cancel();
    m_caretVisible = false;
    invalidateRect(&m_caretRect);
}

void EditBox::run()
{
    m_caretVisible = !m_caretVisible;
    invalidateRect(&m_caretRect);
}

void EditBox::paintContent(screen2d::Canvas& canvas)
{
    if (m_view && canvas.getImage())
        m_view->paint(*canvas.getImage(), *this);
}

bool EditBox::hitTest(int32_t x, int32_t y)
{
    // Without a view, every point counts as inside the box.
    return m_view ? m_view->hitTest(*this, x, y) : true;
}

bool EditBox::handleKey(const KeyEvent& event)
{
    if (!m_enabled)
        return false;
    // While enabled, the box claims every key but Escape and Enter; while disabled, it claims
    // none.
    return event.keyCode != VkEscape && event.keyCode != VkEnter;
}

Size EditBox::getPreferredSize()
{
    return m_view ? m_view->getPreferredSize() : Size {};
}

Insets EditBox::getBackgroundInsets()
{
    return m_view ? m_view->getInsets(*this) : Insets {};
}

void EditBox::keyPressed(const KeyEvent& event)
{
    if (!m_enabled)
        return;
    bool extend = (event.modifiers & ModShift) != 0;
    bool ctrl = (event.modifiers & ModCtrl) != 0;
    uint32_t caret = m_text.caret();
    switch (event.keyCode) {
    case VkEnd:
        moveCaretToEnd(extend);
        return;
    case VkHome:
        // Like End, Home at position 0 leaves an existing selection alone.
        if (caret > 0)
            setCaretPosition(0, extend);
        return;
    case VkLeft:
        if (caret > 0)
            setCaretPosition(caret - 1, extend);
        else
            navigateByKey(event);
        return;
    case VkRight:
        if (caret < m_text.length())
            setCaretPosition(caret + 1, extend);
        else
            navigateByKey(event);
        return;
    case VkDelete:
        deleteForward();
        return;
    default:
        break;
    }
    if (ctrl && event.keyCode == VkC) {
        copySelection();
    } else if (ctrl && event.keyCode == VkV) {
        paste();
    } else if (ctrl && event.keyCode == VkX) {
        cutSelection();
    } else if (!isCharacterKey(event.keyCode)) {
        navigateByKey(event);
    }
}

void EditBox::keyTyped(const KeyEvent& event)
{
    if (!m_enabled)
        return;
    // Codes below 32, apart from Backspace, are control characters and are dropped.
    if (event.keyCode == VkBack)
        deleteBackward();
    else if (event.keyCode >= 32)
        insertCharacter(static_cast<uint32_t>(event.keyCode));
}

int32_t EditBox::charIndexAtEvent(const RoutedEventArgs& args)
{
    int32_t x = args.event.x;
    int32_t y = args.event.y;
    // Converts the event's point from the component that sent it into this box's coordinates
    // before the view maps x to a character.
    convertPointFrom(args.event.source, x, y);
    return m_view ? m_view->getCharIndexAt(*this, x) : -1;
}

void EditBox::leftPressed(RoutedEventArgs& args)
{
    if (!m_enabled)
        return;
    requestFocus();
    setCaretPosition(static_cast<uint32_t>(charIndexAtEvent(args)), (args.event.modifiers & ModShift) != 0);
    // The mouse is captured so that a drag keeps extending the selection when the pointer leaves
    // the box.
    captureMouse(true);
}

void EditBox::mouseMoved(RoutedEventArgs& args)
{
    if (!m_enabled)
        return;
    // A move without the left button held means the button was released unseen, so the capture is
    // given up.
    if (args.event.buttons & LeftButtonBit)
        setCaretPosition(static_cast<uint32_t>(charIndexAtEvent(args)), true);
    else
        releaseMouse();
}

void EditBox::leftReleased(RoutedEventArgs&)
{
    releaseMouse();
}

void EditBox::focusGained(const imagecompo::FocusEvent&)
{
    restartCaretBlink();
    updateCaretRect();
    invalidateRect();
    // The box's focus mark is drawn by another component, so that component is repainted as well.
    repaintFocusMarkHolder();
}

void EditBox::focusLost(const imagecompo::FocusEvent&)
{
    stopCaretBlink();
    invalidateRect();
    repaintFocusMarkHolder();
}

}
