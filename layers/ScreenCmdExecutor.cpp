/*
 * Carries out the fade commands on the screen area. fade reads the operands, picks black or white
 * and asks the area to fade. When the effector is left running on the screen area, the command is
 * marked waiting and finished from the effector's completion callback; otherwise it finishes at
 * once. pause, resume and finishNow act only while the effector serves the screen area. abort and
 * the destructor drop a pending callback, so the callback does not reach a reset or destroyed
 * executor.
 */
#include "layers/ScreenCmdExecutor.h"

#include "core/IOException.h"
#include "layers/ScreenArea.h"
#include "layers/motion/ImageEffector.h"
#include "scenario/CodeReader.h"
#include "scenario/Decoder.h"
#include "scenario/ExecSpeed.h"
#include "scenario/OperandTable.h"

namespace tyr {

namespace {

constexpr int32_t kDefaultFadeMs = 1000;

}

ScreenCmdExecutor::ScreenCmdExecutor(ScreenArea* screenArea, std::shared_ptr<ExecSpeed> execSpeed)
    : m_screenArea(screenArea)
    , m_execSpeed(std::move(execSpeed))
{
}

ScreenCmdExecutor::~ScreenCmdExecutor()
{
    if (m_waiting && isScreenTarget())
        m_screenArea->getEffector()->setCompletionCallback(nullptr);
}

const CodeCmdTableRow<ScreenCmdExecutor>* ScreenCmdExecutor::commandTable()
{
    // The table ends with a zero row that has a null handler.
    static const CodeCmdTableRow<ScreenCmdExecutor> table[] = {
        { kFadeInCode, 0, &ScreenCmdExecutor::fadeIn },
        { kFadeOutCode, 0, &ScreenCmdExecutor::fadeOut },
        { 0, 0, nullptr },
    };
    return table;
}

bool ScreenCmdExecutor::isScreenTarget() const
{
    return m_screenArea && m_screenArea->getEffector()
        && m_screenArea->getEffector()->getTarget() == m_screenArea;
}

void ScreenCmdExecutor::fadeIn() { fade(true); }
void ScreenCmdExecutor::fadeOut() { fade(false); }

void ScreenCmdExecutor::fade(bool fadeIn)
{
    int32_t duration = kDefaultFadeMs;
    bool haveChoice = false;
    int32_t choice = 0;
    // Tag 0 overwrites the duration, and tag 1 sets choice and haveChoice; absent tags leave the
    // defaults.
    readOperandBlock(*reader(), { { 0, duration }, { 1, choice, haveChoice } });
    // A negative choice is white for a fade in but black for a fade out; stored scenarios rely on it.
    uint32_t color;
    // Fade in: no tag 1 gives black and choice -1 gives white. Fade out: no tag 1 or choice -1
    // gives black, while choice 0 or 5 gives white.
    if (fadeIn)
        color = haveChoice && choice < 0 ? 0xFFFFFF : 0;
    else
        color = !haveChoice || choice < 0 ? 0 : 0xFFFFFF;
    if (m_execSpeed && m_execSpeed->isFastForward())
        duration = 0;
    if (m_screenArea)
        m_screenArea->fade(color, fadeIn, duration);
    ImageEffector* effector = m_screenArea ? m_screenArea->getEffector() : nullptr;
    // The running check comes after the fade call, so a fade the area refused or one already over
    // finishes the command at once.
    if (isScreenTarget() && effector->isRunning()) {
        m_waiting = true;
        // The fade ends outside the decoder's call: finishing is the waiting command's work, and
        // what it throws fails that command.
        effector->setCompletionCallback([this] {
            m_waiting = false;
            runCommandWork([this] { finishCommand(); });
        });
        return;
    }
    finishCommand();
}

void ScreenCmdExecutor::pause()
{
    if (isScreenTarget())
        m_screenArea->getEffector()->pause();
}

void ScreenCmdExecutor::resume()
{
    if (isScreenTarget() && m_screenArea->getEffector()->getRunState() == ImageEffector::Paused)
        m_screenArea->getEffector()->resume();
}

void ScreenCmdExecutor::finishNow()
{
    if (isScreenTarget())
        m_screenArea->getEffector()->finish();
}

void ScreenCmdExecutor::abort()
{
    // The decoder is being reset: the command is dropped, not finished.
    bool target = isScreenTarget();
    if (m_waiting && target)
        m_screenArea->getEffector()->setCompletionCallback(nullptr);
    m_waiting = false;
    clear();
    if (target)
        m_screenArea->getEffector()->finish();
}

void ScreenCmdExecutor::saveState(ruvo::io::OutputStream&)
{
    // Only a waiting fade can be saved, and nothing is written for it, because the screen area's
    // record holds the fade's end state.
    if (!m_waiting)
        throw ruvo::io::IOException("screen command: no fade to save");
}

void ScreenCmdExecutor::restoreState(ruvo::io::InputStream&, int, CodeReader* reader, Decoder* decoder, bool)
{
    begin(reader, decoder);
    // The waiting flag is cleared before finishing, so a later abort or the destructor leaves the
    // effector's callback alone.
    m_waiting = false;
    finishCommand();
}

}
