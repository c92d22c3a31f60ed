/*
 * Runs short programs through VmRunner with an instruction budget set on each run's
 * ExecutionContext through the beforeRun hook. It checks that a run fails with the budget message
 * once the budget is used up, and otherwise ends normally.
 */
#include "scenario/ExecutionContext.h"
#include "tests/scenario/VmTestCases.h"

using namespace ketvm;
using namespace tyr::test;

namespace {

// 0x54 pushes a zero, 0xff halts, 0x08 jumps to an absolute address.
const std::vector<uint8_t> kThreePushesAndHalt { 0x54, 0x54, 0x54, 0xff };
const std::vector<uint8_t> kEndlessLoop { 0x08, 0, 0, 0, 0 };

}

TEST(InstructionBudgetTest, CountsEveryInstructionOfARunOnlyWhenSet)
{
    struct Case {
        uint64_t budget;
        const std::vector<uint8_t>* code;
        std::string result;
    };
    // The three pushes plus the halt make four instructions. A budget of 4 covers them, 3 fails at
    // the halt, and 0 sets no limit. The loop never halts, so any nonzero budget ends it.
    const Case cases[] = {
        { 0, &kThreePushesAndHalt, "" },
        { 4, &kThreePushesAndHalt, "" },
        { 3, &kThreePushesAndHalt, "Instruction budget exhausted." },
        { 1000, &kEndlessLoop, "Instruction budget exhausted." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        VmRunner vm;
        vm.beforeRun([budget = c.budget](ExecutionContext& context) { context.setInstructionBudget(budget); });
        EXPECT_EQ(vm.run(*c.code), c.result);
        if (c.budget == 3) {
            EXPECT_EQ(vm.stack(), "i32:0 i32:0 i32:0"); // failed like an instruction: the stack is kept
        }
    }
}
