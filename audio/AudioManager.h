#pragma once

#include "core/TimerTask.h"
#include "scenario/ContextHolder.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>

namespace tyr {

class AudioManager;
class AudioPlayer;
class VyrReader;

// One of the 40 audio classes: a switch and a volume set by the player, and a parent class whose
// switch and volume apply to this class too.
struct AudioClass {
    static constexpr int32_t Count = 40;

    uint8_t enabled { 1 };
    // The values last stored in or loaded from the user settings.
    uint8_t storedEnabled { 1 };
    int32_t volume { 10000 };
    int32_t storedVolume { 10000 };
    // 0..39, or any other value for none.
    int32_t parent { -1 };

    static bool isClass(int32_t number) { return number >= 0 && number < Count; }
};

// What 0x117 and the natives read and write of a sound by number.
enum SoundParameter : int32_t {
    SoundParamVolume = 0,
    SoundParamPan = 1,
    SoundParamPitch = 2,
    SoundParamHasChannel = 3,
    SoundParamPlaying = 4,
    SoundParamPosition = 5,
    SoundParamLength = 6,
    SoundParamSampleRate = 7,
};

// One logical sound of the audio manager: a resource in a class with its requested volume, pan and
// pitch. It holds a player channel only while it can be heard; every operation stores what it
// stores even without one. Destroying it closes its channel.
class Sound {
public:
    Sound(AudioManager& manager, int32_t id, int32_t audioClass, int32_t resourceIndex, int32_t volume, int32_t pan,
        int32_t pitch);
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    int32_t id() const { return m_id; }
    int32_t audioClass() const { return m_audioClass; }
    int32_t resourceIndex() const { return m_resourceIndex; }
    int32_t volume() const { return m_volume; }
    int32_t pan() const { return m_pan; }
    int32_t pitch() const { return m_pitch; }
    bool loopsForever() const { return m_loopsForever; }
    bool removeWhenStopped() const { return m_removeWhenStopped; }
    bool loopPlaying() const { return m_loopPlaying; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool audible() const { return m_audible; }
    int channel() const { return m_channel; }
    bool stopPending() const { return m_stopPending; }
    uint32_t stopTime() const { return m_stopTime; }

    // Stores the volume; with a fade above 0 ms the channel fades to the new effective volume,
    // else it takes it at once.
    void setVolume(int32_t volume, int32_t fadeMs);
    void setPan(int32_t pan);
    void setPitch(int32_t pitch);
    // Not stored.
    void setPosition(int32_t frame);
    // -1, -1, -1 and false without channel.
    int32_t getPosition() const;
    int32_t getLength() const;
    int32_t getSampleRate() const;
    bool isChannelPlaying() const;
    // Passes the effective volume to the channel at once.
    void applyVolume();
    // Plays the channel (when there is one) and remembers whether the sound loops endlessly, so
    // that a sound started while inaudible starts when it becomes audible.
    void playChannel(bool fromStart, bool removeWhenStopped);
    // Stops the channel at once and forgets a loop and a pending fade-out.
    void stop();

    // The volume scaled by the class chain, truncating at each step.
    int32_t getEffectiveVolume() const;

private:
    friend class AudioManager;

    void openChannel();
    void closeChannel();

    AudioManager& m_manager;
    int32_t m_id;
    int32_t m_audioClass;
    int32_t m_resourceIndex;
    bool m_loopsForever { false };
    int32_t m_volume;
    int32_t m_pan;
    int32_t m_pitch;
    bool m_removeWhenStopped { false };
    bool m_loopPlaying { false };
    bool m_enabled { true };
    bool m_audible { false };
    int m_channel { -1 };
    bool m_stopPending { false };
    uint32_t m_stopTime { 0 };
};

// The single owner of everything that sounds: the scenario's sounds by id, the 40 audio classes
// and the shared player. A sound that cannot be heard (its own switch, or the switch of its class
// or of a class above it, is off) holds no player channel; it gets one again when it becomes
// audible, and an endless loop that was playing starts again from its beginning.
//
// Class walks follow parents until a class without one; a class met a second time (a cycle in the
// scenario's "AudioClasses") ends the walk as a missing parent would, so no walk takes more than
// 40 steps.
//
// Saved with the game (no tag, no version): the count, then per sound in id order its id, class,
// resource name (u32 length and bytes), remove-when-stopped and loop-playing bytes, volume, pan
// and pitch. Loading recreates endless loops that were playing (and starts them again) and sounds
// kept when stopped; one-shot sounds are gone. Main thread only.
class AudioManager final : public ContextHolder, private ruvo::core::TimerTask {
public:
    // Added to the stop time of a fade-out when the stop timer is armed.
    static constexpr uint32_t StopTimerSlackMs = 20;

