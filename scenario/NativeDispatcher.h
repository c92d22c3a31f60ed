#pragma once

#include <cstdint>

namespace ketvm {

class ExecutionContext;

// What the native-call instruction (0xfe) calls through. Each entry of the native function table
// holds two 64-bit handles: "fun" names a call entry and "data" the registered function that the
// entry invokes. The VM never takes a handle for an address (script code can write the table like
// any other object); it passes both to the dispatcher installed in the context, which resolves them.
class NativeDispatcher {
public:
    virtual ~NativeDispatcher() = default;

    // Calls the entry that fun names with the context and data. A native finds its arguments below
    // the top cell (the last argument directly below the top), writes its result into the cell
    // below its first argument, and pushes and pops nothing. Throws VMException
    // "Invalid native function call." when fun or data names nothing, and whatever the native raises.
    virtual void callNative(ExecutionContext& context, uint64_t fun, uint64_t data) = 0;
};

}
