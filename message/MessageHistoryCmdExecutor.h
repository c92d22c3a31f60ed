#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <memory>

namespace tyr {

class MessageHistoryBuffer;
class NativeFunctionManager;
class VyrReader;

// Script commands that write the message history: 0x80 clears it or switches recording,
// 0x81 adds text, line breaks and message ends, 0x82 adds voices, 0x83 adds bracket marks.
// Every command completes at once; unknown operand tags are evaluated and ignored.
class MessageHistoryCmdExecutor final : public NoBlockCodeCmdExecutorImpl<MessageHistoryCmdExecutor> {
public:
    enum Code : uint32_t {
        Control = 0x80,
        AddText = 0x81,
        AddVoice = 0x82,
        AddBracket = 0x83,
    };
    // At most this many voices (and classes) of one 0x82 command are kept.
    static constexpr size_t MaxVoices = 256;

    explicit MessageHistoryCmdExecutor(std::shared_ptr<MessageHistoryBuffer> buffer);
    ~MessageHistoryCmdExecutor() override;

    static const CodeCmdTableRow<MessageHistoryCmdExecutor>* commandTable();

private:
    void control();
    void addText();
    void addVoice();
    void addBracket();

    std::shared_ptr<MessageHistoryBuffer> m_buffer;
};

// Adds `count` entries of one kind; stops at the first that cannot be written. A count beyond what
// the ring can hold writes only as many entries as fit in an emptied ring, which leaves the same
// contents.
void addHistoryEntries(MessageHistoryBuffer& buffer, uint16_t kind, int32_t count);
// One voice entry {resource index, audio class}; removed again when its payload cannot be written.
void addHistoryVoice(MessageHistoryBuffer& buffer, uint32_t resourceIndex, int32_t audioClass);
// The bracket entry of selector 0 to 3 (message open and close, voice group open and close);
// other values add nothing.
void addHistoryBracket(MessageHistoryBuffer& buffer, int32_t selector);

// Registers the seven natives that write the message history. The reader gives the code page of
// script strings; both must outlive the native manager's use of the functions.
void initMessageHistoryFunctions(NativeFunctionManager& natives, std::shared_ptr<MessageHistoryBuffer> buffer,
    VyrReader& reader);

}
