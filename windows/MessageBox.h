#pragma once

#include "app/MessageBoxFactory.h"
#include "core/ActionListener.h"
#include "core/MemFunEventListener.h"
#include "ui/ComponentHandle.h"
#include "ui/Frame.h"
#include "ui/InputListeners.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::qiv {
class Panel;
class PushButton;
class TextLabel;
}

namespace tyr {

// The frame of a message box: a text line and its buttons. The default button opens with the focus,
// so Enter chooses it (or the button the arrow keys moved to); Escape and a right-button press
// choose the cancel button; every key that bubbles up to it stops here.
// Its activate and close are the modal forms the other system windows use too.
class MessageBoxQivImpl final : public ruvo::qiv::Frame,
                                public ruvo::core::ActionListener,
                                public ruvo::imagecompo::KeyListener,
                                public ruvo::imagecompo::RoutedMouseEventListener {
public:
    MessageBoxQivImpl(ruvo::imagecompo::Component* parent, const std::u16string& text, int32_t flags);
    ~MessageBoxQivImpl() override;

    // Captures the mouse for the frame, shows it and, with takeFocus, focuses its default button.
    void activate(bool takeFocus) override;
    void close() override;

    // The modal close of every system window: releases the mouse capture, then the frame's close.
    static void closeModal(ruvo::qiv::Frame& frame);
    // Captures the mouse for the frame, so all mouse input goes to it and its children.
    static void captureModal(ruvo::qiv::Frame& frame);

    int32_t getResult() const { return m_result; }
    ruvo::qiv::TextLabel* getTextLabel() const { return m_text.get(); }
    ruvo::qiv::PushButton* getButton(int32_t value) const;

    void actionPerformed(const ruvo::core::ActionEvent& event) override;
    void keyPressed(const ruvo::imagecompo::KeyEvent& event) override;
    bool handleKey(const ruvo::imagecompo::KeyEvent& event) override;
    void rightPressed(ruvo::imagecompo::RoutedEventArgs& args) override;

private:
    // Sizes the box to its text within 97% of its parent and centres it (see elideToFit).
    void fitToParent();
    // A text too tall for the box's room even broken at every character loses the middle of its
    // longest paragraphs, the longest first: their start and their end (a path's file name) stay.
    void elideToFit();
    void choose(ruvo::qiv::PushButton* button);
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::PushButton> makeButton(const char* id, const char* caption,
        int32_t value);

    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_text;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel> m_buttonPanel;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::PushButton> m_ok;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::PushButton> m_yes;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::PushButton> m_no;
    ruvo::qiv::PushButton* m_default { nullptr };
    ruvo::qiv::PushButton* m_cancel { nullptr };
    int32_t m_result { 0 };
};

// A box and its result listeners; each listener hears of the close once, by a posted message.
class MessageBoxQiv final : public MessageBoxBase, public ruvo::core::MemFunEventListener {
public:
    MessageBoxQiv(ruvo::imagecompo::Component* parent, const std::u16string& text, int32_t flags);
    ~MessageBoxQiv() override;

    void show() override;
    void addResultListener(const MessageBoxListener& listener) override;
    int32_t getResult() const override;
    size_t getResultListenerCount() const { return m_listeners.size(); }

    MessageBoxQivImpl& frame() { return *m_frame; }

private:
    void onFrameEvent(const ruvo::qiv::FrameEvent& event);

    ruvo::imagecompo::ComponentPtr<MessageBoxQivImpl> m_frame;
    std::vector<std::unique_ptr<MessageBoxListener>> m_listeners;
};

class MessageBoxFactoryQiv final : public MessageBoxFactory {
public:
    explicit MessageBoxFactoryQiv(ruvo::imagecompo::Component* defaultParent) : m_defaultParent(defaultParent) {}
    std::unique_ptr<MessageBoxBase> create(ruvo::imagecompo::Component* parent, const std::u16string& text,
        int32_t flags) override;
    std::unique_ptr<MessageBoxBase> create(const std::u16string& text, int32_t flags) override;

private:
    ruvo::imagecompo::Component* m_defaultParent;
};

// A frame-event listener bound the same way.
template<typename Object>
ruvo::core::MemFun1InvokerImpl<Object, ruvo::qiv::FrameEvent> frameListener(Object* object,
    void (Object::*member)(const ruvo::qiv::FrameEvent&))
{
    return { object, member, static_cast<ruvo::core::MemFunEventListener*>(object) };
}

}
