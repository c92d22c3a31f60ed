/*
 * Runs the fast-forward script commands against a shared ExecSpeed and registers a native that
 * reports fast forward to the VM. Each handler reads its operand block and acts only when the
 * operand was given. The two query commands share storeBool, which writes the result into the
 * variable named by tag 0.
 */
#include "message/ExecSpeedCmdExecutor.h"

#include "scenario/OperandTable.h"
#include "scenario/ExecSpeed.h"
#include "scenario/NativeArguments.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VariableManager.h"

#include <optional>

namespace tyr {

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
    std::optional<bool> enabled;
    readOperandBlock(*reader(), { { 0, enabled } });
    // An absent operand leaves the setting unchanged.
    if (enabled)
        m_execSpeed->setEnabled(*enabled);
}

void ExecSpeedCmdExecutor::setMark()
{
    std::optional<int32_t> mark;
    readOperandBlock(*reader(), { { 0, mark } });
    // Both an absent operand and -1 leave the current mark unchanged.
    if (mark && *mark != -1)
        m_execSpeed->setMark(*mark);
}

void ExecSpeedCmdExecutor::storeBool(bool value)
{
    VariableRef target;
    readOperandBlock(*reader(), { { 0, target } });
    // Without a target the value is computed and then dropped.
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
            // Takes 0 arguments and returns its answer through setInt32.
            NativeArguments arguments(context, 0);
            arguments.setInt32(execSpeed->isFastForward() ? 1 : 0);
        });
}

}
