#pragma once

#include "scenario/ExecutionContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tyr {

class NativeFunctionManager;
class VariableManager;
class VyrReader;

// One run of scenario bytecode from engine code: an operand expression evaluated by the code
// reader, or an exported script function called by an event handler. Built on the caller's stack,
// pushed to, run once, read and destroyed. A run fills the presets from the variable manager (game
// variables, system variables, current auto-variable frame) and the native function manager (the
// native function table); either manager may be null, which leaves its presets null.
class CodeExecution {
public:
    // The start position is clamped to the code's size, so a start past the end fails at the
    // first fetch.
    CodeExecution(VariableManager* variables, const uint8_t* code, uint32_t codeSize, uint32_t start,
        std::shared_ptr<const ketvm::TypeManager> types, NativeFunctionManager* natives);
    ~CodeExecution();

    CodeExecution(const CodeExecution&) = delete;
    CodeExecution& operator=(const CodeExecution&) = delete;

    void pushInt(int32_t value) { m_context.pushInt32(value); }
    // The cell takes its own count; the caller keeps its own.
    void pushObject(ketvm::Object* object) { m_context.pushObject(object); }
    void pushCodeAddress(uint32_t address) { m_context.pushCodeAddress(address); }

    // Runs until a halt: true then, with the stack as the code left it. A ketvm::VMException is
    // reported (logScriptFailure), the stack emptied and false returned; other exceptions reach the
    // caller. A halted execution returns true at once.
    bool run();
    // The same, but a ketvm::VMException empties the stack and reaches the caller unreported, for a
    // caller that reports the failure its own way.
    void runUnreported();

    // Views of the top cell, valid until the execution is destroyed: the value for a cell of the
    // right tag, else 0 or null (no count is added to the object).
    int32_t resultInt() const;
    uint32_t resultCodeAddress() const;
    ketvm::Object* resultObject() const;

    // The scenario whose code runs, which a failed run's report names (not owned; null: none).
    void setScenario(const VyrReader* scenario) { m_scenario = scenario; }

    ketvm::ExecutionContext& context() { return m_context; }
    const ketvm::ExecutionContext& context() const { return m_context; }
    ketvm::InstructionReader& reader() { return *m_reader; }

private:
    VariableManager* m_variables;
    std::shared_ptr<ketvm::InstructionReader> m_reader;
    ketvm::ExecutionContext m_context;
    NativeFunctionManager* m_natives;
    const VyrReader* m_scenario { nullptr };
    uint32_t m_start;
};

// Reports a failed script run at level 2: the player reads "Failed to evaluate expression in this
// scenario program." with the scenario file and where the details went; the log also has the
// translated reason and where the failing code begins (the operand, function or command). One
// damaged file often fails several runs in a row: their box is the same, so it is shown once (the
// log's repeat window).
void logScriptFailure(const char* reason, const VyrReader* scenario, uint32_t codePosition);

// Reports a command whose work threw an error other than a script error (no memory, a file that
// cannot be read, an error of the engine): the player reads "Failed to run a command of this
// scenario program." with the scenario file and where the details went; the log also has the
// error's text and where the command begins. At LogLevelWarning it goes to the log only (an error
// that was shown already).
void logCommandFailure(const char* reason, const VyrReader* scenario, uint32_t codePosition, int level);

// The same, at level 2, for work that the scenario's commands started and that the engine ended
// itself when it threw (a transition frame, a text tick, an animation task, a timer's listener):
// the same box, and the log has the error's text.
void logWorkFailure(const char* reason, const VyrReader* scenario);

// What a call of an exported script function came to. A failed call keeps what was thrown: a VM
// error's text (untranslated), another error's text, and whether it was told already (a
// ruvo::core::HandledException).
struct ExportedCall {
    enum Outcome { NotCalled, Halted, Failed };
    Outcome outcome { NotCalled };
    uint32_t function { 0 }; // where the function begins in the code
    std::string reason;
    bool toldAlready { false };
};

// Calls the script function that the scenario exports under the name ("EXPORT_FUNS"), returning
// to "__std_stop_exec": the arguments are pushed first argument first, then the return address.
// Nothing is called when either export is missing. Whatever the run throws (a script error, a
// native function without memory, a file it could not read) ends the function and is handed back
// unreported.
ExportedCall runExportedFunction(const VyrReader& reader, VariableManager* variables, NativeFunctionManager* natives,
    const std::string& name, const std::function<void(CodeExecution&)>& pushArguments);

}
