#pragma once

#include "core/TimerTask.h"
#include "scenario/CodeCmdExecutor.h"

#include <cstdint>
#include <memory>

namespace tyr {

class ExecSpeed;

// Command 0x3c: waits a number of milliseconds while the decoder stays executing, then finishes
// the command from its timer task. The wait keeps its remaining time while the game is paused,
// can be skipped by the player and ends at once during fast forward, each unless the script
// forbids it. Not a context holder: a running wait is saved through the decoder's pending command.
// Main thread only.
class WaitCmdExecutor final : public CodeCmdExecutor, public ruvo::core::TimerTask {
public:
    static constexpr int kWaitCode = 0x3c;

    enum State : int32_t {
        Idle = 0,
        Waiting = 1,
        Paused = 2,
    };

    // The execution-speed state may be null (fast forward then counts as off).
    explicit WaitCmdExecutor(std::shared_ptr<ExecSpeed> execSpeed);
    ~WaitCmdExecutor() override;

    int commandCode(int index) override { return index == 0 ? kWaitCode : 0; }
    // Operands: tag 0 milliseconds (0), tag 1 keep waiting during fast forward (false), tag 2
    // skippable (true). A wait of 0 ms or less, or a skippable wait during fast forward unless tag 1
    // holds, finishes at once; otherwise the command stays pending until the time has passed.
    void execute(int code, CodeReader* reader, Decoder* decoder) override;
    // Waiting: keep the time left and stop the timer.
    void pause() override;
    // Paused: wait the kept time from now.
    void resume() override;
    // Waiting and skippable: end the wait now.
    void finishNow() override;
    void abort() override;
    // Byte skippable, int64 remaining nanoseconds.
    void saveState(ruvo::io::OutputStream& stream) override;
    // Reads what saveState wrote (ruvo::io::IOFormatException when short; a negative time counts as
    // 0) and, unless a wait is already running, waits the rest (paused: keeps it until resume).
    void restoreState(ruvo::io::InputStream& stream, int code, CodeReader* reader, Decoder* decoder,
        bool paused) override;

    // The wait's time is up: ends the wait, as the decoder's work of the command.
    void run() override;

    State state() const { return m_state; }
    bool isSkippable() const { return m_skippable; }

private:
    // Nanoseconds until the timer's due time; 0 when it is not scheduled or already due.
    int64_t timeLeft() const;
    // Stops the timer, finishes the kept decoder's command and goes idle.
    void endWait();

    std::shared_ptr<ExecSpeed> m_execSpeed;
    State m_state { Idle };
    Decoder* m_decoder { nullptr };
    bool m_skippable { true };
    int64_t m_remaining { 0 };
};

}
