#pragma once

#include "core/MessageListener.h"
#include "scenario/ContextHolder.h"

#include <cstdint>
#include <vector>

namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr {

class ExecSpeed;

// What ExecSpeed tells its listeners: value 0 the mode changed, value 1 whether the current text may
// be skipped changed (the enabled flag, a setting flag or the read state of the current mark).
struct ExecSpeedEvent {
    enum Value : int32_t { ModeChanged = 0, SkippableChanged = 1 };
    ExecSpeed* source { nullptr };
    int32_t value { ModeChanged };
};

// Hears about changes of the fast-forward state. The events are posted, so a listener reads the
// state as it is at delivery, not as it was when the event was posted.
class ExecSpeedListener : public ruvo::core::MessageListener {
public:
    virtual void onExecSpeedModeChanged(const ExecSpeedEvent& event) = 0;
    virtual void onExecSpeedSkippableChanged(const ExecSpeedEvent&) {}
};

// The read marks that the fast-forward state walks through: one bit per mark id, and a way to save
// a mark id so that it survives a rebuilt scenario. The message display implements it.
class ReadMarkList {
public:
    // The number of mark ids (bits).
    virtual uint32_t markCount() const = 0;
    // False for ids at or beyond markCount.
    virtual bool isMarkRead(uint32_t id) const = 0;
    // Does nothing for ids at or beyond markCount.
    virtual void setMarkRead(uint32_t id) = 0;
    virtual void writePosition(ruvo::io::OutputStream& out, int32_t id) const = 0;
    // The id saved by writePosition, or -1 when it no longer names a mark.
    virtual int32_t readPosition(ruvo::io::InputStream& in) const = 0;

protected:
    ~ReadMarkList() = default;
};

// The fast-forward ("skip") state of a game: whether the scenario allows fast forward, which kind
// runs, the click-wait interval while it runs, and the current read mark. Normal and Auto fast
// forward run only over text read before (unless the player allows skipping everything), so
// reaching an unread mark stops them; Forced skips unread text too. Every change is posted to the
// listeners (ExecSpeedEvent). A game context holder: the enabled flag and the current mark are saved;
// the mode, speed and player settings are not, so a loaded game starts with fast forward off.
// Main thread only.
class ExecSpeed : public ContextHolder {
public:
    enum Mode : int32_t {
        Off = 0,
        // Started by itself on read text while the player's "FastForwardAuto" is on.
        Auto = 1,
        // Started by the player.
        Normal = 2,
        // Skips unread text too.
        Forced = 3,
    };
    static constexpr int32_t MaxSpeed = 10000;

    // The read marks are not owned and may be null (no mark is ever read, and a saved mark loads
    // as none).
    explicit ExecSpeed(ReadMarkList* marks = nullptr);
    ~ExecSpeed() override;
    ExecSpeed(const ExecSpeed&) = delete;
    ExecSpeed& operator=(const ExecSpeed&) = delete;

    int32_t getMode() const { return m_mode; }
    // The mode as a number (0 off); kept for the commands that only ask whether fast forward runs.
    int32_t getFastForwardMode() const { return m_mode; }
    bool isFastForward() const { return m_mode != Off; }
    // Sets the mode as it is and posts a mode change when it differs; no checks. Most callers
    // want startFastForward, startForcedFastForward or stopFastForward.
    void setFastForwardMode(int32_t mode);

    // The click-wait interval in ms while fast-forwarding: -1 means the default speed, 0 no wait.
    int32_t getSpeed() const { return m_speed; }
    void setSpeed(int32_t ms) { m_speed = ms; }
    // The interval used for speed -1; written by the player's "FastForwardSpeed" (no event).
    int32_t getDefaultSpeed() const { return m_defaultSpeed; }
    void setDefaultSpeed(int32_t ms) { m_defaultSpeed = ms; }
    // The interval of a timed wait while fast-forwarding: the speed, or the default one for -1.
    int32_t waitInterval() const { return m_speed == -1 ? m_defaultSpeed : m_speed; }

    // The current read mark id, -1 for none.
    int32_t getMark() const { return m_mark; }
    bool isEnabled() const { return m_enabled; }
    bool isFastForwardAlways() const { return m_fastForwardAlways; }
    bool isFastForwardAuto() const { return m_fastForwardAuto; }

    // The current mark is a mark id below the list's count whose bit is set.
    bool isCurrentMarkRead() const;
    // Normal fast forward may run here: enabled, and FastForwardAlways or the current mark read.
    bool isSkippable() const;
    // Auto fast forward may run: skippable and FastForwardAuto on.
    bool isAutoApplicable() const;

    // Leaves the current mark (its bit is set: that text counts as read) for the new one; posts a
    // skippable change when the read state differs, stops a fast forward that may not go on, and
    // starts Auto fast forward on read text when the player asks for it.
    void setMark(int32_t id);
    // Stops the running fast forward (mode change posted) when it may no longer run: Auto needs
    // isAutoApplicable and a read mark even with FastForwardAlways on; Normal needs isSkippable;
    // Forced needs the enabled flag.
    void revalidate();
    // Normal fast forward with the speed (-1 stays -1, below 0 becomes 0, above MaxSpeed MaxSpeed),
    // only from Off or Auto and while skippable; a mode change is posted only when it was Off.
    void startFastForward(int32_t speed);
    // Forced fast forward at the default speed, from Off, Auto or Normal while enabled; a mode
    // change is posted only when it was Off.
    void startForcedFastForward();
    // Any mode to Off, with a mode change when it was running.
    void stopFastForward();
    // The scenario's permission (command 0x38): a change revalidates and posts a skippable change.
    void setEnabled(bool enabled);
    // The player's settings: a change is stored, revalidated and posted as a skippable change.
    void setFastForwardAlways(bool on);
    void setFastForwardAuto(bool on);

    // Posts the event value (ExecSpeedEvent::Value) to every listener.
    void postEvent(int32_t value);
    // Not owned; no null, no duplicates. A listener removes itself before it dies.
    void addListener(ExecSpeedListener* listener);
    void removeListener(ExecSpeedListener* listener);

    // Context holder: fast forward off, no mark, enabled; posts (a mode change when it ran,) a
    // skippable change and a mode change.
    bool reset() override;
    // The enabled byte, then the current mark as a read-mark position.
    void save(ruvo::io::OutputStream& stream) override;
    // Reads what save wrote (a mark whose zone is gone loads as none) and stops fast forward, with
    // the same events as reset. ruvo::io::IOFormatException on short data.
    bool load(ruvo::io::InputStream& stream) override;

private:
    void setModeAndPost(int32_t mode);

    ReadMarkList* m_marks;
    int32_t m_mode { Off };
    int32_t m_speed { -1 };
    int32_t m_mark { -1 };
    bool m_enabled { true };
    bool m_fastForwardAlways { false };
    bool m_fastForwardAuto { false };
    int32_t m_defaultSpeed { 0 };
    std::vector<ExecSpeedListener*> m_listeners;
};

}
