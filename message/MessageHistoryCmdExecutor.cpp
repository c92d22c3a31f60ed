/*
 * Connects script commands and natives to one shared history buffer. The command table sends codes
 * 0x80 to 0x83 to methods that read an operand block and call the buffer through callbacks. The
 * free helpers for repeated entries, voices and brackets are used by both the commands and the
 * natives. Each native lambda holds its own copy of the buffer pointer.
 */
#include "message/MessageHistoryCmdExecutor.h"

#include "message/MessageHistoryBuffer.h"
#include "scenario/OperandTable.h"
#include "scenario/NativeArguments.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"

#include <optional>
#include <vector>

namespace tyr {

void addHistoryEntries(MessageHistoryBuffer& buffer, uint16_t kind, int32_t count)
{
    // The cap is capacity / 10 + 1; for the default 0x8000 this is 3276 + 1 = 3277 header-only
    // entries. A count of zero or less writes nothing.
    int32_t limit = static_cast<int32_t>(buffer.capacity() / MessageHistoryEntryHeader::Size) + 1;
    if (count > limit)
        count = limit;
    for (int32_t i = 0; i < count; ++i) {
        // beginEntry fails here only when recording is disabled, because a 10-byte header always
        // fits a ring of at least 11 bytes, so the rest would fail too.
        if (!buffer.beginEntry(kind))
            return;
    }
}

void addHistoryVoice(MessageHistoryBuffer& buffer, uint32_t resourceIndex, int32_t audioClass)
{
    if (!buffer.beginEntry(HistoryVoice))
        return;
    // The class is stored as its raw 32-bit pattern, so -1 becomes 0xFFFFFFFF. Removing the header
    // on failure means no voice entry is left without its payload.
    if (!buffer.appendUInt32(resourceIndex) || !buffer.appendUInt32(static_cast<uint32_t>(audioClass)))
        buffer.removeLastEntry();
}

void addHistoryBracket(MessageHistoryBuffer& buffer, int32_t selector)
{
    // The selector indexes this table directly, so ruby brackets cannot be added through this
    // helper.
    static constexpr uint16_t kinds[] = { HistoryMessageOpen, HistoryMessageClose, HistoryVoiceGroupOpen,
        HistoryVoiceGroupClose };
    if (selector >= 0 && selector <= 3)
        buffer.beginEntry(kinds[selector]);
}

MessageHistoryCmdExecutor::MessageHistoryCmdExecutor(std::shared_ptr<MessageHistoryBuffer> buffer)
    : m_buffer(std::move(buffer))
{
}

MessageHistoryCmdExecutor::~MessageHistoryCmdExecutor() = default;

const CodeCmdTableRow<MessageHistoryCmdExecutor>* MessageHistoryCmdExecutor::commandTable()
{
    // The zero row with a null method ends the table.
    static const CodeCmdTableRow<MessageHistoryCmdExecutor> rows[] = {
        { Control, 0, &MessageHistoryCmdExecutor::control },
        { AddText, 0, &MessageHistoryCmdExecutor::addText },
        { AddVoice, 0, &MessageHistoryCmdExecutor::addVoice },
        { AddBracket, 0, &MessageHistoryCmdExecutor::addBracket },
        { 0, 0, nullptr },
    };
    return rows;
}

void MessageHistoryCmdExecutor::control()
{
    MessageHistoryBuffer& buffer = *m_buffer;
    // Tag 0 clears only when true; tag 1 switches recording on or off.
    readOperandBlock(*reader(), {
        Operand::onBool(0, [&buffer](bool clear) {
            if (clear)
                buffer.clear();
        }),
        Operand::onBool(1, [&buffer](bool enabled) { buffer.setEnabled(enabled); }),
    });
}

void MessageHistoryCmdExecutor::addText()
{
    MessageHistoryBuffer& buffer = *m_buffer;
    // Tag 0 goes through appendText, so it merges with a preceding text entry. Tags 1 and 2 add
    // that many line breaks or page ends.
    readOperandBlock(*reader(), {
        Operand::onWString(0, [&buffer](std::u16string text) { buffer.appendText(text); }),
        Operand::onInt(1, [&buffer](int32_t count) { addHistoryEntries(buffer, HistoryLineBreak, count); }),
        Operand::onInt(2, [&buffer](int32_t count) { addHistoryEntries(buffer, HistoryPageEnd, count); }),
    });
}

void MessageHistoryCmdExecutor::addVoice()
{
    std::vector<int32_t> resources;
    std::vector<int32_t> classes;
    // Classes pair with resources by index; a missing class becomes -1, and extra classes are
    // ignored.
    readOperandBlock(*reader(), { Operand::list(0, resources, MaxVoices), Operand::list(1, classes, MaxVoices) });
    for (size_t i = 0; i < resources.size(); ++i)
        addHistoryVoice(*m_buffer, static_cast<uint32_t>(resources[i]), i < classes.size() ? classes[i] : -1);
}

void MessageHistoryCmdExecutor::addBracket()
{
    std::optional<int32_t> selector;
    // Without tag 0 nothing is added.
    readOperandBlock(*reader(), { { 0, selector } });
    if (selector)
        addHistoryBracket(*m_buffer, *selector);
}

void initMessageHistoryFunctions(NativeFunctionManager& natives, std::shared_ptr<MessageHistoryBuffer> buffer,
    VyrReader& reader)
{
    // The lambdas share ownership so the buffer lives as long as the functions.
    natives.registerFunction(0x075B14BA, 0x5D68, 0x4205, { 0x85, 0x60, 0x16, 0xB6, 0xC4, 0x12, 0x50, 0xF2 },
        [buffer](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 0);
            buffer->clear();
        });
    natives.registerFunction(0x0A284B72, 0xDBAD, 0x4D21, { 0xA2, 0xE8, 0xAC, 0x2B, 0x8B, 0x2F, 0xE9, 0x77 },
        [buffer](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 1);
            buffer->setEnabled(arguments.int32At(0) != 0);
        });
    // The reader is captured by address, and its code page is read on every call, so a later code
    // page change is seen.
    VyrReader* r = &reader;
    natives.registerFunction(0xB3713FF2, 0x2AF5, 0x4780, { 0xA7, 0x67, 0x9B, 0x0B, 0x3C, 0xBF, 0x96, 0xFA },
        [buffer, r](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 1);
            buffer->appendText(stringObjectToWString(arguments.objectAt(0), r->vmStringCodePage()));
        });
    natives.registerFunction(0xE5844480, 0x6054, 0x4F4D, { 0xB4, 0x2C, 0x73, 0x43, 0x39, 0x27, 0xEE, 0xA6 },
        [buffer](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 0);
            // This native and the next add exactly one header-only entry each, unlike command
            // 0x81, which takes counts.
            buffer->beginEntry(HistoryLineBreak);
        });
    natives.registerFunction(0x3F64A517, 0x8483, 0x49C2, { 0x9D, 0x37, 0x74, 0xE2, 0x5F, 0x2C, 0xAE, 0x4E },
        [buffer](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 0);
            buffer->beginEntry(HistoryPageEnd);
        });
    natives.registerFunction(0xEA33081E, 0xB0EC, 0x4DF9, { 0x95, 0xD5, 0x8B, 0x19, 0xF7, 0x91, 0xD6, 0x7F },
        [buffer](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 2);
            int32_t resource = arguments.int32At(0);
            int32_t audioClass = arguments.int32At(1);
            // The resource is stored as its raw bit pattern, as in command 0x82.
            addHistoryVoice(*buffer, static_cast<uint32_t>(resource), audioClass);
        });
    natives.registerFunction(0xA501BB5A, 0xC49D, 0x45FB, { 0x9E, 0xEC, 0x3E, 0x43, 0xB7, 0x2F, 0x4D, 0xF4 },
        [buffer](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 1);
            addHistoryBracket(*buffer, arguments.int32At(0));
        });
}

}
