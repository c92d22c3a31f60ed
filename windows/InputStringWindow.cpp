/*
 * Provides a modal text-input window and the script command executor that opens it. The executor
 * reads the prompt, target variable, width and maximum length from the command's operands, opens
 * the window, and waits for that window's frame event. On that event it stores the edit box text
 * in the variable and finishes the command. A save records the variable reference and the window's
 * parameters, which a restore reads back to reopen the window.
 */
#include "windows/InputStringWindow.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/MessageCatalog.h"
#include "core/OutputStream.h"
#include "scenario/OperandTable.h"
#include "scenario/VariableManager.h"
#include "ui/EditBox.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/TextLabel.h"
#include "ui/UIComponent.h"
#include "windows/MessageBox.h"

#include <algorithm>

namespace tyr {

namespace {

// The largest prompt length passed to readWString when a saved state is read back.
constexpr uint32_t kMaxPromptUnits = 1048576;
// The action command of the OK button; actionPerformed closes the window only for this value.
constexpr int32_t kOkCommand = 1;

}

using ruvo::imagecompo::makeComponent;

InputStringWindowQiv::InputStringWindowQiv(ruvo::imagecompo::Component* parent, const std::u16string& prompt,
    int32_t width, int32_t maxLength)
    : Frame(parent, "", "tyr-inputs")
    , m_prompt(prompt)
    , m_width(width)
    , m_maxLength(maxLength)
{
    setFocusable(true);
    // The frame listens to its own keys as well as the edit box's, so Enter or Escape closes it
    // wherever the focus sits.
    addKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));

    m_promptLabel = makeComponent<ruvo::qiv::TextLabel>(this, "prompt", "tyr-inputs-prompt");
    m_promptLabel->setVisible(true);
    m_promptLabel->setText(m_prompt);
    m_promptLabel->invalidateAll();

    m_body = makeComponent<ruvo::qiv::Panel>(this, "body", "tyr-inputs-body");
    m_body->setVisible(true);
    m_body->setFocusable(true);
    m_body->invalidateAll();

    m_edit = makeComponent<ruvo::qiv::EditBox>(m_body.get(), "edit-box", "tyr-inputs-edit");
    m_edit->setVisible(true);
    // A negative limit accepts nothing, as 0 does.
    m_edit->setMaxLength(static_cast<uint32_t>(std::max(0, m_maxLength)));
    m_edit->addKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    m_edit->invalidateAll();

    m_ok = makeComponent<ruvo::qiv::PushButton>(m_body.get(), "ok-button", "tyr-inputs-ok");
    m_ok->setVisible(true);
    m_ok->setText(ruvo::core::translate("OK"));
    m_ok->setActionCommand(kOkCommand, 0, 0);
    m_ok->addActionListener(this);
    m_ok->invalidateAll();
}

InputStringWindowQiv::~InputStringWindowQiv()
{
    // Both listeners registered in the constructor are removed, so neither the frame nor the edit
    // box keeps this window as a listener.
    removeKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    if (m_edit)
        m_edit->removeKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
}

void InputStringWindowQiv::activate(bool takeFocus)
{
    // Packing and centring come before the frame is shown, so it first appears at its final size
    // and place.
    pack();
    centerInParent();
    Frame::activate(false);
    if (takeFocus)
        requestFocus();
    // Focus passes down window, body, edit box after the modal capture, so typing lands in the
    // edit box.
    MessageBoxQivImpl::captureModal(*this);
    requestFocus();
    m_body->requestFocus();
    m_edit->requestFocus();
    // A caret left before the end of existing text is moved to the end.
    const uint32_t length = m_edit->getEditText().length();
    if (m_edit->getCaretPosition() < length)
        m_edit->moveCaretToEnd(false);
    invalidateAll();
}

void InputStringWindowQiv::close()
{
    MessageBoxQivImpl::closeModal(*this);
}

std::u16string InputStringWindowQiv::getText() const
{
    return m_edit ? m_edit->getText() : std::u16string();
}

void InputStringWindowQiv::actionPerformed(const ruvo::core::ActionEvent& event)
{
    // The isOpen check keeps a late click from closing a window already closed.
    if (isOpen() && event.command[0] == kOkCommand)
        close();
}

void InputStringWindowQiv::keyPressed(const ruvo::imagecompo::KeyEvent& event)
{
    if (!isOpen())
        return;
    // Escape closes just as OK and Enter do; the window has no separate cancel path.
    if (ruvo::qiv::matchesKeyCommand(u"Basic.Enter", event) || ruvo::qiv::matchesKeyCommand(u"Basic.Escape", event))
        close();
}

