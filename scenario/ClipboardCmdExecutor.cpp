/*
 * Builds a text from an operand block and puts it on the clipboard, or reads the clipboard's text
 * into a string variable, through a ClipboardAccess that defaults to one shared system instance.
 * Both table rows have flag 0, so each handler reads its own operands from the reader. The
 * no-block base finishes the command after each handler returns.
 */
#include "scenario/ClipboardCmdExecutor.h"

#include "core/TextEncoding.h"
#include "platform/Clipboard.h"
#include "scenario/CalcCmdExecutor.h"
#include "scenario/CodeReader.h"
#include "scenario/OperandTable.h"
#include "scenario/VariableManager.h"

#include <algorithm>
#include <optional>

namespace tyr {

namespace {

class SystemClipboard final : public ClipboardAccess {
public:
    bool setText(const std::u16string& text) override { return ruvo::win32util::setClipboardText(text); }
    bool getText(std::u16string& text) override { return ruvo::win32util::getClipboardText(text); }
};

}

ClipboardAccess& ClipboardAccess::system()
{
    // A function-local static, built on the first call and shared by every executor that takes the
    // default.
    static SystemClipboard clipboard;
    return clipboard;
}

ClipboardCmdExecutor::ClipboardCmdExecutor(VariableManager& variables, ClipboardAccess& clipboard)
    : m_variables(variables)
    , m_clipboard(clipboard)
{
}

const CodeCmdTableRow<ClipboardCmdExecutor>* ClipboardCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<ClipboardCmdExecutor> rows[] = {
        { PutText, 0, &ClipboardCmdExecutor::putText },
        { GetText, 0, &ClipboardCmdExecutor::getText },
        { 0, 0, nullptr },
    };
    return rows;
}

void ClipboardCmdExecutor::putText()
{
    bool enabled = true;
    int32_t width = 0;
    std::u16string text;
    // The pieces (tags 2 to 4) join the text while it is enabled, in the width given before them.
    readOperandBlock(*reader(), {
        { 0, enabled },
        Operand::onInt(1, [&width](int32_t value) { width = std::clamp(value, 0, kMaxWidth); }),
        Operand::onInt(2, [&](int32_t value) {
            // Integers are padded on the left with the digit zero up to the current width.
            if (enabled)
                text += ruvo::util::toDecimalWString(value, width, u'0');
        }),
        Operand::onWString(3, [&](std::u16string piece) {
            if (!enabled)
                return;
            // Shorter strings are padded on the right with spaces, so width 5 turns "ab" into "ab
            // ". Longer pieces are kept whole, not cut.
            if (piece.size() < static_cast<size_t>(width))
                piece.append(static_cast<size_t>(width) - piece.size(), u' ');
            text += piece;
        }),
        Operand::onReal(4, [&](double value) {
            // With pad '0' and a nonzero width this formats as "%0<width>.6g", so width 8 and 1.5
            // give "000001.5". Width 0 gives plain "%0.6g".
            if (enabled)
                text += formatReal(value, width, 6, 'g', '0');
        }),
    });
    // The result is ignored, and an empty text still replaces the clipboard.
    m_clipboard.setText(text);
}

void ClipboardCmdExecutor::getText()
{
    std::optional<VariableRef> textVariable;
    std::optional<VariableRef> successVariable;
    readOperandBlock(*reader(), { { 0, textVariable }, { 1, successVariable } });
    // Without tag 0 the clipboard is not read and the success variable is left untouched.
    if (!textVariable)
        return;
    std::u16string text;
    bool ok = m_clipboard.getText(text);
    // Clearing makes a failed read store the empty text, even if getText wrote part of one.
    if (!ok)
        text.clear();
    m_variables.setString(*textVariable, text);
    if (successVariable)
        setVariableBool(*successVariable, ok);
}

}
