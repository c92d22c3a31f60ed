#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tyr {

class AudioManager;
class MessageHistoryBuffer;

namespace msghist {

// A voice recorded in the history: the scenario's audio resource and its class (-1: the reader's
// default class).
struct VoiceRef {
    int32_t resourceIndex { -1 };
    int32_t audioClass { -1 };
    bool operator==(const VoiceRef&) const = default;
};

// How recorded voices are played again: the i-th voice of a replay gets the sound id
// baseSoundId + i (replacing any sound of that id), voices of class -1 play in defaultClass.
struct VoiceSettings {
    AudioManager* audio { nullptr };
    int32_t defaultClass { 0 };
    int32_t baseSoundId { 1 };
    int32_t volume { 10000 };
};

// The {resource index, audio class} payload of a voice entry; a payload shorter than 8 bytes gives
// {-1, -1}.
VoiceRef readHistoryVoiceRef(const MessageHistoryBuffer& buffer, uint32_t position);

// The positions of the ring's entries, oldest first. The walk follows the entries' end fields from
// the head and stops after the newest entry, after capacity / 10 entries (an entry is at least its
// 10-byte header), or at a link that leaves the used part of the ring or does not move forward, so
// a damaged ring gives a shorter list and never a loop. Ring is MessageHistoryBuffer (or a test's
// stand-in with the same accessors).
template<typename Ring>
std::vector<uint32_t> historyEntriesForward(const Ring& ring);

// The same walk from the newest entry back to the oldest through the previous fields (the oldest
// entry links to itself), newest first, under the same bounds.
template<typename Ring>
std::vector<uint32_t> historyEntriesBackward(const Ring& ring);

// Plays voices together: creates the sounds for the first min(count, limit) voices, then plays each
// one the audio manager kept, from the start and removed when it stops.
class HistoryVoicePlayer {
public:
    static constexpr size_t MaxVoices = 20;

    explicit HistoryVoicePlayer(const VoiceSettings& settings) : m_settings(settings) {}
    void play(const std::vector<VoiceRef>& voices, size_t limit = MaxVoices) const;

private:
    VoiceSettings m_settings;
};

namespace detail {

// How far position lies after the head along the ring.
template<typename Ring>
uint32_t offsetFromHead(const Ring& ring, uint32_t position)
{
    return static_cast<uint32_t>((uint64_t(position) + ring.capacity() - ring.head()) % ring.capacity());
}

template<typename Ring>
bool isUsedPosition(const Ring& ring, uint32_t position)
{
    return position < ring.capacity() && offsetFromHead(ring, position) < ring.usedSpace();
}

}

template<typename Ring>
std::vector<uint32_t> historyEntriesForward(const Ring& ring)
{
    std::vector<uint32_t> positions;
    if (ring.isEmpty() || !detail::isUsedPosition(ring, ring.head()))
        return positions;
    uint32_t position = ring.head();
    for (uint32_t count = ring.capacity() / 10; count > 0; --count) {
        positions.push_back(position);
        if (position == ring.last())
            break;
        uint32_t next = ring.readHeader(position).end;
        if (!detail::isUsedPosition(ring, next)
            || detail::offsetFromHead(ring, next) <= detail::offsetFromHead(ring, position))
            break;
        position = next;
    }
    return positions;
}

template<typename Ring>
std::vector<uint32_t> historyEntriesBackward(const Ring& ring)
{
    std::vector<uint32_t> positions;
    if (ring.isEmpty() || !detail::isUsedPosition(ring, ring.last()))
        return positions;
    uint32_t position = ring.last();
    for (uint32_t count = ring.capacity() / 10; count > 0; --count) {
        positions.push_back(position);
        if (position == ring.head())
            break;
        uint32_t previous = ring.readHeader(position).previous;
        if (!detail::isUsedPosition(ring, previous)
            || detail::offsetFromHead(ring, previous) >= detail::offsetFromHead(ring, position))
            break;
        position = previous;
    }
    return positions;
}

}
}
