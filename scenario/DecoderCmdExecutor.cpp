/*
 * Runs the decoder's control commands through a row table ending in a null row: each row ties a
 * code to its member handler. Each handler reads its operand block from the decoder's code reader.
 * It then moves the reader's position, changes its return-address stack, or sets the decoder's
 * continuous flag and time slice. End stops the decoder with reason 1.
 */
#include "scenario/DecoderCmdExecutor.h"

#include "scenario/CodeReader.h"
#include "scenario/Decoder.h"
#include "scenario/OperandTable.h"

#include <optional>

namespace tyr {

const CodeCmdTableRow<DecoderCmdExecutor>* DecoderCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<DecoderCmdExecutor> rows[] = {
        { End, 1, &DecoderCmdExecutor::end },
        { Jump, 0, &DecoderCmdExecutor::jump },
        { Call, 0, &DecoderCmdExecutor::call },
        { Return, 0, &DecoderCmdExecutor::doReturn },
        { PushReturnAddresses, 0, &DecoderCmdExecutor::pushReturnAddresses },
        { DropReturnAddress, 1, &DecoderCmdExecutor::dropReturnAddress },
        { SetOption, 0, &DecoderCmdExecutor::setOption },
        { 0, 0, nullptr },
    };
    return rows;
}

void DecoderCmdExecutor::end()
{
    decoder()->stop(1);
}

bool DecoderCmdExecutor::readBranch(uint32_t& target)
{
    bool condition = true;
    std::optional<uint32_t> address;
    // The condition stays true when the block has no tag 0 operand.
    readOperandBlock(*reader(), { { 0, condition }, Operand::codeAddress(1, address) });
    if (address)
        target = *address;
    // A branch is taken only when a target address was read and the condition holds; with no
    // address, target keeps the caller's value.
    return address && condition;
}

void DecoderCmdExecutor::jump()
{
    uint32_t target = 0;
    if (readBranch(target))
        reader()->setPosition(target);
}

void DecoderCmdExecutor::call()
{
    uint32_t target = 0;
    if (readBranch(target))
        reader()->call(static_cast<int32_t>(target));
}

void DecoderCmdExecutor::doReturn()
{
    CodeReader& r = *reader();
    bool condition = true;
    readOperandBlock(r, { { 0, condition } });
    if (!condition)
        return;
    int32_t offset = 0;
    // A return with an empty return-address stack ends the command as failed rather than moving
    // the position.
    if (r.popReturnAddress(offset))
        r.setPosition(offset);
    else
        finishCommand(false);
}

void DecoderCmdExecutor::pushReturnAddresses()
{
    CodeReader& r = *reader();
    // Every tag 0 code address in the block is pushed, in block order.
    readOperandBlock(r, {
        Operand::onCodeAddress(0, [&r](uint32_t address) { r.pushReturnAddress(static_cast<int32_t>(address)); }),
    });
}

void DecoderCmdExecutor::dropReturnAddress()
{
    int32_t ignored = 0;
    // The popped address is discarded.
    reader()->popReturnAddress(ignored);
}

void DecoderCmdExecutor::setOption()
{
    Decoder& d = *decoder();
    // Each setting changes only when its operand is present.
    readOperandBlock(*reader(), {
        Operand::onBool(0, [&d](bool continuous) { d.setContinuous(continuous); }),
        Operand::onInt(1, [&d](int32_t slice) { d.setTimeSlice(slice); }),
    });
}

}
