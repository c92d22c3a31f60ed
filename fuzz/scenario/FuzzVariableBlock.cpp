// Loads the input as a saved game block ("VarG" followed by references of other holders) or a
// system block ("VarS"). A block that loads must save and load again.
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "fuzz/scenario/VariableBlockScenario.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tyr::fuzz::variableblock;
    static tyr::VariableManager manager(scenario());
    ruvo::io::MemoryInputStream in(data, data + size);
    try {
        if (manager.loadGameVariables(in)) {
            std::vector<tyr::VariableRef> references;
            while (in.remaining())
                references.push_back(manager.readReference(in));
            std::vector<uint8_t> saved = saveGame(manager);
            cutCycles(manager);
            manager.resetGameVariables();
            ruvo::io::MemoryInputStream again(saved.data(), saved.data() + saved.size());
            try {
                manager.loadGameVariables(again);
            } catch (const ruvo::io::IOException&) {
                __builtin_trap(); // a block this engine saved must load
            }
        } else {
            manager.loadSystemVariables(in);
        }
    } catch (const ruvo::io::IOException&) {
    }
    cutCycles(manager);
    manager.resetGameVariables();
    manager.resetSystemVariables();
    return 0;
}
