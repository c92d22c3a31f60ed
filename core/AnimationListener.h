#pragma once

#include "core/Message.h"
#include "core/MessageListener.h"

#include <cstdint>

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
    virtual void onAnimationEvent(const AnimationEvent& event) = 0;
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
