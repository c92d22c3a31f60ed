/*
 * Runs the wait command: it reads the operands, finishes at once for a non-positive time or for a
 * skippable wait during fast-forward, and otherwise schedules itself to fire after that time. The
 * state (Idle, Waiting, Paused) decides which calls act. pause stores the time left and cancels,
 * resume schedules that remainder again, finishNow ends only a skippable wait, and abort always
 * ends it. When the timer fires, run passes endWait to the decoder's command work. Saved state is
 * the skippable flag and the remaining nanoseconds.
 */
#include "scenario/WaitCmdExecutor.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "scenario/CodeReader.h"
#include "scenario/Decoder.h"
#include "scenario/ExecSpeed.h"
#include "scenario/OperandTable.h"

namespace tyr {

WaitCmdExecutor::WaitCmdExecutor(std::shared_ptr<ExecSpeed> execSpeed)
    : m_execSpeed(std::move(execSpeed))
{
}

WaitCmdExecutor::~WaitCmdExecutor() = default;

void WaitCmdExecutor::execute(int code, CodeReader* reader, Decoder* decoder)
{
    // Any other code is stepped over and finished, so the decoder can move on.
    if (code != kWaitCode) {
        reader->skipArguments();
        decoder->finishCommand(true);
        return;
    }
    int32_t milliseconds = 0;
    bool keepInFastForward = false;
    bool skippable = true;
    // Operands 0 to 2 are milliseconds, keep-in-fast-forward and skippable; absent ones keep the
    // defaults above.
    readOperandBlock(*reader, { { 0, milliseconds }, { 1, keepInFastForward }, { 2, skippable } });
    if (milliseconds <= 0) {
        decoder->finishCommand(true);
        return;
    }
    if (!keepInFastForward && skippable && m_execSpeed && m_execSpeed->isFastForward()) {
        decoder->finishCommand(true);
        return;
    }
    // A wait already running or paused is left alone, and this command is then not finished here.
    if (m_state != Idle)
        return;
    m_decoder = decoder;
    m_skippable = skippable;
    m_state = Waiting;
    // Milliseconds become nanoseconds: 1500 ms gives 1,500,000,000 ns.
    scheduleAfterNs(this, static_cast<uint64_t>(milliseconds) * 1000000u);
}

int64_t WaitCmdExecutor::timeLeft() const
{
    if (!isScheduled())
        return 0;
    ruvo::core::ClockTime now = ruvo::core::getClockTimeNs();
    ruvo::core::ClockTime due = getDueTime();
    // Clamped at 0 once the due time has passed.
    return due > now ? static_cast<int64_t>(due - now) : 0;
}

void WaitCmdExecutor::pause()
{
    if (m_state != Waiting)
        return;
    // Taken before cancel, while the due time is still scheduled.
    m_remaining = timeLeft();
    cancel();
    m_state = Paused;
}

void WaitCmdExecutor::resume()
{
    if (m_state != Paused)
        return;
    m_state = Waiting;
    scheduleAfterNs(this, static_cast<uint64_t>(m_remaining));
}

void WaitCmdExecutor::finishNow()
{
    if (m_state == Waiting && m_skippable)
        endWait();
}

void WaitCmdExecutor::abort()
{
    endWait();
}

void WaitCmdExecutor::run()
{
    if (Decoder* decoder = m_decoder)
        decoder->runCommandWork([this] { endWait(); });
    else
        endWait();
}

void WaitCmdExecutor::endWait()
{
    cancel();
    Decoder* decoder = m_decoder;
    // The decoder is cleared and the state reset before finishCommand, so a call made from there
    // sees Idle with no decoder.
    m_decoder = nullptr;
    m_state = Idle;
    m_skippable = false;
    if (decoder)
        decoder->finishCommand(true);
}

void WaitCmdExecutor::saveState(ruvo::io::OutputStream& stream)
{
    stream.writeByte(m_skippable ? 1 : 0);
    // While paused nothing is scheduled, so the stored remainder is saved instead of timeLeft.
    ruvo::io::writeInt64(stream, m_state == Paused ? m_remaining : timeLeft());
}

void WaitCmdExecutor::restoreState(ruvo::io::InputStream& stream, int, CodeReader*, Decoder* decoder, bool paused)
{
    bool skippable = ruvo::io::readByte(stream) != 0;
    int64_t remaining = ruvo::io::readInt64(stream);
    if (remaining < 0)
        remaining = 0;
    // Both fields are read first, so the stream stays in step even when the state is not restored.
    if (m_state != Idle)
        return;
    m_decoder = decoder;
    m_skippable = skippable;
    if (paused) {
        m_state = Paused;
        m_remaining = remaining;
    } else {
        m_state = Waiting;
        scheduleAfterNs(this, static_cast<uint64_t>(remaining));
    }
}

}
