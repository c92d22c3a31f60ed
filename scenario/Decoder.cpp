#include "scenario/Decoder.h"

#include "core/ByteArrayOutputStream.h"
#include "core/HandledException.h"
#include "core/Log.h"
#include "core/Clock.h"
#include "core/MessageCatalog.h"
#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/MemoryInputStream.h"
#include "core/OutputStream.h"
#include "core/ReadInChunks.h"
#include "platform/MessageId.h"
#include "scenario/CodeCmdExecutor.h"
#include "scenario/CodeExecution.h"
#include "scenario/CodePosition.h"
#include "scenario/DecoderListener.h"
#include "scenario/VMException.h"
#include "scenario/VyrReader.h"

#include <algorithm>

namespace tyr {

namespace {

constexpr uint32_t kPaddingUnit = 0;
constexpr uint32_t kEndUnit = 0x1A;
constexpr uint32_t kCommandUnit = 0x1B;
constexpr int32_t kMaxCommandCode = 0xFFFF;

uint32_t clockMilliseconds()
{
    return static_cast<uint32_t>(ruvo::core::getClockTimeNs() / 1000000);
}

// n bytes of a saved executor state, read in pieces so that a corrupt count cannot make us
// allocate more than the stream holds.
std::vector<uint8_t> readStateBytes(ruvo::io::InputStream& stream, uint32_t n)
{
    std::vector<uint8_t> bytes;
    ruvo::io::readFullyInChunks(stream, n, [&bytes](size_t done, size_t size) {
        bytes.resize(done + size);
        return bytes.data() + done;
    });
    return bytes;
}

// Runs the work; when it throws, the log has the message (an id of the catalog) and the error's
// text, and the answer is false.
template<typename Work>
bool logIfFails(const char* message, Work&& work) noexcept
{
    try {
        work();
        return true;
    } catch (const std::exception& exception) {
        ruvo::core::log(ruvo::core::LogLevelWarning, u"%s: %hs", ruvo::core::translate(message), exception.what());
    } catch (...) {
        ruvo::core::log(ruvo::core::LogLevelWarning, u"%s: %hs", ruvo::core::translate(message), "unknown exception");
    }
    return false;
}

}

Decoder::Decoder(VariableManager* variables, NativeFunctionManager* natives, VyrReader& reader)
    : m_codeReader(variables, natives, reader)
    , m_reader(reader)
    , m_executors(kInitialTableSize, nullptr)
{
}

Decoder::~Decoder() = default;

void Decoder::registerExecutor(CodeCmdExecutor* executor)
{
    if (!executor)
        return;
    for (int i = 0;; ++i) {
        int code = executor->commandCode(i);
        if (code == 0)
            break;
        if (code == kTextCommand) {
            m_defaultExecutor = executor;
            continue;
        }
        // The code holds only 16-bit command indexes; other codes could never be met.
        if (code < 0 || code > kMaxCommandCode)
            continue;
        if (static_cast<size_t>(code) >= m_executors.size())
            m_executors.resize(static_cast<size_t>(code) + 10, nullptr);
        m_executors[static_cast<size_t>(code)] = executor;
    }
}

CodeCmdExecutor* Decoder::executorFor(int32_t code) const
{
    if (code == kTextCommand)
        return m_defaultExecutor;
    if (code < 0 || static_cast<size_t>(code) >= m_executors.size())
        return nullptr;
    return m_executors[static_cast<size_t>(code)];
}

void Decoder::addListener(DecoderListener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

bool Decoder::start(int32_t offset)
{
    if (m_state != Stopped)
        return false;
    m_codeReader.setPosition(offset);
    m_codeRanOut = false;
    m_state = Running;
    scheduleNow();
    return true;
}

void Decoder::stop(int32_t reason)
{
    m_state = Stopped;
    cancel();
    // A listener may add listeners; walk by index over the list as it was.
    const size_t count = m_listeners.size();
    for (size_t i = 0; i < count && i < m_listeners.size(); ++i) {
        if (m_listeners[i])
            m_listeners[i]->stopped(*this, reason);
    }
}

void Decoder::finishCommand(bool ok)
{
    if (!ok)
        stop(0);
    if (m_state == PausedExecuting) {
        m_state = Paused;
    } else if (m_state == Executing) {
        m_state = Running;
        scheduleNow();
    }
    m_current = Command();
}

bool Decoder::isExecutingText() const
{
    return (m_state == Executing || m_state == PausedExecuting) && m_current.code == kTextCommand;
}

void Decoder::skipFeed()
{
    if (m_state == Executing && m_current.code == kTextCommand) {
        for (;;) {
            if (m_state == Executing && m_current.code == kTextCommand)
                runCommandWork([this] { m_current.executor->finishNow(); });
            if (m_state != Running)
                return;
            cancel();
            step();
        }
    }
    if ((m_state == Executing || m_state == PausedExecuting) && m_current.executor)
        runCommandWork([this] { m_current.executor->finishNow(); });
}

void Decoder::run()
{
    const uint32_t t0 = clockMilliseconds();
    step();
    while (m_state == Running && m_continuous) {
        if (int64_t(clockMilliseconds() - t0) >= int64_t(m_timeSlice))
            break;
        step();
    }
}

void Decoder::step()
{
    if (m_state != Running)
        return;
    const int32_t position = m_codeReader.position();
    const uint32_t unit = m_codeReader.peekUnit();
    if (unit == kEndUnit) {
        // Fewer bytes than a unit left: the code was walked off its end, as only cut or damaged
        // code is.
        const uint32_t length = m_codeReader.codeLength();
        m_codeRanOut = length > 0 && length - uint32_t(position) < m_codeReader.unitSize();
        stop(1);
        return;
    }
    if (unit == kCommandUnit) {
        m_codeReader.advanceUnit();
        uint16_t code = 0;
        if (!m_codeReader.readUInt16(code)) {
            // The code ends inside the command index: that is the end of the scenario.
            m_codeRanOut = true;
            stop(1);
            return;
        }
        if (CodeCmdExecutor* executor = executorFor(code)) {
            execute(code, executor, position);
            return;
        }
        m_codeReader.skipArguments();
    } else if (unit == kPaddingUnit) {
        m_codeReader.advanceUnit();
    } else if (m_defaultExecutor) {
        execute(kTextCommand, m_defaultExecutor, position);
        return;
    } else {
        m_codeReader.readText();
    }
    m_state = Running;
    scheduleNow();
}

void Decoder::execute(int32_t code, CodeCmdExecutor* executor, int32_t position)
{
    m_state = Executing;
    m_current = Command { code, executor, position };
    runCommandWork([&] { executor->execute(code, &m_codeReader, this); });
    if ((m_state == Executing || m_state == PausedExecuting) && m_current.position == position)
        ++m_waitCount;
}

void Decoder::failCommand(std::exception_ptr error) noexcept
{
    endFailedCommand(error, true);
}

void Decoder::endFailedCommand(std::exception_ptr error, bool abortExecutor) noexcept
{
    const int32_t position = m_current.position;
    const uint32_t at = uint32_t(position < 0 ? m_codeReader.position() : position);
    bool scriptError = false;
    try {
        try {
            std::rethrow_exception(error);
        } catch (const ketvm::VMException& exception) {
            // Only an operand cut off by the end of the code gets here: the scenario cannot go on.
            scriptError = true;
            logScriptFailure(exception.what(), &m_reader, at);
        } catch (const ruvo::core::HandledException& exception) {
            logCommandFailure(exception.what(), &m_reader, at, ruvo::core::LogLevelWarning);
        } catch (const std::exception& exception) {
            logCommandFailure(exception.what(), &m_reader, at, ruvo::core::LogLevelError);
        } catch (...) {
            logCommandFailure("unknown exception", &m_reader, at, ruvo::core::LogLevelError);
        }
    } catch (...) {
        // The report could not be made (no memory for its text): the log has the plain message at
        // least. Logging itself never throws.
        ruvo::core::log(ruvo::core::LogLevelError,
            ruvo::core::translate("Failed to run a command of this scenario program.\n[%s]"), m_reader.path());
    }
    // The executor drops what the command left behind; an abort that fails too is only logged.
    CodeCmdExecutor* executor = m_current.executor;
    m_current = Command();
    if (abortExecutor && executor && (m_state == Executing || m_state == PausedExecuting))
        logIfFails(ruvo::messageId("A failed command could not be ended"), [executor] { executor->abort(); });
    if (m_state == Stopped)
        return; // the command stopped the decoder before it threw: the listeners know
    if (scriptError)
        m_codeRanOut = true;
    // A listener that throws while the game ends: the decoder has stopped all the same.
    const int32_t reason = scriptError ? 1 : 0;
    if (!logIfFails(ruvo::messageId("An error came while the scenario stopped"), [this, reason] { stop(reason); }))
        m_state = Stopped;
}

void Decoder::onPause(const PauseEvent&)
{
    if (++m_pauseCount != 1)
        return;
    if (m_state == Running) {
        m_state = Paused;
    } else if (m_state == Executing) {
        m_state = PausedExecuting;
        if (m_current.executor)
            runCommandWork([this] { m_current.executor->pause(); });
    }
}

void Decoder::onResume(const PauseEvent&)
{
    if (--m_pauseCount != 0)
        return;
    if (m_state == Paused) {
        m_state = Running;
        scheduleNow();
    } else if (m_state == PausedExecuting) {
        m_state = Executing;
        if (m_current.executor)
            runCommandWork([this] { m_current.executor->resume(); });
    }
}

bool Decoder::reset()
{
    m_continuous = false;
    m_timeSlice = kDefaultTimeSlice;
    if ((m_state == Executing || m_state == PausedExecuting) && m_current.executor) {
        // An abort that fails ends the command as a failing command does; it is not tried again.
        try {
            m_current.executor->abort();
        } catch (...) {
            endFailedCommand(std::current_exception(), false);
        }
    }
    bool ok = m_codeReader.reset();
    m_pendingCode = kNoCommand;
    m_pendingPosition = -1;
    m_pendingState.clear();
    return ok;
}

void Decoder::save(ruvo::io::OutputStream& stream)
{
    ruvo::io::ByteArrayOutputStream state;
    const bool executing = (m_state == Executing || m_state == PausedExecuting) && m_current.executor;
    if (executing)
        m_current.executor->saveState(state);

    stream.writeByte(m_continuous ? 1 : 0);
    ruvo::io::writeInt32(stream, m_timeSlice);
    m_codeReader.save(stream);
    if (!executing) {
        ruvo::io::writeInt32(stream, kNoCommand);
        return;
    }
    ruvo::io::writeInt32(stream, m_current.code);
    writeCodePosition(stream, m_reader, m_current.position);
    ruvo::io::writeUInt32(stream, static_cast<uint32_t>(state.length()));
    stream.write(state.data(), state.length());
}

bool Decoder::load(ruvo::io::InputStream& stream)
{
    const bool continuous = ruvo::io::readByte(stream) != 0;
    const int32_t timeSlice = ruvo::io::readInt32(stream);
    if (!m_codeReader.load(stream))
        return false;
    m_continuous = continuous;
    m_timeSlice = timeSlice;
    m_pendingCode = kNoCommand;
    m_pendingPosition = -1;
    m_pendingState.clear();
    const int32_t code = ruvo::io::readInt32(stream);
    if (code == kTextCommand || (code >= 0 && code <= kMaxCommandCode)) {
        const int32_t position = readCodePosition(stream, m_reader);
        const uint32_t n = ruvo::io::readUInt32(stream);
        m_pendingState = readStateBytes(stream, n);
        m_pendingCode = code;
        m_pendingPosition = position;
    }
    return true;
}

bool Decoder::postLoad()
{
    if (m_pendingCode == kNoCommand)
        return true;
    CodeCmdExecutor* executor = executorFor(m_pendingCode);
    if ((m_state != Running && m_state != Paused) || !executor)
        return false;
    m_current = Command { m_pendingCode, executor, m_pendingPosition };
    m_state = m_state == Paused ? PausedExecuting : Executing;
    // The executor may finish at once; keep the saved bytes apart from the pending command.
    std::vector<uint8_t> bytes = std::move(m_pendingState);
    const int32_t code = m_pendingCode;
    m_pendingCode = kNoCommand;
    m_pendingPosition = -1;
    m_pendingState.clear();
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    try {
        executor->restoreState(in, code, &m_codeReader, this, m_pauseCount > 0);
    } catch (const ruvo::io::IOException&) {
        // The saved state is damaged: the load fails.
        finishCommand(true);
        return false;
    } catch (...) {
        // The command's work failed (no memory, an error of the engine): it ends as a failing
        // command does, and with it the game. The load itself went well.
        failCommand(std::current_exception());
    }
    if (m_state == Executing || m_state == PausedExecuting)
        ++m_waitCount;
    return true;
}

}
