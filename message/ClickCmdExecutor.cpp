/*
 * Carries out the click-wait command and the three wait-mark setting commands for the decoder. A
 * wait is either a click wait, which listens for left presses and the "Basic.Enter" key, tells the
 * hooks and shows the marks, or, under fast forward, a timed wait that is scheduled on the timer
 * and also listens for input and for speed changes. Input, timer and speed callbacks all end the
 * wait through runCommandWork, and endWait undoes whatever startWait set up for the current state.
 * The mark settings live in m_settings: the setting commands rewrite them, and reset, save and
 * load treat them as context.
 */
#include "message/ClickCmdExecutor.h"

#include "scenario/CodeReader.h"
#include "scenario/Decoder.h"
#include "scenario/OperandTable.h"
#include "ui/InputableComponent.h"
#include "ui/KeyCommandMap.h"

#include <algorithm>

namespace tyr {

namespace {

// The same list is passed to addRoutedListener and removeRoutedListener, so the removal matches
// the registration.
constexpr auto kLeftPress = ruvo::imagecompo::InputableComponent::LeftPressList;

}

ClickCmdExecutor::ClickCmdExecutor(ruvo::imagecompo::InputableComponent* inputRoot, ExecSpeed* execSpeed,
    TextWaitMarkManager* marks, VyrReader* reader)
    : m_inputRoot(inputRoot)
    , m_execSpeed(execSpeed)
    , m_marks(marks)
    , m_reader(reader)
{
}

ClickCmdExecutor::~ClickCmdExecutor()
{
    // Detaches from input and from speed changes so that neither can call back into a destroyed
    // executor whose wait was never ended.
    stopListening();
    if (m_execSpeed)
        m_execSpeed->removeListener(this);
}

const CodeCmdTableRow<ClickCmdExecutor>* ClickCmdExecutor::commandTable()
{
    // Each row holds a code, a number and a handler, and the all-zero row ends the table. Wait is
    // the only row with 1 in the second column; the setting handlers complete inside their own
    // call.
    static const CodeCmdTableRow<ClickCmdExecutor> rows[] = {
        { Wait, 1, &ClickCmdExecutor::waitCommand },
        { SetFrames, 0, &ClickCmdExecutor::setFrames },
        { SetPlacement, 0, &ClickCmdExecutor::setPlacement },
        { SetTargets, 0, &ClickCmdExecutor::setTargets },
        { 0, 0, nullptr },
    };
    return rows;
}

// ---- the wait ----

void ClickCmdExecutor::listenToInput()
{
    if (!m_inputRoot)
        return;
    m_inputRoot->addRoutedListener(kLeftPress, this);
    m_inputRoot->addKeyListener(this);
}

void ClickCmdExecutor::stopListening()
{
    if (!m_inputRoot)
        return;
    m_inputRoot->removeKeyListener(this);
    m_inputRoot->removeRoutedListener(kLeftPress, this);
}

bool ClickCmdExecutor::startWait(bool paused)
{
    // A second wait while one runs is refused, and callers such as waitCommand then complete the
    // command at once.
    if (m_state != Idle)
        return false;
    if (m_execSpeed && m_execSpeed->isFastForward()) {
        int32_t interval = m_execSpeed->waitInterval();
        // With an interval of 0 or less no wait begins, so the command completes immediately under
        // fast forward.
        if (interval < 1)
            return false;
        m_state = TimedWait;
        m_paused = paused;
        listenToInput();
        // Listening to speed changes lets a stop of fast forward turn this timed wait into a click
        // wait.
        m_execSpeed->addListener(this);
        scheduleAfter(this, static_cast<uint32_t>(interval));
        return true;
    }
    m_state = ClickWait;
    m_paused = paused;
    listenToInput();
    // Iterates over a copy so that a hook which adds or removes hooks inside waitStarted does not
    // invalidate the loop.
    std::vector<ClickCmdHook*> hooks = m_hooks;
    for (ClickCmdHook* hook : hooks)
        hook->waitStarted();
    // Rechecks the state because a hook may already have ended the wait inside waitStarted.
    if (m_marks && !m_marks->isShown() && m_state == ClickWait)
        m_marks->show(m_settings);
    return true;
}

void ClickCmdExecutor::endWait(bool complete)
{
    if (m_state == ClickWait) {
        // The state goes to Idle before finishCommand, so anything the completion triggers sees no
        // wait in progress.
        m_state = Idle;
        // complete is false only when switchToClickWait ends a wait in order to start a new one
        // for the same command.
        if (complete)
            finishCommand();
        stopListening();
        std::vector<ClickCmdHook*> hooks = m_hooks;
        for (ClickCmdHook* hook : hooks)
            hook->waitEnded();
        if (m_marks)
            m_marks->hide();
    } else if (m_state == TimedWait) {
        m_state = Idle;
        if (complete)
            finishCommand();
        // Drops the pending timer task so that run cannot fire for a wait that has already ended.
        cancel();
        if (m_execSpeed)
            m_execSpeed->removeListener(this);
        stopListening();
    }
}

void ClickCmdExecutor::switchToClickWait()
{
    // Only a timed wait whose fast forward has stopped becomes a click wait. A speed change that
    // leaves fast forward on keeps the timer running.
    if (m_state != TimedWait || (m_execSpeed && m_execSpeed->isFastForward()))
        return;
    // The new wait takes over the pause state of the old one.
    bool paused = m_paused;
    endWait(false);
    // If the new wait is refused, the command completes so the decoder is not left blocked with no
    // wait.
    if (!startWait(paused))
        finishCommand();
}

void ClickCmdExecutor::waitCommand()
{
    if (!startWait(false))
        finishCommand();
}

void ClickCmdExecutor::pause()
{
    // Pause and resume affect only a wait in progress; a new wait takes its flag from startWait's
    // argument.
    if (m_state != Idle)
        m_paused = true;
}

void ClickCmdExecutor::resume()
{
    if (m_state != Idle)
        m_paused = false;
}

void ClickCmdExecutor::restoreState(ruvo::io::InputStream&, int, CodeReader* reader, Decoder* decoder, bool paused)
{
    // Nothing about the wait was saved, so the restored command simply enters a fresh wait with
    // the given pause flag.
    begin(reader, decoder);
    if (!startWait(paused))
        finishCommand();
}

// The player's input, the change of execution speed and the timed wait's timer end the wait from
// outside the decoder's call: what the wait's end throws (a hook, the marks) fails the command.

void ClickCmdExecutor::leftPressed(ruvo::imagecompo::RoutedEventArgs& args)
{
    // Ignored input is not marked handled.
    if (m_paused || m_state == Idle)
        return;
    args.handled = true;
    runCommandWork([this] { endWait(true); });
}

bool ClickCmdExecutor::handleKey(const ruvo::imagecompo::KeyEvent&)
{
    // Claims keys only while a wait accepts input.
    return !m_paused && m_state != Idle;
}

void ClickCmdExecutor::keyPressed(const ruvo::imagecompo::KeyEvent& event)
{
    if (m_paused || m_state == Idle)
        return;
    // Only the key bound to "Basic.Enter" ends the wait; every other key is ignored.
    if (ruvo::qiv::KeyCommandMap::getCurrent().matches(u"Basic.Enter", event))
        runCommandWork([this] { endWait(true); });
}

void ClickCmdExecutor::onExecSpeedModeChanged(const ExecSpeedEvent&)
{
    // Every mode change is passed on, and switchToClickWait decides whether anything changes.
    runCommandWork([this] { switchToClickWait(); });
}

void ClickCmdExecutor::run()
{
    // The timer may fire after the wait ended or became a click wait; in that case it does
    // nothing.
    if (m_state != TimedWait)
        return;
    runCommandWork([this] { endWait(true); });
}

void ClickCmdExecutor::addHook(ClickCmdHook* hook)
{
    // Null and duplicate hooks are ignored, so each hook is told once per wait.
    if (hook && std::find(m_hooks.begin(), m_hooks.end(), hook) == m_hooks.end())
        m_hooks.push_back(hook);
}

void ClickCmdExecutor::removeHook(ClickCmdHook* hook)
{
    // Removing a hook that is not present changes nothing.
    m_hooks.erase(std::remove(m_hooks.begin(), m_hooks.end(), hook), m_hooks.end());
}

// ---- mark settings ----

void ClickCmdExecutor::setFrames()
{
    // These settings take effect at the next wait, when startWait passes m_settings to the marks.
    readTextWaitMarkFrames(*reader(), m_settings);
    finishCommand();
}

void ClickCmdExecutor::setPlacement()
{
    readTextWaitMarkPlacement(*reader(), m_settings);
    finishCommand();
}

void ClickCmdExecutor::setTargets()
{
    // Defaults apply when a tag is absent: not all areas, the current area, and no layers.
    bool all = false;
    bool current = true;
    std::vector<int32_t> ids;
    readOperandBlock(*reader(), { { 0, all }, { 1, current }, Operand::list(2, ids, MaxLayerIds) });
    m_settings.allTextAreas = all;
    m_settings.currentTextArea = current;
    // The layer list is replaced as a whole, so a block without tag 2 clears it.
    m_settings.layerIds = std::move(ids);
    finishCommand();
}

// ---- context ----

bool ClickCmdExecutor::reset()
{
    // Only the mark settings are reset; a wait in progress is not touched.
    m_settings = TextWaitMarkSettings();
    return true;
}

void ClickCmdExecutor::save(ruvo::io::OutputStream& stream)
{
    writeTextWaitMarkSettings(stream, m_settings, m_reader);
}

bool ClickCmdExecutor::load(ruvo::io::InputStream& stream)
{
    m_settings = readTextWaitMarkSettings(stream, m_reader);
    return true;
}

}
