#pragma once

#include "core/ActionListener.h"
#include "core/MemFunEventListener.h"
#include "scenario/CodeCmdExecutorImpl.h"
#include "scenario/VariableRef.h"
#include "ui/ComponentHandle.h"
#include "ui/Frame.h"
#include "ui/InputListeners.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ruvo::qiv {
class EditBox;
class Panel;
class PushButton;
class TextLabel;
}

namespace tyr {

class VariableManager;

// A small window asking for one line of text: the prompt, a single-line edit box and OK. Enter,
// Escape and OK all close it; every key that bubbles up to it stops here.
class InputStringWindowQiv final : public ruvo::qiv::Frame,
                                   public ruvo::core::ActionListener,
                                   public ruvo::imagecompo::KeyListener {
public:
    InputStringWindowQiv(ruvo::imagecompo::Component* parent, const std::u16string& prompt, int32_t width,
        int32_t maxLength);
    ~InputStringWindowQiv() override;

    // Sized to its content and centred, it takes the mouse and gives the focus to the edit box with
    // the caret at the end of the text.
    void activate(bool takeFocus) override;
    void close() override;

    std::u16string getText() const;
    const std::u16string& getPrompt() const { return m_prompt; }
    int32_t getWidthValue() const { return m_width; }
    int32_t getMaxLength() const { return m_maxLength; }
    ruvo::qiv::EditBox* getEditBox() const { return m_edit.get(); }
    ruvo::qiv::PushButton* getOkButton() const { return m_ok.get(); }
    ruvo::qiv::TextLabel* getPromptLabel() const { return m_promptLabel.get(); }

    void actionPerformed(const ruvo::core::ActionEvent& event) override;
    void keyPressed(const ruvo::imagecompo::KeyEvent& event) override;
    bool handleKey(const ruvo::imagecompo::KeyEvent& event) override;

private:
    std::u16string m_prompt;
    int32_t m_width;
    int32_t m_maxLength;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_promptLabel;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel> m_body;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::EditBox> m_edit;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::PushButton> m_ok;
};

// Command 0x150: shows the text-input window and keeps the script waiting until it closes, then
// stores the typed text into the named variable. The game itself runs on. A game saved meanwhile
// keeps the variable, the prompt and the limits and opens the window again, empty, when loaded.
class InputStringCmdExecutorQiv final : public CodeCmdExecutorImpl<InputStringCmdExecutorQiv>,
                                        public ruvo::core::MemFunEventListener {
public:
    static constexpr uint32_t InputString = 0x150;
    static constexpr int32_t DefaultWidth = 20;
    static constexpr int32_t DefaultMaxLength = 20;

    // Neither is owned; both must outlive the executor.
    InputStringCmdExecutorQiv(VariableManager& variables, ruvo::imagecompo::Component* parent);
    ~InputStringCmdExecutorQiv() override;

    static const CodeCmdTableRow<InputStringCmdExecutorQiv>* commandTable();

    // Closes an open window without storing anything and finishes the command.
    void abort() override;
    // ruvo::io::IOException when no window is open.
    void saveState(ruvo::io::OutputStream& stream) override;
    void restoreState(ruvo::io::InputStream& stream, int code, CodeReader* reader, Decoder* decoder,
        bool paused) override;

    bool isWindowOpen() const { return m_windowOpen; }
    InputStringWindowQiv* window() const { return m_window.get(); }

private:
    void execInputString();
    void openWindow(const std::u16string& prompt, int32_t width, int32_t maxLength, const VariableRef& variable);
    void onFrameEvent(const ruvo::qiv::FrameEvent& event);
    void finish();

    VariableManager& m_variables;
    ruvo::imagecompo::Component* m_parent;
    bool m_windowOpen { false };
    ruvo::imagecompo::ComponentPtr<InputStringWindowQiv> m_window;
    VariableRef m_variable;
};

}
