/*
 * Plays the voices of the newest message again: collectLastVoices walks the history backward and
 * collects voice references, and a HistoryVoicePlayer built from m_voice plays at most MaxPlayed
 * of them. The command finishes at once, with or without a buffer. Volume 10000, sound id 0 and
 * class 0 hold until setPlaybackParameters replaces them.
 */
#include "windows/ReplayLastVoice.h"

#include "message/MessageHistoryBuffer.h"

namespace tyr {

UserCmdReplayLastVoice::UserCmdReplayLastVoice(std::shared_ptr<MessageHistoryBuffer> buffer, AudioManager* audio)
    : UserCmd(u"ReplayLastVoice")
    , m_buffer(std::move(buffer))
{
    m_voice.audio = audio;
    m_voice.defaultClass = 0;
    m_voice.baseSoundId = 0;
    m_voice.volume = 10000;
}

void UserCmdReplayLastVoice::setPlaybackParameters(int32_t volume, int32_t baseSoundId, int32_t defaultClass)
{
    m_voice.volume = volume;
    m_voice.baseSoundId = baseSoundId;
    m_voice.defaultClass = defaultClass;
}

std::vector<msghist::VoiceRef> UserCmdReplayLastVoice::collectLastVoices(const MessageHistoryBuffer& buffer)
{
    std::vector<msghist::VoiceRef> voices;
    // Walking backward, a group's close comes before its open, so page ends met between them do
    // not stop the walk.
    bool insideGroup = false;
    for (uint32_t position : msghist::historyEntriesBackward(buffer)) {
        switch (buffer.readHeader(position).kind) {
        case HistoryVoice: {
            msghist::VoiceRef voice = msghist::readHistoryVoiceRef(buffer, position);
            // A voice with resource -1 is skipped and does not count toward MaxCollected.
            if (voice.resourceIndex == -1)
                break;
            voices.push_back(voice);
            if (voices.size() >= MaxCollected)
                return voices;
            break;
        }
        case HistoryVoiceGroupClose:
            insideGroup = true;
            break;
        case HistoryVoiceGroupOpen:
            insideGroup = false;
            if (!voices.empty())
                return voices;
            break;
        // For example, if the newest page end comes before any voice, the walk goes on; the next
        // page end after a voice stops it.
        case HistoryPageEnd:
            if (!voices.empty() && !insideGroup)
                return voices;
            break;
        default:
            break;
        }
    }
    return voices;
}

void UserCmdReplayLastVoice::execute()
{
    // Without a buffer, nothing plays, but the command still finishes.
    if (m_buffer)
        msghist::HistoryVoicePlayer(m_voice).play(collectLastVoices(*m_buffer), MaxPlayed);
    finish(true);
}

}
