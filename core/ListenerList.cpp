/*
 * Keeps listener pointers sorted by order and calls them from a copy taken when a dispatch starts.
 * Remove also nulls the listener in every copy still being walked, and the walk skips nulls.
 */
#include "core/ListenerList.h"

#include <algorithm>

namespace ruvo::core {

void ListenerList::add(void* listener, int order)
{
    if (!listener)
        return;
    // Erasing first means a second add moves the listener to its new order rather than listing it
    // twice.
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.listener == listener; });
    auto position = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.order >= order; });
    m_entries.insert(position, { listener, order });
}

void ListenerList::remove(void* listener)
{
    if (!listener)
        return;
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.listener == listener; });
    for (auto* snapshot : m_dispatches)
        std::replace(snapshot->begin(), snapshot->end(), listener, static_cast<void*>(nullptr));
}

bool ListenerList::contains(const void* listener) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.listener == listener; });
}

void ListenerList::dispatchEach(void (*call)(void*, void*), bool (*stop)(void*), void* context)
{
    std::vector<void*> snapshot;
    snapshot.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        snapshot.push_back(entry.listener);
    m_dispatches.push_back(&snapshot);
    // The guard takes this snapshot off the stack however the walk ends, a throwing call included,
    // so remove never writes into a vector that is already gone.
    struct Pop {
        std::vector<std::vector<void*>*>& stack;
        std::vector<void*>* snapshot;
        ~Pop() { std::erase(stack, snapshot); }
    } pop { m_dispatches, &snapshot };
    for (size_t i = 0; i < snapshot.size(); ++i) {
        if (!snapshot[i])
            continue;
        call(snapshot[i], context);
        if (stop(context))
            break;
    }
}

}
