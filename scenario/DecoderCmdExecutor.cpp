#include "scenario/DecoderCmdExecutor.h"

#include "scenario/CodeReader.h"
#include "scenario/Decoder.h"

namespace tyr {

namespace {

constexpr uint8_t kEndOfOperands = 0xFF;

}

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
    CodeReader& r = *reader();
    bool condition = true;
    bool hasTarget = false;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            condition = r.readBool();
        } else if (tag == 1) {
            target = r.readCodeAddress();
            hasTarget = true;
        } else {
            r.evaluate();
        }
    }
    return hasTarget && condition;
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
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0)
            condition = r.readBool();
        else
            r.evaluate();
    }
    if (!condition)
        return;
    int32_t offset = 0;
    if (r.popReturnAddress(offset))
        r.setPosition(offset);
    else
        finishCommand(false);
}

void DecoderCmdExecutor::pushReturnAddresses()
{
    CodeReader& r = *reader();
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0)
            r.pushReturnAddress(static_cast<int32_t>(r.readCodeAddress()));
        else
            r.evaluate();
    }
}

void DecoderCmdExecutor::dropReturnAddress()
{
    int32_t ignored = 0;
    reader()->popReturnAddress(ignored);
}

void DecoderCmdExecutor::setOption()
{
    CodeReader& r = *reader();
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0)
            decoder()->setContinuous(r.readBool());
        else if (tag == 1)
            decoder()->setTimeSlice(r.readInt());
        else
            r.evaluate();
    }
}

}
