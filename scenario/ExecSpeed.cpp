/*
 * Keeps the fast-forward state of a game: the mode (Off, Auto, Normal, Forced), the click-wait
 * speed, the current read mark, the scenario's enabled flag and the two player flags. Each setter
 * stores its flag, then calls revalidate so a mode that may no longer run drops to Off, then posts
 * events. setMark also sets the read bit of the mark being left and may start Auto fast forward.
 * Each event becomes one message per listener on the MessagePump, so delivery is deferred. Only
 * the enabled flag and the mark go through save and load.
 */
#include "scenario/ExecSpeed.h"

#include "core/InputStream.h"
#include "core/MessagePump.h"
#include "core/OutputStream.h"
#include "core/TemplateEventMessage.h"

#include <algorithm>

namespace tyr {

namespace {

using ExecSpeedMessage = ruvo::core::TemplateEventMessage<ExecSpeedListener, ExecSpeedEvent>;

// Upper bound handed to readWString, so a corrupt length field cannot make the read take an
// unbounded string.
constexpr uint32_t kMaxZoneNameLength = 1048576;

// Without a read-mark list a mark is saved as "no zone" with its raw id and always loads as none.
void writeBarePosition(ruvo::io::OutputStream& out, int32_t id)
{
    ruvo::io::writeUInt32(out, 0);
    ruvo::io::writeUInt32(out, static_cast<uint32_t>(id));
}

// Consumes a zone-name string and a 32-bit id and discards both, so without a list the stream
// position still advances and the mark comes back as none.
int32_t readBarePosition(ruvo::io::InputStream& in)
{
    ruvo::io::readWString(in, kMaxZoneNameLength);
    ruvo::io::readUInt32(in);
    return -1;
}

}

ExecSpeed::ExecSpeed(ReadMarkList* marks)
    : m_marks(marks)
{
}

ExecSpeed::~ExecSpeed() = default;

// The equality check keeps repeated calls from posting duplicate ModeChanged events; nothing
// checks that the new mode may run until the next revalidate.
void ExecSpeed::setFastForwardMode(int32_t mode)
{
    if (mode != m_mode)
        setModeAndPost(mode);
}

void ExecSpeed::setModeAndPost(int32_t mode)
{
    m_mode = mode;
    postEvent(ExecSpeedEvent::ModeChanged);
}

bool ExecSpeed::isCurrentMarkRead() const
{
    if (!m_marks || m_mark < 0)
        return false;
    uint32_t id = static_cast<uint32_t>(m_mark);
    return id < m_marks->markCount() && m_marks->isMarkRead(id);
}

bool ExecSpeed::isSkippable() const
{
    return m_enabled && (m_fastForwardAlways || isCurrentMarkRead());
}

bool ExecSpeed::isAutoApplicable() const
{
    return isSkippable() && m_fastForwardAuto;
}

void ExecSpeed::setMark(int32_t id)
{
    // wasRead is taken before the old mark's bit is set. Example: setMark(5) while mark 5 is
    // current and unread gives wasRead false, sets bit 5, then nowRead true, so SkippableChanged
    // is posted and Auto may start.
    bool wasRead = isCurrentMarkRead();
    if (m_marks && m_mark >= 0 && static_cast<uint32_t>(m_mark) < m_marks->markCount())
        m_marks->setMarkRead(static_cast<uint32_t>(m_mark));
    m_mark = id;
    bool nowRead = isCurrentMarkRead();
    // Runs after m_mark changes, so reaching an unread mark stops Normal when FastForwardAlways is
    // off.
    revalidate();
    if (nowRead != wasRead)
        postEvent(ExecSpeedEvent::SkippableChanged);
    // Auto starts only from Off; speed -1 makes waitInterval use the default speed.
    if (nowRead && m_mode == Off && isAutoApplicable()) {
        m_speed = -1;
        setModeAndPost(Auto);
    }
}

void ExecSpeed::revalidate()
{
    bool keep = true;
    switch (m_mode) {
    case Auto:
        // isAutoApplicable can be true through FastForwardAlways alone, so the extra read check
        // still stops Auto on unread text.
        keep = isAutoApplicable() && isCurrentMarkRead();
        break;
    case Normal:
        keep = isSkippable();
        break;
    case Forced:
        keep = m_enabled;
        break;
    // Off and any other mode value are kept as they are.
    default:
        break;
    }
    if (!keep)
        setModeAndPost(Off);
}

void ExecSpeed::startFastForward(int32_t speed)
{
    // A start from Normal or Forced leaves the speed alone. Example: 20000 becomes 10000 and -5
    // becomes 0.
    if ((m_mode != Off && m_mode != Auto) || !isSkippable())
        return;
    if (speed != -1)
        speed = std::clamp(speed, 0, MaxSpeed);
    m_speed = speed;
    bool wasOff = m_mode == Off;
    // Auto to Normal is written directly, with no event, so listeners see Normal only when a later
    // event is delivered.
    m_mode = Normal;
    if (wasOff)
        postEvent(ExecSpeedEvent::ModeChanged);
}

void ExecSpeed::startForcedFastForward()
{
    if (!m_enabled || m_mode == Forced)
        return;
    // Any custom speed from Normal is replaced by the default.
    m_speed = -1;
    bool wasOff = m_mode == Off;
    m_mode = Forced;
    if (wasOff)
        postEvent(ExecSpeedEvent::ModeChanged);
}

void ExecSpeed::stopFastForward()
{
    if (m_mode != Off)
        setModeAndPost(Off);
}

void ExecSpeed::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // revalidate may post ModeChanged, and that event is queued ahead of the SkippableChanged
    // below.
    revalidate();
    postEvent(ExecSpeedEvent::SkippableChanged);
}

