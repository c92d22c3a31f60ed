#pragma once

#include "input/events/EventManager.h"
#include "scenario/Decoder.h"
#include "scenario/DecoderCmdExecutor.h"
#include "scenario/DecoderListener.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tyr::test {

// A scenario run by a real decoder with the event manager's commands: the game variables are 24
// int32 members v0 .. v23 that handler code writes and the test reads. The test writes the code with
// the helpers below, calls load(), adds its handlers and sources, then start() and pump().
class EventScenario {
public:
    using Op = CommandAssembler;
    using E = ExpressionAssembler;
    using Label = CodeAssembler::Label;

    static constexpr int kVariableCount = 24;
    static constexpr uint16_t kReturn = 4;

    struct StopRecorder final : DecoderListener {
        void stopped(Decoder&, int32_t reason) override { reasons.push_back(reason); }
        std::vector<int32_t> reasons;
    };

    // Command 0x3f0 blocks until the test releases it (a handler that is still running).
    static constexpr uint16_t kBlock = 0x3f0;
    class BlockingCommand final : public CodeCmdExecutorImpl<BlockingCommand> {
    public:
        static const CodeCmdTableRow<BlockingCommand>* commandTable();
        bool isBlocking() const { return isRunning(); }
        void release() { finishCommand(); }
        // Saved while blocking, it goes on at once after the load.
        void saveState(ruvo::io::OutputStream&) override {}
        void restoreState(ruvo::io::InputStream&, int, CodeReader* reader, Decoder* decoder, bool) override
        {
            begin(reader, decoder);
            finishCommand();
        }

    private:
        void block() {}
    };

    EventScenario();
    ~EventScenario();

    // Code.
    Op& code() { return m_code; }
    Label newLabel() { return m_code.newLabel(); }
    EventScenario& bind(Label label);
    // A command that only evaluates the expression (decoder command 2 with no target).
    EventScenario& evaluate(std::function<void(E&)> expression);
    EventScenario& set(int variable, int32_t value);
    EventScenario& increment(int variable);
    EventScenario& copy(int from, int to);
    // The decoder's return: the end of a handler.
    EventScenario& ret();
    EventScenario& end();
    EventScenario& command(uint16_t code, const std::vector<Op::Operand>& operands = {});
    // 0x1b0 and 0x1b3 binding v0 .. v(count-1) to the argument variables.
    EventScenario& wait() { return command(0x1b0); }
    EventScenario& block() { return command(kBlock); }
    EventScenario& bindArguments(int first, int count);

    // A string object of the text (one byte per unit, the scenario's code page 932).
    Op::Operand text(uint8_t tag, const std::string& bytes) const;
    uint32_t int8Type() const { return m_int8Type; }

    // A reference to game variable v<index>, as an operand or inside an expression.
    static Op::Operand variable(uint8_t tag, int index);
    static void pushVariable(E& e, int index) { e.presetReference(0).member(index); }
    // Index of a native in the scenario's import list (added on first use); call before load().
    int32_t importNative(const std::string& hex);
    // An operand calling import `index` with the arguments pushed by `push`.
    static Op::Operand callNative(uint8_t tag, int32_t index, uint8_t argumentCount, std::function<void(E&)> push);

    // Reads the scenario and builds the runtime: variables, natives (bound), decoder with its own
    // commands and the event manager's. `before` runs after the managers exist and before the
    // natives are bound, so a test can register its own natives and executors.
    void load(std::function<void()> before = nullptr);
    uint32_t offsetOf(Label label) { return m_builder.code().offsetOf(label); }
    void start(uint32_t offset = 0);
    // Runs the decoder and delivers posted messages until nothing is left to do now.
    void pump();

    int32_t var(int index) const;

    // Holders saved and loaded with the game, in this order after the variables and the decoder.
    std::vector<ContextHolder*> holders;
    std::vector<uint8_t> save();
    // Resets every holder, restarts the decoder as the context manager does, loads and post-loads.
    bool restore(const std::vector<uint8_t>& bytes);

    ScenarioBuilder& builder() { return m_builder; }

    VyrReader reader;
    std::unique_ptr<VariableManager> variables;
    std::unique_ptr<NativeFunctionManager> natives;
    std::unique_ptr<Decoder> decoder;
    DecoderCmdExecutor decoderCommands;
    BlockingCommand blocker;
    std::unique_ptr<EventManager> events;
    std::unique_ptr<EventManagerCmdExecutor> eventCommands;
    StopRecorder stops;

private:
    ScenarioBuilder m_builder;
    Op m_code;
    std::vector<std::string> m_imports;
    uint32_t m_int8Type { 0 };
};

// The 16 bytes of a native id written as 32 hexadecimal digits.
std::string idBytesFromHex(const std::string& hex);

}
