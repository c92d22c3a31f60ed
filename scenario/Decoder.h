#pragma once

#include "core/TimerTask.h"
#include "scenario/CodeReader.h"
#include "scenario/ContextHolder.h"
#include "scenario/PauseState.h"

#include <cstdint>
#include <exception>
#include <vector>

namespace tyr {

class CodeCmdExecutor;
class DecoderListener;
class NativeFunctionManager;
class VariableManager;
class VyrReader;

// Runs the scenario: walks the code unit by unit through its code reader, hands text to the
// default executor and commands to the executors registered under their codes, and stops at the
// end unit. A command either completes at once or leaves the decoder executing until its executor
// calls finishCommand. Without the continuous flag one timer run decodes one unit; with it, a run
// decodes until its time slice is used up or a command blocks. Main thread only.
//
// Every call into an executor goes through runCommandWork: whatever the command's work throws
// fails the command (failCommand) instead of leaving the decoder executing a command that never
// ends.
//
// Code units are 1, 2 or 4 bytes (code-text code page 1200: 2, 12000: 4, else 1): 0 is padding,
// 0x1A ends the scenario, 0x1B begins a command and is followed by a u16 command index, any other
// unit is text.
class Decoder final : public ruvo::core::TimerTask, public PauseListener, public ContextHolder {
public:
    enum State : int32_t {
        Stopped = 0,
        Running = 1,
        Executing = 2,
        Paused = 3,
        PausedExecuting = 4,
    };
    static constexpr int32_t kDefaultTimeSlice = 200;
    static constexpr int32_t kNoCommand = -2;
    static constexpr int32_t kTextCommand = -1;
    static constexpr size_t kInitialTableSize = 1024;

    // The managers may be null (scripts then see null presets). The reader must outlive the decoder.
    Decoder(VariableManager* variables, NativeFunctionManager* natives, VyrReader& reader);
    ~Decoder() override;

    // Registers every code the executor lists: -1 makes it the default executor, codes 0 to 0xFFFF
    // take their table slot (the table grows to code + 10 slots when needed); a later registration
    // replaces an earlier one. Not owned.
    void registerExecutor(CodeCmdExecutor* executor);
    // The executor for a code: -1 the default executor; null for anything unregistered.
    CodeCmdExecutor* executorFor(int32_t code) const;
    size_t executorTableSize() const { return m_executors.size(); }
    // Appends a non-null listener unless present. Not owned.
    void addListener(DecoderListener* listener);

    // Only when stopped: sets the position, runs, and schedules the timer task at once.
    bool start(int32_t offset);
    // Stops and tells every listener the reason, in registration order.
    void stop(int32_t reason);
    // Called by the executor whose command completes. False first stops the decoder (reason 0).
    void finishCommand(bool ok);
    bool isExecutingText() const;
    // Runs work of the running command: the decoder's own calls into its executor, and the
    // executors' timers and events that advance or end it. Whatever the work throws fails the
    // command (failCommand); nothing escapes.
    template<typename Work>
    void runCommandWork(Work&& work)
    {
        try {
            work();
        } catch (...) {
            failCommand(std::current_exception());
        }
    }
    // The running command threw the error: it is reported once, naming the scenario and the log
    // (a script error as such; a ruvo::core::HandledException, reported already, to the log
    // only), the executor is aborted and the decoder stops as after a failed command (reason 0;
    // a script error: reason 1, the code ran out), so that the game ends. Never throws: what it
    // cannot do (the report's text, the abort, a listener told of the stop) goes to the log.
    void failCommand(std::exception_ptr error) noexcept;
    // Skips through text and immediate commands until a command stays pending.
    void skipFeed();

    State state() const { return m_state; }
    // Whether the last stop came from the code running out without its end unit (code cut off or
    // damaged, so that it was walked past its end or ended inside a command); false again at the
    // next start.
    bool codeRanOut() const { return m_codeRanOut; }
    CodeReader& codeReader() { return m_codeReader; }
    int32_t currentCommandCode() const { return m_current.code; }
    int32_t currentCommandPosition() const { return m_current.position; }
    CodeCmdExecutor* currentExecutor() const { return m_current.executor; }
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool continuous) { m_continuous = continuous; }
    int32_t timeSlice() const { return m_timeSlice; }
    void setTimeSlice(int32_t milliseconds) { m_timeSlice = milliseconds; }
    int32_t pauseCount() const { return m_pauseCount; }
    // How many times the scenario has waited: a command that did not complete inside its execute
    // call, or a running command that a load brought back. Never reset.
    uint64_t waitCount() const { return m_waitCount; }

    // Timer task: decodes one unit, or with the continuous flag until the slice is used up.
    void run() override;
    // Pause listener: only the changes between 0 and 1 of the count change the state.
    void onPause(const PauseEvent& event) override;
    void onResume(const PauseEvent& event) override;
    // Context holder. The abort of a running command that reset makes, and the restore of a
    // pending command in postLoad, are the command's work: an error there (other than a damaged
    // saved state, ruvo::io::IOException, which fails the load) fails the command (failCommand).
    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;
    bool postLoad() override;

private:
    struct Command {
        int32_t code { kNoCommand };
        CodeCmdExecutor* executor { nullptr };
        int32_t position { -1 };
    };

    // failCommand; without abortExecutor the executor is not asked to abort (its abort is what
    // failed).
    void endFailedCommand(std::exception_ptr error, bool abortExecutor) noexcept;
    // Decodes one unit (only when running).
    void step();
    void execute(int32_t code, CodeCmdExecutor* executor, int32_t position);
    void scheduleNow() { ruvo::core::TimerTask::scheduleAfter(this, 0); }

    CodeReader m_codeReader;
    VyrReader& m_reader;
    std::vector<DecoderListener*> m_listeners;
    State m_state { Stopped };
    std::vector<CodeCmdExecutor*> m_executors;
    CodeCmdExecutor* m_defaultExecutor { nullptr };
    Command m_current;
    int32_t m_pendingCode { kNoCommand };
    int32_t m_pendingPosition { -1 };
    std::vector<uint8_t> m_pendingState;
    int32_t m_pauseCount { 0 };
    bool m_continuous { false };
    bool m_codeRanOut { false };
    int32_t m_timeSlice { kDefaultTimeSlice };
    uint64_t m_waitCount { 0 };
};

}