bool InputStringWindowQiv::handleKey(const ruvo::imagecompo::KeyEvent&)
{
    // The window answers for itself and for the edit box's keys it listens to: a key that reaches
    // the window stops there, so nothing behind it sees the player's typing.
    return true;
}

InputStringCmdExecutorQiv::InputStringCmdExecutorQiv(VariableManager& variables, ruvo::imagecompo::Component* parent)
    : m_variables(variables)
    , m_parent(parent)
{
}

InputStringCmdExecutorQiv::~InputStringCmdExecutorQiv()
{
    if (m_window) {
        m_windowOpen = false;
        m_window->close();
        m_window.reset();
    }
}

const CodeCmdTableRow<InputStringCmdExecutorQiv>* InputStringCmdExecutorQiv::commandTable()
{
    // The zero row ends the table.
    static const CodeCmdTableRow<InputStringCmdExecutorQiv> rows[] = {
        { InputString, 0, &InputStringCmdExecutorQiv::execInputString },
        { 0, 0, nullptr },
    };
    return rows;
}

void InputStringCmdExecutorQiv::execInputString()
{
    std::u16string prompt;
    VariableRef variable;
    int32_t width = DefaultWidth;
    int32_t maxLength = DefaultMaxLength;
    readOperandBlock(*reader(), { { 0, prompt }, { 1, variable }, { 2, width }, { 3, maxLength } });
    // Without a target variable the command ends at once and no window opens.
    if (variable.isNull()) {
        finishCommand();
        return;
    }
    openWindow(prompt, width, maxLength, variable);
}

void InputStringCmdExecutorQiv::openWindow(const std::u16string& prompt, int32_t width, int32_t maxLength,
    const VariableRef& variable)
{
    // Clearing the flag first makes onFrameEvent ignore the old window's close, so its text is not
    // stored.
    if (m_window) {
        // A window left from before goes without storing its text.
        m_windowOpen = false;
        m_window->close();
    }
    m_window = makeComponent<InputStringWindowQiv>(m_parent, prompt, width, maxLength);
    m_window->activate(true);
    m_window->addFrameEventListener(ruvo::core::MemFun1InvokerImpl<InputStringCmdExecutorQiv, ruvo::qiv::FrameEvent>(
        this, &InputStringCmdExecutorQiv::onFrameEvent, static_cast<ruvo::core::MemFunEventListener*>(this)));
    // The variable and flag are set last; until then onFrameEvent drops events.
    m_variable = variable;
    m_windowOpen = true;
}

void InputStringCmdExecutorQiv::onFrameEvent(const ruvo::qiv::FrameEvent& event)
{
    // Only an event from the current window while it is open stores text.
    if (!m_windowOpen || !m_window || event.frame != m_window.get())
        return;
    // The close ends the 0x150 command from outside the decoder's call: what storing the text
    // throws fails the command instead of leaving the script waiting for a window that is gone.
    runCommandWork([this] {
        m_variables.setString(m_variable, m_window->getText());
        finish();
    });
}

void InputStringCmdExecutorQiv::finish()
{
    // The flag drops before the close, so an event that close raises is ignored by onFrameEvent.
    m_windowOpen = false;
    if (m_window && m_window->isOpen())
        m_window->close();
    m_window.reset();
    m_variable.clear();
    finishCommand();
}

void InputStringCmdExecutorQiv::abort()
{
    finish();
}

void InputStringCmdExecutorQiv::saveState(ruvo::io::OutputStream& stream)
{
    // A save is only valid while a window waits for input.
    if (!m_windowOpen || !m_window)
        throw ruvo::io::IOException("no text input is open");
    m_variables.writeReference(stream, m_variable);
    ruvo::io::writeWString(stream, m_window->getPrompt());
    ruvo::io::writeInt32(stream, m_window->getWidthValue());
    ruvo::io::writeInt32(stream, m_window->getMaxLength());
}

void InputStringCmdExecutorQiv::restoreState(ruvo::io::InputStream& stream, int, CodeReader* reader,
    Decoder* decoder, bool)
{
    // The reader and decoder are bound before reading, so a failure below can clear or finish the
    // command.
    begin(reader, decoder);
    VariableRef variable;
    std::u16string prompt;
    int32_t width = 0;
    int32_t maxLength = 0;
    try {
        variable = m_variables.readReference(stream);
        prompt = ruvo::io::readWString(stream, kMaxPromptUnits);
        width = ruvo::io::readInt32(stream);
        maxLength = ruvo::io::readInt32(stream);
    } catch (...) {
        clear();
        throw;
    }
    try {
        openWindow(prompt, width, maxLength, variable);
    } catch (...) {
        // If the window cannot be rebuilt, the command is ended before the error is reported.
        finish();
        throw ruvo::io::IOException("the text input window could not be opened");
    }
}

}
