#pragma once

#include "scenario/ExecutionContext.h"
#include "scenario/Object.h"
#include "scenario/Type.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ketvm {
class TypeManager;
}

namespace tyr::test {

// Runs script VM code in a fresh execution context over a type table whose first nine types are
// the primitive kinds (type index = kind: 0 int8 ... 8 code address). Tests add their own types,
// set presets and a native dispatcher, push arguments, run, and then read the stack.
class VmRunner {
public:
    VmRunner();
    ~VmRunner();

    ketvm::TypeManager& types() { return *m_types; }
    uint32_t addType(ketvm::TypePtr type, const std::string& name = {});
    ketvm::TypePtr typeAt(uint32_t index) const;

    void setPreset(uint32_t index, ketvm::ObjectRef object) { m_presets.at(index) = std::move(object); }
    void setNativeDispatcher(ketvm::NativeDispatcher* dispatcher) { m_natives = dispatcher; }
    // Called with the fresh context before the run (to push arguments).
    void beforeRun(std::function<void(ketvm::ExecutionContext&)> prepare) { m_prepare = std::move(prepare); }

    // Runs the code from the start position; returns "" when it halted, else the VMException's
    // text. The previous run's context is destroyed first.
    std::string run(std::vector<uint8_t> code, uint32_t start = 0);
    // The context of the last run, with what the run left on the stack.
    ketvm::ExecutionContext& context() { return *m_context; }
    // The stack of the last run, bottom first, one cell per word: "i32:5", "i64:-1", "f32:1.5",
    // "f64:2", "obj:null" / "obj", "ref:null" / "ref+offset", "code:105".
    std::string stack() const;
    // Position of the reader after the last run.
    uint32_t position() const;

private:
    std::shared_ptr<ketvm::TypeManager> m_types;
    std::vector<ketvm::ObjectRef> m_presets;
    ketvm::NativeDispatcher* m_natives { nullptr };
    std::function<void(ketvm::ExecutionContext&)> m_prepare;
    std::vector<uint8_t> m_code;
    std::unique_ptr<ketvm::ExecutionContext> m_context;
};

// The text of a cell in VmRunner::stack()'s form.
std::string describeCell(const ketvm::Value& cell);

}
