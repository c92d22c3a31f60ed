#pragma once

#include "input/usercmd/UserCmd.h"
#include "windows/HistoryVoices.h"

#include <memory>
#include <vector>

namespace tyr {

class AudioManager;
class MessageHistoryBuffer;

// "ReplayLastVoice": plays again the voices of the last message in the history, without a window
// and without pausing the game.
class UserCmdReplayLastVoice final : public UserCmd {
public:
    // Voices collected at most, and played at most.
    static constexpr size_t MaxCollected = 20;
    static constexpr size_t MaxPlayed = 10;

    UserCmdReplayLastVoice(std::shared_ptr<MessageHistoryBuffer> buffer, AudioManager* audio);

    void setPlaybackParameters(int32_t volume, int32_t baseSoundId, int32_t defaultClass);
    const msghist::VoiceSettings& getVoiceSettings() const { return m_voice; }

    // The voices of the last message, newest first: walking back from the newest entry, a message
    // end stops the walk once a voice was found, unless it lies inside a voice group (whose close
    // is met first); the group's open stops it once a voice was found. Voices of resource -1 are
    // skipped; at most MaxCollected are taken.
    static std::vector<msghist::VoiceRef> collectLastVoices(const MessageHistoryBuffer& buffer);

    void execute() override;

private:
    std::shared_ptr<MessageHistoryBuffer> m_buffer;
    msghist::VoiceSettings m_voice;
};

}