void ExecSpeed::setFastForwardAlways(bool on)
{
    if (on == m_fastForwardAlways)
        return;
    m_fastForwardAlways = on;
    revalidate();
    postEvent(ExecSpeedEvent::SkippableChanged);
}

void ExecSpeed::setFastForwardAuto(bool on)
{
    if (on == m_fastForwardAuto)
        return;
    m_fastForwardAuto = on;
    revalidate();
    postEvent(ExecSpeedEvent::SkippableChanged);
}

void ExecSpeed::postEvent(int32_t value)
{
    ExecSpeedEvent event { this, value };
    // Any value other than ModeChanged goes to the skippable handler.
    auto member = value == ExecSpeedEvent::ModeChanged ? &ExecSpeedListener::onExecSpeedModeChanged
                                                       : &ExecSpeedListener::onExecSpeedSkippableChanged;
    for (ExecSpeedListener* listener : m_listeners)
        ruvo::core::MessagePump::postMessage(new ExecSpeedMessage(listener, member, event));
}

void ExecSpeed::addListener(ExecSpeedListener* listener)
{
    // A null listener or one already present is ignored.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void ExecSpeed::removeListener(ExecSpeedListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

bool ExecSpeed::reset()
{
    // Posts ModeChanged first if fast forward ran, then both events unconditionally. The player
    // flags and the speeds are kept.
    stopFastForward();
    m_mark = -1;
    m_enabled = true;
    postEvent(ExecSpeedEvent::SkippableChanged);
    postEvent(ExecSpeedEvent::ModeChanged);
    return true;
}

void ExecSpeed::save(ruvo::io::OutputStream& stream)
{
    // The field order must match load.
    stream.writeByte(m_enabled ? 1 : 0);
    if (m_marks)
        m_marks->writePosition(stream, m_mark);
    else
        writeBarePosition(stream, m_mark);
}

bool ExecSpeed::load(ruvo::io::InputStream& stream)
{
    // Both fields are read before any state changes, so a read that throws leaves the state
    // untouched.
    bool enabled = ruvo::io::readByte(stream) != 0;
    int32_t mark = m_marks ? m_marks->readPosition(stream) : readBarePosition(stream);
    stopFastForward();
    m_mark = mark;
    m_enabled = enabled;
    postEvent(ExecSpeedEvent::SkippableChanged);
    postEvent(ExecSpeedEvent::ModeChanged);
    return true;
}

}
