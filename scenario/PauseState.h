#pragma once

#include "core/MessageListener.h"

#include <cstdint>
#include <vector>

namespace tyr {

class PauseState;

struct PauseEvent {
    enum Kind : int32_t { Pause = 0, Resume = 1 };

    PauseState* source;
    int32_t kind;
};

// Told, through posted messages, when the game starts and stops being paused. A listener destroyed
// before delivery receives nothing (its pending messages die with it).
class PauseListener : public ruvo::core::MessageListener {
public:
    virtual void onPause(const PauseEvent& event) = 0;
    virtual void onResume(const PauseEvent& event) = 0;
};

// The game's counted pause. Pauses nest: only the change from 0 to 1 (a pause) and from 1 to 0
// (a resume) is announced, by one posted message per listener, never inside the call that paused.
// Main thread only.
class PauseState {
public:
    PauseState() = default;

    // Appends the listener unless it is null or already present. Listeners are not owned.
    void addListener(PauseListener* listener);
    void pause();
    // Every pause is paired with one resume by its caller; the count is not clamped.
    void resume();

    int32_t count() const { return m_count; }
    bool isPaused() const { return m_count > 0; }

private:
    using Member = void (PauseListener::*)(const PauseEvent&);
    void notifyListeners(Member member, const PauseEvent& event);

    int32_t m_count { 0 };
    std::vector<PauseListener*> m_listeners;
};

}
