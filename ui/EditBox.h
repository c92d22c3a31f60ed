#pragma once

#include "core/Rect.h"
#include "core/TimerTask.h"
#include "ui/EditText.h"
#include "ui/InputListeners.h"
#include "ui/UIComponent.h"

#include <memory>
#include <string>

namespace ruvo::qiv {

class EditBoxView;

// The kit's single-line text input: code points, a caret, a selection, a horizontal scroll that
// keeps the caret visible and a caret that blinks every 500 ms while the box has the focus. Keys edit
// and move the caret, Ctrl+C/X/V use the system clipboard, typed characters (also those an input
// method commits) are inserted, and the mouse places the caret and drags out a selection. Its look
// is the "view" skin; the input method's composition window follows the caret.
class EditBox : public UIComponent,
                public core::TimerTask,
                public imagecompo::KeyListener,
                public imagecompo::RoutedMouseEventListener,
                public imagecompo::FocusListener {
public:
    static constexpr uint32_t BlinkMs = 500;

    EditBox(imagecompo::Component* parent, std::string id, std::string styleClass);
    ~EditBox() override;

    void setView(std::shared_ptr<EditBoxView> view);
    const std::shared_ptr<EditBoxView>& getView() const { return m_view; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void setMaxLength(uint32_t n) { m_text.setMaxLength(n); }
    uint32_t getMaxLength() const { return m_text.maxLength(); }

    void setText(const std::u16string& text);
    std::u16string getText() const { return m_text.text(); }
    std::u16string getTextRange(uint32_t first, uint32_t last) const { return m_text.range(first, last); }
    std::u16string getSelectedText() const { return m_text.selectedText(); }
    const EditText& getEditText() const { return m_text; }
    uint32_t insertTextAt(uint32_t position, const std::u16string& text) { return m_text.insertAt(position, text); }
    void clearText();
    void insertCharacter(uint32_t codePoint);
    void insertText(const std::u16string& text);
    void deleteSelection();
    void deleteBackward();
    void deleteForward();

    uint32_t getCaretPosition() const { return m_text.caret(); }
    // The caret mover behind every key, mouse and text operation: extends or clears the selection,
    // then moves the caret (ignoring positions past the text), restarts the blink and scrolls.
    void setCaretPosition(uint32_t index, bool extend);
    void moveCaretToEnd(bool extend);
    void setSelection(uint32_t anchor, uint32_t end);
    void clearSelection();
    void updateCaretRect();
    const imagecompo::Rect& getCaretRect() const { return m_caretRect; }
    bool isCaretVisible() const { return m_caretVisible; }
    int32_t getScrollX() const { return m_scrollX; }
    int32_t getScrollY() const { return m_scrollY; }

    void copySelection();
    void cutSelection();
    void paste();

    void restartCaretBlink();
    void stopCaretBlink();

    // The box's state for its skin: disabled, focused (enabled and holding the focus) or normal.
    bool isFocusedState();
    bool isFocusedState() const { return const_cast<EditBox*>(this)->isFocusedState(); }

    // Widget.
    void paintContent(screen2d::Canvas& canvas) override;
    bool hitTest(int32_t x, int32_t y) override;
    bool handleKey(const imagecompo::KeyEvent& event) override;
    Size getPreferredSize() override;
    Insets getBackgroundInsets() override;
    bool isFocusable() const override { return m_enabled; }

    // Caret blink.
    void run() override;
    // Key listener.
    void keyPressed(const imagecompo::KeyEvent& event) override;
    void keyTyped(const imagecompo::KeyEvent& event) override;
    // Routed mouse listener (bubbling).
    void leftPressed(imagecompo::RoutedEventArgs& args) override;
    void leftReleased(imagecompo::RoutedEventArgs& args) override;
    void mouseMoved(imagecompo::RoutedEventArgs& args) override;
    // Focus listener.
    void focusGained(const imagecompo::FocusEvent& event) override;
    void focusLost(const imagecompo::FocusEvent& event) override;

private:
    int32_t charIndexAtEvent(const imagecompo::RoutedEventArgs& args);

    std::shared_ptr<EditBoxView> m_view;
    bool m_enabled { true };
    EditText m_text;
    bool m_caretVisible { false };
    int32_t m_scrollX { 0 };
    int32_t m_scrollY { 0 };
    imagecompo::Rect m_caretRect;
};

}
