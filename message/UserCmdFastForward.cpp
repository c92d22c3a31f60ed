/*
 * Implements the fast-forward user commands over a shared ExecSpeed. The base listens to it for
 * its whole lifetime and re-runs updateEnabled on every mode or skippable change; each subclass
 * supplies isAvailable and execute. Commands that start fast forward then call skipDecoder so the
 * command the decoder is running finishes at once; the Off commands pass no decoder, so they never
 * skip.
 */
#include "message/UserCmdFastForward.h"

#include "scenario/CodeCmdExecutor.h"
#include "scenario/Decoder.h"

namespace tyr {

UserCmdFastForwardBase::UserCmdFastForwardBase(std::u16string name, std::shared_ptr<ExecSpeed> execSpeed,
    Decoder* decoder, int32_t priority, bool exclusive)
    : UserCmd(std::move(name), priority, exclusive)
    , m_execSpeed(std::move(execSpeed))
    , m_decoder(decoder)
{
    // Removed in the destructor; the shared pointer keeps ExecSpeed alive for that.
    m_execSpeed->addListener(this);
}

UserCmdFastForwardBase::~UserCmdFastForwardBase()
{
    m_execSpeed->removeListener(this);
}

void UserCmdFastForwardBase::updateEnabled()
{
    m_disabler.release(this, isAvailable());
}

void UserCmdFastForwardBase::skipDecoder()
{
    if (!m_decoder)
        return;
    // Skips only while a command is executing, paused or not, and an executor exists; in any other
    // decoder state nothing happens.
    Decoder::State state = m_decoder->state();
    CodeCmdExecutor* executor = m_decoder->currentExecutor();
    // The skip is the running command's work: what it throws fails the command.
    if ((state == Decoder::Executing || state == Decoder::PausedExecuting) && executor)
        m_decoder->runCommandWork([executor] { executor->finishNow(); });
}

UserCmdFastForwardOn::UserCmdFastForwardOn(std::shared_ptr<ExecSpeed> execSpeed, Decoder* decoder)
    : UserCmdFastForwardOn(u"FastForwardOn", std::move(execSpeed), decoder)
{
}

UserCmdFastForwardOn::UserCmdFastForwardOn(std::u16string name, std::shared_ptr<ExecSpeed> execSpeed, Decoder* decoder)
    : UserCmdFastForwardBase(std::move(name), std::move(execSpeed), decoder)
{
    // Called here rather than in the base constructor, where the pure virtual isAvailable cannot
    // yet reach this class's override.
    updateEnabled();
}

bool UserCmdFastForwardOn::isAvailable() const
{
    // A running fast forward or unread text keeps it disabled.
    return m_execSpeed->getMode() == ExecSpeed::Off && m_execSpeed->isSkippable();
}

void UserCmdFastForwardOn::execute()
{
    // -1 asks for the default speed; the Fastest variant passes 0.
    m_execSpeed->startFastForward(-1);
    skipDecoder();
    finish(true);
}

UserCmdFastForwardOnFastest::UserCmdFastForwardOnFastest(std::shared_ptr<ExecSpeed> execSpeed, Decoder* decoder)
    : UserCmdFastForwardOn(u"FastForwardOnFastest", std::move(execSpeed), decoder)
{
}

void UserCmdFastForwardOnFastest::execute()
{
    m_execSpeed->startFastForward(0);
    skipDecoder();
    finish(true);
}

UserCmdFastForwardOnForced::UserCmdFastForwardOnForced(std::shared_ptr<ExecSpeed> execSpeed, Decoder* decoder)
    : UserCmdFastForwardBase(u"FastForwardOnForced", std::move(execSpeed), decoder)
{
    updateEnabled();
}

bool UserCmdFastForwardOnForced::isAvailable() const
{
    // Checks isEnabled instead of isSkippable, so it is available over unread text as well.
    return m_execSpeed->getMode() == ExecSpeed::Off && m_execSpeed->isEnabled();
}

void UserCmdFastForwardOnForced::execute()
{
    m_execSpeed->startForcedFastForward();
    skipDecoder();
    finish(true);
}

UserCmdFastForwardOff::UserCmdFastForwardOff(std::u16string name, std::shared_ptr<ExecSpeed> execSpeed,
    int32_t priority, bool exclusive)
    : UserCmdFastForwardBase(std::move(name), std::move(execSpeed), nullptr, priority, exclusive)
{
    updateEnabled();
}

bool UserCmdFastForwardOff::isAvailable() const
{
    // Enabled in any running mode, Normal or Forced.
    return m_execSpeed->getMode() != ExecSpeed::Off;
}

void UserCmdFastForwardOff::execute()
{
    m_execSpeed->stopFastForward();
    finish(true);
}

UserCmdFastForwardToggle::UserCmdFastForwardToggle(std::shared_ptr<ExecSpeed> execSpeed, Decoder* decoder)
    : UserCmdFastForwardBase(u"FastForwardToggle", std::move(execSpeed), decoder)
{
    updateEnabled();
}

bool UserCmdFastForwardToggle::isAvailable() const
{
    return m_execSpeed->isSkippable();
}

void UserCmdFastForwardToggle::execute()
{
    // Over unread text the toggle does nothing but still finishes successfully.
    if (m_execSpeed->isSkippable()) {
        if (m_execSpeed->getMode() != ExecSpeed::Off) {
            // Stopping never skips the decoder; only the start branch does.
            m_execSpeed->stopFastForward();
        } else {
            m_execSpeed->startFastForward(-1);
            skipDecoder();
        }
    }
    finish(true);
}

std::shared_ptr<UserCmdFastForwardOff> createUserCmdFastForwardOff(std::shared_ptr<ExecSpeed> execSpeed)
{
    return std::make_shared<UserCmdFastForwardOff>(u"FastForwardOff", std::move(execSpeed), 0, false);
}

std::shared_ptr<UserCmdFastForwardOff> createUserCmdFastForwardOffExclusive(std::shared_ptr<ExecSpeed> execSpeed)
{
    return std::make_shared<UserCmdFastForwardOff>(u"FastForwardOffExclusive", std::move(execSpeed), 1, true);
}

}
