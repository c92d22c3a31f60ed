#pragma once

#include "scenario/CodeCmdExecutor.h"
#include "scenario/Decoder.h"

#include <cstdint>
#include <utility>

namespace tyr {

// The parts of a table-driven executor that do not depend on its class: the reader and the
// decoder of the running command (both null otherwise), and the do-nothing defaults.
class CodeCmdExecutorBase : public CodeCmdExecutor {
public:
    void pause() override {}
    void resume() override {}
    void finishNow() override {}
    void abort() override {}
    // Table-driven commands never stay pending across a save: both throw ruvo::io::IOException
    // unless an executor overrides them.
    void saveState(ruvo::io::OutputStream& stream) override;
    void restoreState(ruvo::io::InputStream& stream, int code, CodeReader* reader, Decoder* decoder,
        bool paused) override;

    // Completes the running command: tells the stored decoder Decoder::finishCommand(true) and
    // clears the stored reader and decoder. Does nothing when no command runs.
    void finishCommand();
    // The same with a result: false stops the decoder (reason 0).
    void finishCommand(bool ok);

    // Runs work of the running command that comes from outside the decoder's own calls (an input
    // callback, a window's close, a listener, a timer or poll of the executor) through
    // Decoder::runCommandWork: whatever it throws fails the command, as when the decoder's own call
    // throws. Without a running command the work runs as it is.
    template<typename Work>
    void runCommandWork(Work&& work)
    {
        auto probed = [this, &work] {
            if (OutsideWorkProbe probe = s_outsideWorkProbe)
                probe(*this);
            work();
        };
        if (Decoder* running = m_decoder)
            running->runCommandWork(probed);
        else
            probed();
    }
    // Test seam: a probe called first inside every work that runCommandWork runs, with the
    // executor, so that a test can make the work of one way in fail. None by default.
    using OutsideWorkProbe = void (*)(const CodeCmdExecutorBase& executor);
    static void setOutsideWorkProbe(OutsideWorkProbe probe) { s_outsideWorkProbe = probe; }

protected:
    CodeReader* reader() const { return m_reader; }
    Decoder* decoder() const { return m_decoder; }
    bool isRunning() const { return m_decoder != nullptr; }

    void begin(CodeReader* reader, Decoder* decoder)
    {
        m_reader = reader;
        m_decoder = decoder;
    }
    void clear()
    {
        m_reader = nullptr;
        m_decoder = nullptr;
    }
    // Runs a command's handler with the reader and decoder stored; a handler's exception leaves no
    // command running in the executor.
    template<typename Handler>
    void runCommand(CodeReader* reader, Decoder* decoder, Handler&& handler)
    {
        begin(reader, decoder);
        try {
            handler();
        } catch (...) {
            clear();
            throw;
        }
    }
    // Skips an operand block and completes the command (a code the table lacks).
    void skipAndFinish(CodeReader* reader, Decoder* decoder);
    static void skipArguments(CodeReader* reader);

private:
    static inline OutsideWorkProbe s_outsideWorkProbe = nullptr;

    CodeReader* m_reader { nullptr };
    Decoder* m_decoder { nullptr };
};

// One row of a command table: the code, flag 1 when the operand block is skipped before the
// handler runs, and the handler. A table ends with a row of code 0.
template<typename Executor>
struct CodeCmdTableRow {
    uint32_t code;
    uint8_t flag;
    void (Executor::*handler)();
};

// An executor driven by a static table. The class provides
//     static const CodeCmdTableRow<Executor>* commandTable();
// whose rows are registered in order.
template<typename Executor>
class CodeCmdExecutorImpl : public CodeCmdExecutorBase {
public:
    using Row = CodeCmdTableRow<Executor>;

    int commandCode(int index) override
    {
        const Row* row = Executor::commandTable();
        for (int i = 0; i < index && row->code != 0; ++i)
            ++row;
        return static_cast<int>(row->code);
    }

    // Finds the first row with the code; without one the operand block is skipped and the command
    // finishes. A handler's exception leaves no command running in the executor.
    void execute(int code, CodeReader* reader, Decoder* decoder) override
    {
        const Row* row = Executor::commandTable();
        while (row->code != 0 && static_cast<int>(row->code) != code)
            ++row;
        if (row->code == 0) {
            skipAndFinish(reader, decoder);
            return;
        }
        if (row->flag == 1)
            skipArguments(reader);
        runCommand(reader, decoder, [this, row] { (static_cast<Executor*>(this)->*row->handler)(); });
    }
};

// For families whose commands never wait: after the handler the command is finished unless the
// handler finished it itself.
template<typename Executor>
class NoBlockCodeCmdExecutorImpl : public CodeCmdExecutorImpl<Executor> {
public:
    void execute(int code, CodeReader* reader, Decoder* decoder) override
    {
        CodeCmdExecutorImpl<Executor>::execute(code, reader, decoder);
        this->finishCommand();
    }
};

}
