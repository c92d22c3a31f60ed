/*
 * Replays voices recorded in the message history: a voice entry's payload gives a resource and
 * class pair, and the player creates one sound per voice under consecutive ids before starting
 * any.
 */
#include "windows/HistoryVoices.h"

#include "audio/AudioManager.h"
#include "message/MessageHistoryBuffer.h"

#include <algorithm>

namespace tyr::msghist {

VoiceRef readHistoryVoiceRef(const MessageHistoryBuffer& buffer, uint32_t position)
{
    if (buffer.payloadLength(position) < 8)
        return {};
    // The two 32-bit fields follow the entry header; shorter payloads returned {-1, -1} above.
    uint32_t payload = position + MessageHistoryEntryHeader::Size;
    return { static_cast<int32_t>(buffer.readUInt32(payload)), static_cast<int32_t>(buffer.readUInt32(payload + 4)) };
}

void HistoryVoicePlayer::play(const std::vector<VoiceRef>& voices, size_t limit) const
{
    AudioManager* audio = m_settings.audio;
    if (!audio)
        return;
    size_t n = std::min(voices.size(), limit);
    // Ids wrap like the scenario's own 32-bit arithmetic.
    auto soundId = [this](size_t i) {
        return static_cast<int32_t>(static_cast<uint32_t>(m_settings.baseSoundId) + static_cast<uint32_t>(i));
    };
    for (size_t i = 0; i < n; ++i) {
        const VoiceRef& voice = voices[i];
        int32_t audioClass = voice.audioClass == -1 ? m_settings.defaultClass : voice.audioClass;
        audio->createSound(soundId(i), audioClass, voice.resourceIndex,
            m_settings.volume, 0, 0);
    }
    // Playing starts only once every sound exists, so the voices begin together; an id the manager
    // did not keep is skipped.
    for (size_t i = 0; i < n; ++i) {
        if (Sound* sound = audio->findSound(soundId(i)))
            sound->playChannel(true, true);
    }
}

}
