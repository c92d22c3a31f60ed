#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ruvo::platform {

// A source of periodic callbacks on a thread of their own (the audio fades run on one).
class PeriodicTimer {
public:
    using Callback = std::function<void(uint32_t id)>;

    virtual ~PeriodicTimer();

    // Calls back every periodMs milliseconds until killed; returns the timer's id, never 0, or 0
    // when no timer could be started.
    virtual uint32_t start(uint32_t periodMs, Callback callback) = 0;
    // Stops a timer. Never waits for its thread, so it may be called from the callback itself or
    // while holding a lock that the callback takes. No callback begins after it returns, but one
    // that had already begun runs on: callbacks that share state with the killer compare their id.
    // Unknown ids are ignored.
    virtual void kill(uint32_t id) = 0;
    // Waits until the killed timer's thread has left its callback for good. Returns at once when
    // called on that thread, or for an id that has ended or never was.
    virtual void waitEnded(uint32_t id) = 0;
    // Whether the killed timer's thread has left its callback for good, or the id never was; false
    // for a live timer. Never waits.
    virtual bool hasEnded(uint32_t id) = 0;
};

// The process-wide timer whose callbacks run on one thread per timer, sleeping to absolute
// times, so the period does not drift with the callback's own duration.
std::shared_ptr<PeriodicTimer> threadPeriodicTimer();

// A timer for tests: nothing runs until the test calls fire().
class VirtualPeriodicTimer final : public PeriodicTimer {
public:
    uint32_t start(uint32_t periodMs, Callback callback) override;
    void kill(uint32_t id) override;
    void waitEnded(uint32_t) override { }
    bool hasEnded(uint32_t id) override;

    // Calls every live timer's callback once, in order of creation. A timer killed during the
    // round is not called afterwards.
    void fire();
    size_t liveCount() const;
    // How many timers were ever started.
    uint32_t startCount() const { return m_nextId - 1; }
    // When set, start fails (answers 0).
    void setFailing(bool failing) { m_failing = failing; }

private:
    struct Entry {
        uint32_t id;
        Callback callback;
    };
    std::vector<Entry> m_live;
    uint32_t m_nextId { 1 };
    bool m_failing { false };
};

}
