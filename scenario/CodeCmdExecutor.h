#pragma once

namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr {

class CodeReader;
class Decoder;

// A family of script commands run by the decoder. The decoder enumerates the codes with
// commandCode and calls execute when it meets one of them; the executor reads the command's
// operand block through the code reader.
class CodeCmdExecutor {
public:
    virtual ~CodeCmdExecutor() = default;

    // The code of the i-th command; 0 ends the list, -1 asks to become the default (text) executor.
    virtual int commandCode(int index) = 0;
    // Runs one command; the reader stands at the command's operand block (or, for the default
    // executor, at the text). The command completes inside the call (the executor calls
    // Decoder::finishCommand before returning) or later, when the executor calls it.
    virtual void execute(int code, CodeReader* reader, Decoder* decoder) = 0;
    // The game was paused or resumed while this executor's command runs.
    virtual void pause() = 0;
    virtual void resume() = 0;
    // The player asked to skip: complete the running command at once if the command allows it.
    virtual void finishNow() = 0;
    // Whether the running command waits for the player (a click, a choice, an event such as a
    // button's) rather than for its own work or time to end it.
    virtual bool isWaitingForPlayer() const { return false; }
    // The decoder is being reset: drop the running command.
    virtual void abort() = 0;
    // Writes what is needed to resume the running command.
    virtual void saveState(ruvo::io::OutputStream& stream) = 0;
    // Re-enters a running command from the saved bytes after a context load; may throw
    // ruvo::io::IOException.
    virtual void restoreState(ruvo::io::InputStream& stream, int code, CodeReader* reader, Decoder* decoder,
        bool paused) = 0;
};

}
