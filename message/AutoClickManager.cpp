/*
 * Runs auto mode as a timer task hooked into the click executor. When a click wait starts, it
 * works out a reading time from the text added since the last count. It then ticks through the
 * reading, voice and final phases, and ends the wait through the executor as a click would. The
 * phase, elapsed and total fields are shared with AutoClickProgress, which turns them into a
 * fraction for the marks. setEnabled can start or stop the wait in the middle of a click wait.
 */
#include "message/AutoClickManager.h"

#include "audio/AudioManager.h"
#include "core/ChangeListener.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "layers/LayerManager.h"
#include "message/TextAreaLayer.h"
#include "ui/Document.h"
#include "ui/UIComponent.h"

#include <algorithm>

namespace tyr {

// Worked in 64 bits so elapsed * 10000 cannot overflow: elapsed 330 of total 1100 gives 3000. The
// total check avoids a division by zero.
int32_t AutoClickProgress::progress()
{
    if (m_manager.phase() != AutoClickManager::ReadingWait || m_manager.total() <= 0)
        return 0;
    return static_cast<int32_t>(int64_t(m_manager.elapsed()) * 10000 / m_manager.total());
}

AutoClickManager::AutoClickManager(VyrReader* reader)
    : m_reader(reader)
    , m_progress(std::make_shared<AutoClickProgress>(*this))
{
}

// Unhooks so the executor keeps no pointer to this object.
AutoClickManager::~AutoClickManager()
{
    if (m_click)
        m_click->removeHook(this);
}

void AutoClickManager::setClickCmdExecutor(ClickCmdExecutor* executor)
{
    if (m_click)
        m_click->removeHook(this);
    m_click = executor;
    if (m_click)
        m_click->addHook(this);
}

// The count is discarded; it only moves the baseline, so text already shown does not lengthen the
// first wait.
void AutoClickManager::setLayerManager(LayerManager* layers)
{
    m_layers = layers;
    int32_t n = 0;
    int32_t lines = 1;
    countNewText(n, lines);
}

void AutoClickManager::setVoiceIds(std::vector<int32_t> ids)
{
    if (ids.size() > MaxVoiceIds)
        ids.resize(MaxVoiceIds);
    m_voiceIds = std::move(ids);
}

void AutoClickManager::addChangeListener(ruvo::core::ChangeListener* listener)
{
    if (listener && std::find(m_changeListeners.begin(), m_changeListeners.end(), listener) == m_changeListeners.end())
        m_changeListeners.push_back(listener);
}

void AutoClickManager::removeChangeListener(ruvo::core::ChangeListener* listener)
{
    m_changeListeners.erase(std::remove(m_changeListeners.begin(), m_changeListeners.end(), listener),
        m_changeListeners.end());
}

void AutoClickManager::postChange(bool on)
{
    ruvo::qiv::postChangeEvent(m_changeListeners, { this, 0, 1, on ? 1 : 0 });
}

void AutoClickManager::setEnabled(bool on)
{
    // An unchanged state posts no event.
    if (on == m_enabled)
        return;
    m_enabled = on;
    // Outside a click wait only the flag changes; the next waitStarted reads it.
    if (m_inClickWait) {
        if (on) {
            startAutoWait();
        } else {
            stopAutoWait();
            showClickMarks();
        }
    }
    postChange(on);
}

void AutoClickManager::showClickMarks()
{
    if (m_click && m_marks && m_click->state() == ClickCmdExecutor::ClickWait)
        m_marks->show(m_click->waitMarkSettings());
}

// Sums over every text-area layer. n is the appended count added since the baseline, capped by the
// total inline count. Example: baseline 120, now 180 appended, 50 inlines gives n = 50. If the
// appended count fell below the baseline, n is 0 and the baseline drops to the new count.
void AutoClickManager::countNewText(int32_t& n, int32_t& lines)
{
    n = 0;
    lines = 1;
    if (!m_layers)
        return;
    uint64_t inlineTotal = 0;
    uint64_t appended = 0;
    for (int32_t id : m_layers->findLayersByType(textarealayer::TextAreaLayer::TypeName)) {
        auto window = std::dynamic_pointer_cast<textarealayer::TextAreaLayer>(m_layers->findLayer(id));
        if (!window)
            continue;
        inlineTotal += window->inlines().size();
        int visualLines = window->document().getVisualLineCount();
        // Each window adds its visual lines beyond the first: windows of 3 and 1 lines give lines
        // = 1 + 2 + 0 = 3.
        if (visualLines >= 1)
            lines += visualLines - 1;
        appended += window->appendedCount();
    }
    uint64_t added = appended >= m_charBaseline ? appended - m_charBaseline : 0;
    m_charBaseline = appended;
    n = static_cast<int32_t>(std::min<uint64_t>({ added, inlineTotal, uint64_t(INT32_MAX) }));
}

bool AutoClickManager::voicesPlaying() const
{
    if (!m_voiceWaitEnabled || !m_audio)
        return false;
    for (int32_t id : m_voiceIds) {
        if (Sound* sound = m_audio->findSound(id); sound && sound->isChannelPlaying())
            return true;
    }
    return false;
}

void AutoClickManager::startAutoWait()
{
    if (!m_enabled || m_phase != Idle)
        return;
    int32_t n = 0;
    int32_t lines = 1;
    countNewText(n, lines);
    // With n = 2, 100 ms per character and 3 lines: max(2, 4) * 100 + 300 + 200 = 900 ms. The
    // 64-bit sum is clamped, so a huge or negative wait per character cannot overflow or go below
    // 0.
    int64_t total = int64_t(std::max(n, 4)) * m_waitPerChar + int64_t(lines) * 100 + 200;
    m_total = static_cast<int32_t>(std::clamp<int64_t>(total, 0, INT32_MAX));
    m_elapsed = 0;
    // If a listed voice already plays, the reading phase is skipped.
    if (voicesPlaying())
        startVoiceWait();
    else
        startReadingWait();
}

void AutoClickManager::startReadingWait()
{
    m_phase = ReadingWait;
    if (m_marks && !m_charWaitMarks.frames.empty())
        m_marks->show(m_charWaitMarks, m_progress);
    scheduleRepeatAfter(this, TickMs, TickMs, 0);
}

void AutoClickManager::startVoiceWait()
{
    // Runs only from Idle or ReadingWait, so a repeated call in the final wait does not restart
    // the voice wait.
    if (m_phase != Idle && m_phase != ReadingWait)
        return;
    if (m_marks && !m_voiceWaitMarks.frames.empty())
        m_marks->show(m_voiceWaitMarks);
    scheduleRepeatAfter(this, TickMs, TickMs, 0);
    m_phase = VoiceWait;
}

void AutoClickManager::stopAutoWait()
{
    if (m_phase == Idle)
        return;
    cancel();
    m_phase = Idle;
}

void AutoClickManager::onTick()
{
    // Time is counted in ticks, not by the clock: a 900 ms total ends on the 28th tick (924 ms),
    // even if ticks ran late.
    m_elapsed += static_cast<int32_t>(TickMs);
    switch (m_phase) {
    case ReadingWait:
        if (m_elapsed < m_total)
            return;
        if (voicesPlaying())
            startVoiceWait();
        else
            endClickWait();
        return;
    case VoiceWait:
        if (voicesPlaying())
            return;
        // Swaps the repeating tick for a single 200 ms wait; the run after it ends the click wait.
        cancel();
        scheduleAfter(this, FinalWaitMs);
        m_phase = FinalWait;
        return;
    case FinalWait:
        endClickWait();
        return;
    case Idle:
        return;
    }
}

void AutoClickManager::endClickWait()
{
    // Stopping first sets Idle and cancels the timer before the executor ends the wait, so no tick
    // follows.
    stopAutoWait();
    // The end of the click wait is the command's work: what it throws fails the command.
    if (ClickCmdExecutor* click = m_click)
        click->runCommandWork([click] { click->endWait(true); });
}

void AutoClickManager::waitStarted()
{
    startAutoWait();
    m_inClickWait = true;
}

void AutoClickManager::waitEnded()
{
    stopAutoWait();
    m_inClickWait = false;
}

// Stops the wait before switching off, so setEnabled finds Idle. It still posts the change event
// and reshows the executor's marks when needed.
bool AutoClickManager::reset()
{
    stopAutoWait();
    setEnabled(false);
    m_voiceIds.clear();
    m_charWaitMarks = TextWaitMarkSettings();
    m_voiceWaitMarks = TextWaitMarkSettings();
    return true;
}

// Marks are written only with a mark manager; the byte before them says whether they follow.
void AutoClickManager::save(ruvo::io::OutputStream& stream)
{
    ruvo::io::writeUInt32(stream, Tag);
    ruvo::io::writeUInt32(stream, static_cast<uint32_t>(m_voiceIds.size()));
    for (int32_t id : m_voiceIds)
        ruvo::io::writeInt32(stream, id);
    stream.writeByte(m_marks ? 1 : 0);
    if (m_marks) {
        writeTextWaitMarkSettings(stream, m_charWaitMarks, m_reader);
        writeTextWaitMarkSettings(stream, m_voiceWaitMarks, m_reader);
    }
}

bool AutoClickManager::load(ruvo::io::InputStream& stream)
{
    // Cleared first, so a failed load leaves no voice ids.
    m_voiceIds.clear();
    if (ruvo::io::readUInt32(stream) != Tag)
        return false;
    uint32_t count = ruvo::io::readUInt32(stream);
    // Checked before the loop, so a damaged count cannot drive a long read.
    if (count > MaxVoiceIds)
        return false;
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < count; ++i)
        ids.push_back(ruvo::io::readInt32(stream));
    m_voiceIds = std::move(ids);
    // Any byte other than 1 means no marks follow; the current marks are then kept.
    if (ruvo::io::readByte(stream) == 1) {
        if (!m_marks)
            return false;
        m_charWaitMarks = readTextWaitMarkSettings(stream, m_reader);
        m_voiceWaitMarks = readTextWaitMarkSettings(stream, m_reader);
    }
    return true;
}

}
