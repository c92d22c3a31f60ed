#include "scenario/ClipboardCmdExecutor.h"

#include "core/TextEncoding.h"
#include "platform/Clipboard.h"
#include "scenario/CalcCmdExecutor.h"
#include "scenario/CodeReader.h"
#include "scenario/VariableManager.h"

#include <algorithm>

namespace tyr {

namespace {

constexpr uint8_t kEndOfOperands = 0xFF;

class SystemClipboard final : public ClipboardAccess {
public:
    bool setText(const std::u16string& text) override { return ruvo::win32util::setClipboardText(text); }
    bool getText(std::u16string& text) override { return ruvo::win32util::getClipboardText(text); }
};

}

ClipboardAccess& ClipboardAccess::system()
{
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
    CodeReader& r = *reader();
    bool enabled = true;
    int32_t width = 0;
    std::u16string text;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            enabled = r.readBool();
        } else if (tag == 1) {
            width = std::clamp(r.readInt(), 0, kMaxWidth);
        } else if (tag >= 2 && tag <= 4 && enabled) {
            if (tag == 2) {
                text += ruvo::util::toDecimalWString(r.readInt(), width, u'0');
            } else if (tag == 3) {
                std::u16string piece = r.readWString();
                if (piece.size() < static_cast<size_t>(width))
                    piece.append(static_cast<size_t>(width) - piece.size(), u' ');
                text += piece;
            } else {
                text += formatReal(r.readReal(), width, 6, 'g', '0');
            }
        } else {
            r.evaluate();
        }
    }
    m_clipboard.setText(text);
}

void ClipboardCmdExecutor::getText()
{
    CodeReader& r = *reader();
    VariableRef textVariable;
    VariableRef successVariable;
    bool hasText = false;
    bool hasSuccess = false;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            textVariable = r.readVariable();
            hasText = true;
        } else if (tag == 1) {
            successVariable = r.readVariable();
            hasSuccess = true;
        } else {
            r.evaluate();
        }
    }
    if (!hasText)
        return;
    std::u16string text;
    bool ok = m_clipboard.getText(text);
    if (!ok)
        text.clear();
    m_variables.setString(textVariable, text);
    if (hasSuccess)
        setVariableBool(successVariable, ok);
}

}