    // The reader gives resource entries and names; it must outlive the manager.
    explicit AudioManager(VyrReader* reader);
    ~AudioManager() override;
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    void setAudioPlayer(std::shared_ptr<AudioPlayer> player) { m_player = std::move(player); }
    AudioPlayer* player() const { return m_player.get(); }
    VyrReader* reader() const { return m_reader; }

    // Reads the parents of the scenario option "AudioClasses": every entry with an int "Id" and an
    // int "Parent".
    void readClassOptions();

    // Classes 0..39; other numbers are ignored (the getter answers null).
    AudioClass* audioClass(int32_t number);
    // Sets the parent when both are classes and differ.
    void setClassParent(int32_t number, int32_t parent);
    // Stores the class volume and passes every sound's effective volume to its channel.
    void setClassVolume(int32_t number, int32_t volume);
    // Sets the own switch of every sound of the class, then updates audibility.
    void setClassSoundsEnabled(int32_t number, bool enabled);
    // After a class switch changed: opens or closes channels, and drops muted one-shot sounds.
    void updateAudibility();
    int32_t getClassEffectiveVolume(int32_t number) const;
    bool isClassChainEnabled(int32_t number) const;

    // Replaces the sound of the id by a new one, not started.
    void createSound(int32_t id, int32_t audioClass, int32_t resourceIndex, int32_t volume, int32_t pan, int32_t pitch);
    void playSoundChannel(int32_t id, bool fromStart, bool removeWhenStopped);
    // With a fade: fades to 0 (storing volume 0), stops when the fade is over and then erases a
    // sound started with remove-when-stopped. Without: stops at once (and erases such a sound).
    void stopSound(int32_t id, int32_t fadeMs);
    // Erases the sound; its channel closes at once.
    void removeSound(int32_t id);
    // Erases every sound whose id lies in first..last (none when first > last).
    void removeSoundRange(int32_t first, int32_t last);
    // The stored values; 0 for an unknown id.
    int32_t getSoundVolume(int32_t id) const;
    int32_t getSoundPan(int32_t id) const;
    int32_t getSoundPitch(int32_t id) const;
    void setSoundParameter(int32_t id, int32_t parameter, int32_t value);
    int32_t getSoundParameter(int32_t id, int32_t parameter) const;

    Sound* findSound(int32_t id) const;
    const std::map<int32_t, std::shared_ptr<Sound>>& sounds() const { return m_sounds; }

    // The fade-out stop pass: stops (and erases) the sounds whose stop time has come and arms the
    // timer for the next one, StopTimerSlackMs late.
    void onStopTimer();

    // ContextHolder.
    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    // ruvo::io::IOFormatException for a short record or an unknown resource name; sounds read
    // before the failure stay.
    bool load(ruvo::io::InputStream& stream) override;

    // The millisecond clock of stop times.
    static uint32_t nowMs();

private:
    friend class Sound;

    void run() override { onStopTimer(); }
    void erase(int32_t id);
    bool computeAudible(const Sound& sound) const;

    VyrReader* m_reader;
    std::shared_ptr<AudioPlayer> m_player;
    std::array<AudioClass, AudioClass::Count> m_classes;
    std::map<int32_t, std::shared_ptr<Sound>> m_sounds;
};

}
