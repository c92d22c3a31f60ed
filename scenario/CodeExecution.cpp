/*
 * Runs VM code from a scenario at a start offset. Before each run, presets 0 to 2 are bound to the
 * game, system and current-frame variables, and preset 3 to the native function table. The result
 * accessors then read the top of the stack by tag. run logs a VM failure and returns false, while
 * runUnreported clears the context and rethrows. runExportedFunction finds an exported function
 * and the stop address in the scenario's EXPORT_FUNS options, runs it, and turns any exception
 * into a Failed outcome. The log helpers put a reason, a code position and the scenario path into
 * the error log.
 */
#include "scenario/CodeExecution.h"

#include "core/HandledException.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/TextEncoding.h"
#include "core/WideFormat.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/TypeManager.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrReader.h"

namespace tyr {

CodeExecution::CodeExecution(VariableManager* variables, const uint8_t* code, uint32_t codeSize, uint32_t start,
    std::shared_ptr<const ketvm::TypeManager> types, NativeFunctionManager* natives)
    : m_variables(variables)
    , m_reader(std::make_shared<ketvm::InstructionReader>(code, codeSize))
    , m_context(std::move(types), m_reader)
    , m_natives(natives)
    , m_start(start)
{
    // The reader starts at the given offset, so both run and runUnreported begin there.
    m_reader->setPosition(start);
    m_context.setNativeDispatcher(natives);
}

CodeExecution::~CodeExecution() = default;

bool CodeExecution::run()
{
    try {
        runUnreported();
        return true;
    } catch (const ketvm::VMException& exception) {
        logScriptFailure(exception.what(), m_scenario, m_start);
        return false;
    }
}

void CodeExecution::runUnreported()
{
    // A halted context is not re-entered, and its presets are not rebound.
    if (m_context.halted())
        return;
    // Presets are rebound on every run, so preset 2 is whichever frame is current at run time, not
    // at construction.
    if (m_variables) {
        m_context.setPreset(0, ketvm::ObjectRef(m_variables->gameVariables()));
        m_context.setPreset(1, ketvm::ObjectRef(m_variables->systemVariables()));
        m_context.setPreset(2, ketvm::ObjectRef(m_variables->currentFrameObject()));
    }
    if (m_natives)
        m_context.setPreset(3, ketvm::ObjectRef(m_natives->functionTable()));
    try {
        m_context.run();
    } catch (const ketvm::VMException&) {
        // Clearing empties the stack, so after a failed run resultInt and resultCodeAddress give 0
        // and resultObject gives null.
        m_context.clear();
        throw;
    }
}

int32_t CodeExecution::resultInt() const
{
    // A top value with another tag also gives 0. An Object on top, for example, makes resultInt 0.
    if (m_context.empty() || m_context.top().tag != ketvm::ValueTag::Int32)
        return 0;
    return m_context.top().i32;
}

uint32_t CodeExecution::resultCodeAddress() const
{
    if (m_context.empty() || m_context.top().tag != ketvm::ValueTag::CodeAddress)
        return 0;
    return m_context.top().code;
}

ketvm::Object* CodeExecution::resultObject() const
{
    if (m_context.empty() || m_context.top().tag != ketvm::ValueTag::Object)
        return nullptr;
    return m_context.top().object;
}

void logScriptFailure(const char* reason, const VyrReader* scenario, uint32_t codePosition)
{
    // A translation of a missing id lives only until later misses, so keep a copy of each text.
    std::u16string because = ruvo::util::formatString(ruvo::core::translate("Because: %s"), ruvo::core::translate(reason));
    // The code byte offset goes into the details. The translated headline's %s takes the scenario
    // path, or the empty text without a scenario.
    std::u16string details = ruvo::util::formatString(u"\n%s (code byte %u)", because, codePosition);
    ruvo::core::logWithDetails(ruvo::core::LogLevelError, details,
        ruvo::core::translate("Failed to evaluate expression in this scenario program.\n[%s]"),
        scenario ? scenario->path() : std::u16string());
}

void logCommandFailure(const char* reason, const VyrReader* scenario, uint32_t codePosition, int level)
{
    // Unlike logScriptFailure, the reason is decoded as UTF-8 rather than translated, and a null
    // reason becomes empty.
    std::u16string because = ruvo::util::formatString(ruvo::core::translate("Because: %s"),
        ruvo::util::decodeCString(reason ? reason : "", ruvo::util::CodePageUtf8));
    std::u16string details = ruvo::util::formatString(u"\n%s (code byte %u)", because, codePosition);
    ruvo::core::logWithDetails(level, details,
        ruvo::core::translate("Failed to run a command of this scenario program.\n[%s]"),
        scenario ? scenario->path() : std::u16string());
}

void logWorkFailure(const char* reason, const VyrReader* scenario)
{
    std::u16string because = ruvo::util::formatString(ruvo::core::translate("Because: %s"),
        ruvo::util::decodeCString(reason ? reason : "", ruvo::util::CodePageUtf8));
    // Work from outside the decoder has no code position, so only the reason goes into the
    // details.
    ruvo::core::logWithDetails(ruvo::core::LogLevelError, u"\n" + because,
        ruvo::core::translate("Failed to run a command of this scenario program.\n[%s]"),
        scenario ? scenario->path() : std::u16string());
}

ExportedCall runExportedFunction(const VyrReader& reader, VariableManager* variables, NativeFunctionManager* natives,
    const std::string& name, const std::function<void(CodeExecution&)>& pushArguments)
{
    ExportedCall call;
    VyrOptionMapPtr exports = reader.getOptionMap("EXPORT_FUNS");
    // -1 marks a missing entry. If either the function or the stop address is missing, the call
    // returns with its outcome as constructed and nothing runs.
    int32_t function = getVyrOptionInt(exports, name, -1);
    int32_t stop = getVyrOptionInt(exports, "__std_stop_exec", -1);
    if (function == -1 || stop == -1)
        return call;
    call.function = static_cast<uint32_t>(function);
    try {
        CodeExecution execution(variables, reader.code(), reader.codeLength(), call.function, reader.typeManager(),
            natives);
        execution.setScenario(&reader);
        if (pushArguments)
            pushArguments(execution);
        // Pushed after the arguments, so the stop address is on top of the stack when the function
        // starts.
        execution.pushCodeAddress(static_cast<uint32_t>(stop));
        // runUnreported lets failures reach the catch blocks below, rather than being logged as
        // expression failures.
        execution.runUnreported();
        call.outcome = ExportedCall::Halted;
        return call;
    } catch (const ruvo::core::HandledException& exception) {
        call.reason = exception.what();
        // A HandledException has already been reported, so toldAlready lets the caller avoid
        // logging it twice.
        call.toldAlready = true;
    } catch (const std::exception& exception) {
        call.reason = exception.what();
    } catch (...) {
        call.reason = "unknown exception";
    }
    call.outcome = ExportedCall::Failed;
    return call;
}

}
