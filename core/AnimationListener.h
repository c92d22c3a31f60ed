#pragma once

#include "core/Message.h"
#include "core/MessageListener.h"

#include <cstdint>
#include <exception>

namespace ruvo::animation {

// An animation task completed a run (kind RunEnded), or its work threw and it was stopped
// where it stood (kind Failed).
struct AnimationEvent {
    enum Kind : int32_t {
        RunEnded = 0,
        Failed = 1,
    };
    void* source { nullptr }; // the AnimationManager
    int32_t kind { RunEnded };
    int32_t taskId { 0 };
    int32_t runCount { 0 };
};

class AnimationListener : public core::MessageListener {
public:
    // The event, delivered later on the main thread as an AnimationEventMessage.
    virtual void onAnimationEvent(const AnimationEvent& event) = 0;
    // Told at once, in the manager's frame, when no message could carry the event to this listener
    // (error is why: no memory for it). The event will never be delivered. Must not throw.
    virtual void onAnimationEventLost(const AnimationEvent& event, std::exception_ptr error) noexcept = 0;
};

class AnimationEventMessage final : public core::Message {
public:
    AnimationEventMessage(AnimationListener* listener, const AnimationEvent& event)
        : m_listener(listener)
        , m_event(event)
    {
    }

    void dispatch() override { m_listener->onAnimationEvent(m_event); }
    core::MessageListener* getListener() const override { return m_listener; }

private:
    AnimationListener* m_listener;
    AnimationEvent m_event;
};

}
