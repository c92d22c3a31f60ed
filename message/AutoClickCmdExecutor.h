#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <memory>

namespace tyr {

class AutoClickManager;

// Script commands of auto mode: 0x68 names the voices the auto wait waits for, 0x69 switches
// auto mode off, 0x6A sets the look of the marks of the reading wait or of the voice wait. Every
// command completes at once; unknown operand tags are evaluated and ignored.
class AutoClickCmdExecutor final : public NoBlockCodeCmdExecutorImpl<AutoClickCmdExecutor> {
public:
    enum Code : uint32_t {
        SetVoices = 0x68,
        SwitchOff = 0x69,
        SetMarks = 0x6A,
    };

    explicit AutoClickCmdExecutor(std::shared_ptr<AutoClickManager> manager);
    ~AutoClickCmdExecutor() override;

    static const CodeCmdTableRow<AutoClickCmdExecutor>* commandTable();

private:
    void setVoices();
    void switchOff();
    void setMarks();

    std::shared_ptr<AutoClickManager> m_manager;
};

}
