#pragma once

#include "scenario/NativeArguments.h"

#include <cstdint>

namespace tyr {

// The arguments of an input native, with or without an int result in the cell below the first
// argument; see NativeArgumentCells for the layout and the checks.
class InputNativeArguments : public NativeArgumentCells {
public:
    InputNativeArguments(ketvm::ExecutionContext& context, uint32_t count, bool hasResult)
        : NativeArgumentCells(context, count, hasResult)
    {
    }

    void setResult(int32_t value) { resultCell().setInt32(value); }
};

}
