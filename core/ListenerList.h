#pragma once

#include <cstddef>
#include <vector>

namespace ruvo::core {

// An ordered list of listeners (not owned). Dispatch walks a snapshot of the list, so listeners may
// add and remove listeners while they are called: a listener removed meanwhile is not called by the
// dispatch in progress, one added meanwhile is not called by it either. The walk stops at the first
// listener that sets the event's consumed flag.
class ListenerList {
public:
    // Removes the listener if present, then inserts it before the first entry whose order is not
    // below this order: among equal orders the listener added last comes first. Null is ignored.
    void add(void* listener, int order = 0);
    // Removes the listener from the list and from every dispatch in progress.
    void remove(void* listener);
    bool contains(const void* listener) const;
    std::size_t size() const { return m_entries.size(); }

    // Calls slot on each listener in list order until event.consumed is set.
    template<typename Listener, typename Event>
    void dispatch(void (Listener::*slot)(Event&), Event& event)
    {
        struct Call {
            void (Listener::*slot)(Event&);
            Event& event;
        } call { slot, event };
        dispatchEach(
            [](void* listener, void* context) {
                auto* c = static_cast<Call*>(context);
                (static_cast<Listener*>(listener)->*(c->slot))(c->event);
            },
            [](void* context) { return static_cast<Call*>(context)->event.consumed; }, &call);
    }

private:
    struct Entry {
        void* listener;
        int order;
    };

    void dispatchEach(void (*call)(void* listener, void* context), bool (*stop)(void* context), void* context);

    std::vector<Entry> m_entries;
    std::vector<std::vector<void*>*> m_dispatches; // snapshots of the dispatches in progress
};

}
