#include "message/ExecSpeedCmdExecutor.h"

#include "scenario/CodeReader.h"
#include "scenario/ExecSpeed.h"
#include "scenario/NativeArguments.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VariableManager.h"

#include <optional>

namespace tyr {

namespace {

constexpr uint8_t kEndOfOperands = 0xFF;

}

ExecSpeedCmdExecutor::ExecSpeedCmdExecutor(std::shared_ptr<ExecSpeed> execSpeed)
    : m_execSpeed(std::move(execSpeed))
{
}

ExecSpeedCmdExecutor::~ExecSpeedCmdExecutor() = default;

const CodeCmdTableRow<ExecSpeedCmdExecutor>* ExecSpeedCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<ExecSpeedCmdExecutor> rows[] = {
        { SetEnabled, 0, &ExecSpeedCmdExecutor::setEnabled },
        { SetMark, 0, &ExecSpeedCmdExecutor::setMark },
        { GetFastForward, 0, &ExecSpeedCmdExecutor::getFastForward },
        { GetMarkRead, 0, &ExecSpeedCmdExecutor::getMarkRead },
        { 0, 0, nullptr },
    };
    return rows;
}

void ExecSpeedCmdExecutor::setEnabled()
{
    CodeReader& r = *reader();
    std::optional<bool> enabled;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0)
            enabled = r.readBool();
        else
            r.evaluate();
    }
    if (enabled)
        m_execSpeed->setEnabled(*enabled);
}

void ExecSpeedCmdExecutor::setMark()
{
    CodeReader& r = *reader();
    std::optional<int32_t> mark;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0)
            mark = r.readInt();
        else
            r.evaluate();
    }
    if (mark && *mark != -1)
        m_execSpeed->setMark(*mark);
}

void ExecSpeedCmdExecutor::storeBool(bool value)
{
    CodeReader& r = *reader();
    VariableRef target;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0)
            target = r.readVariable();
        else
            r.evaluate();
    }
    if (!target.isNull())
        setVariableBool(target, value);
}

void ExecSpeedCmdExecutor::getFastForward()
{
    storeBool(m_execSpeed->isFastForward());
}

void ExecSpeedCmdExecutor::getMarkRead()
{
    storeBool(m_execSpeed->isCurrentMarkRead());
}

void initExecSpeedFunctions(NativeFunctionManager& natives, std::shared_ptr<ExecSpeed> execSpeed)
{
    natives.registerFunction(0xB25A1C84, 0x8602, 0x4244, { 0xB8, 0x84, 0x79, 0x61, 0x12, 0x6A, 0x32, 0xA5 },
        [execSpeed](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 0);
            arguments.setInt32(execSpeed->isFastForward() ? 1 : 0);
        });
}

}
