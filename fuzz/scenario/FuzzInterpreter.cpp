#include "scenario/ExecutionContext.h"
#include "tests/support/scenario/VmRunner.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The input is script bytecode, run from its start over the primitive types under a small
// instruction budget (random code loops forever without one). Every failure must be a clean
// VMException with the stack and the objects released.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tyr::test::VmRunner vm;
    vm.beforeRun([](ketvm::ExecutionContext& context) { context.setInstructionBudget(20000); });
    vm.run(std::vector<uint8_t>(data, data + size));
    return 0;
}
