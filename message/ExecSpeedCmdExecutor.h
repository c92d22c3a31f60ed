#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <memory>

namespace tyr {

class ExecSpeed;
class NativeFunctionManager;

// Script commands of the fast-forward state: 0x38 allows or forbids fast forward, 0x39 moves the
// current read mark, 0x3A stores whether fast forward runs and 0x3B whether the current mark was
// read into a variable. Every command completes at once; unknown operand tags are evaluated and
// ignored.
class ExecSpeedCmdExecutor final : public NoBlockCodeCmdExecutorImpl<ExecSpeedCmdExecutor> {
public:
    enum Code : uint32_t {
        SetEnabled = 0x38,
        SetMark = 0x39,
        GetFastForward = 0x3A,
        GetMarkRead = 0x3B,
    };

    explicit ExecSpeedCmdExecutor(std::shared_ptr<ExecSpeed> execSpeed);
    ~ExecSpeedCmdExecutor() override;

    static const CodeCmdTableRow<ExecSpeedCmdExecutor>* commandTable();

private:
    void setEnabled();
    void setMark();
    void getFastForward();
    void getMarkRead();
    void storeBool(bool value);

    std::shared_ptr<ExecSpeed> m_execSpeed;
};

// Registers the native {B25A1C84-8602-4244-B884-7961126A32A5}: no arguments, int 1 while fast
// forward runs, else 0.
void initExecSpeedFunctions(NativeFunctionManager& natives, std::shared_ptr<ExecSpeed> execSpeed);

}
