#pragma once

#include "scenario/Forward.h"
#include "scenario/NativeDispatcher.h"
#include "scenario/NativeFunctionId.h"
#include "scenario/Object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ketvm {
class ExecutionContext;
}

namespace tyr {
class VyrOptionTuple;
using VyrOptionTuplePtr = std::shared_ptr<VyrOptionTuple>;
}

namespace tyr {

// An engine function that script code calls. It follows the native calling convention: the
// arguments are in the cells below the top (the last one directly below the top), the result goes
// into the cell below the first argument, nothing is pushed or popped, and bad input throws
// ketvm::VMException ("Short stack size.", "Type mismatch.").
using NativeFunction = std::function<void(ketvm::ExecutionContext&)>;

// The registry of natives and the native function table of the bound scenario (the VM's preset 3).
// Subsystems register their natives at start-up; binding turns the scenario's import list
// ("IMPORT_FUNS") into the table whose element i the native-call instruction with index i calls.
// Main thread only.
//
// Each table element is a record {"fun": int64, "data": int64}. The handles are not addresses:
// "fun" is kCallEntry for a filled element and "data" a registration number of this manager, so a
// script that writes the table can only make a call fail, never jump anywhere.
class NativeFunctionManager final : public ketvm::NativeDispatcher {
public:
    static constexpr uint64_t kCallEntry = 1;

    NativeFunctionManager();
    ~NativeFunctionManager() override;

    NativeFunctionManager(const NativeFunctionManager&) = delete;
    NativeFunctionManager& operator=(const NativeFunctionManager&) = delete;

    // Adds the function under the id; an id already registered keeps its first function.
    void registerFunction(uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t (&data4)[8], NativeFunction function);
    void registerFunction(const NativeFunctionId& id, NativeFunction function);
    bool isRegistered(const NativeFunctionId& id) const;

    // Binds the import list: an absent or empty list binds nothing and succeeds (the current
    // table stays); otherwise the current table becomes createFunctionTable's result (also when
    // that is null) and the result is whether it is not null.
    bool bindScenarioFunctions(const VyrOptionTuplePtr& imports);
    // A new table for the list, or null when an element is not a binary node or names an id that
    // is not registered (both reported at log level 2). Empty binaries leave their element empty.
    ketvm::ObjectRef createFunctionTable(const VyrOptionTuplePtr& imports);

    // The current table, or null before the first successful binding.
    ketvm::Object* functionTable() const { return m_table.get(); }

    // Calls the registered function that data names; "Invalid native function call." for handles
    // this manager did not hand out.
    void callNative(ketvm::ExecutionContext& context, uint64_t fun, uint64_t data) override;

private:
    std::map<std::string, size_t> m_registry; // key bytes -> index into m_functions
    std::vector<NativeFunction> m_functions;   // in registration order; handle = index + 1
    ketvm::ObjectRef m_table;
};

// The 16 bytes as 32 lower-case hexadecimal digits in stored order (any length: two digits per byte).
std::u16string nativeFunctionIdToHex(const std::string& bytes);

}
