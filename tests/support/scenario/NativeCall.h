#pragma once

#include "scenario/ExecutionContext.h"
#include "scenario/NativeFunctionManager.h"

#include <string>

namespace tyr::test {

// Calls the native registered under the 16 id bytes (in stored order) as a scenario's native-call
// instruction does, through a function table made for it alone, on the cells of the context.
// Whatever the native throws reaches the caller; an id no native has throws std::logic_error.
void callNativeById(NativeFunctionManager& natives, const std::string& idBytes, ketvm::ExecutionContext& context);

}
