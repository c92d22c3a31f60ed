#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <string>

namespace tyr {

class VariableManager;

// Where the clipboard commands put and take Unicode text; the system clipboard by default.
class ClipboardAccess {
public:
    virtual ~ClipboardAccess() = default;
    // Replaces the clipboard's contents; false when the clipboard cannot be written.
    virtual bool setText(const std::u16string& text) = 0;
    // The clipboard's text; false (text unchanged) when it holds none or cannot be read.
    virtual bool getText(std::u16string& text) = 0;

    // The system clipboard.
    static ClipboardAccess& system();
};

// Command 0x88 puts a text built from its operands on the clipboard; 0x89 reads the clipboard's
// text into a string variable. Both complete at once. Main thread only.
class ClipboardCmdExecutor final : public NoBlockCodeCmdExecutorImpl<ClipboardCmdExecutor> {
public:
    enum Code : uint32_t {
        PutText = 0x88,
        GetText = 0x89,
    };
    static constexpr int32_t kMaxWidth = 100;

    // Neither is owned.
    explicit ClipboardCmdExecutor(VariableManager& variables, ClipboardAccess& clipboard = ClipboardAccess::system());

    static const CodeCmdTableRow<ClipboardCmdExecutor>* commandTable();

private:
    void putText();
    void getText();

    VariableManager& m_variables;
    ClipboardAccess& m_clipboard;
};

}
