#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

namespace tyr {

// The decoder's own control commands: 1 end, 2 jump, 3 call, 4 return, 5 push return addresses,
// 6 drop a return address, 7 set the continuous flag and the time slice. Operands with tags a
// command does not know are evaluated and discarded, in block order. All but 1 finish at once.
class DecoderCmdExecutor final : public NoBlockCodeCmdExecutorImpl<DecoderCmdExecutor> {
public:
    enum Code : uint32_t {
        End = 1,
        Jump = 2,
        Call = 3,
        Return = 4,
        PushReturnAddresses = 5,
        DropReturnAddress = 6,
        SetOption = 7,
    };

    static const CodeCmdTableRow<DecoderCmdExecutor>* commandTable();

private:
    void end();
    void jump();
    void call();
    void doReturn();
    void pushReturnAddresses();
    void dropReturnAddress();
    void setOption();

    // Reads a jump or call block: tag 0 the condition (default true), tag 1 the target.
    bool readBranch(uint32_t& target);
};

}
