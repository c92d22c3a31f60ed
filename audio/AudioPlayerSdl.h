#pragma once

#include "audio/AudioFader.h"
#include "audio/AudioPlayer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ruvo::dsound {
class SoundBuffer;
class WaveReader;
}
namespace ruvo::platform {
class PeriodicTimer;
class SoundDevice;
}

namespace tyr {

// The audio player on the sound device. Each open chooses a wave reader by the resource's storage
// kind ("file-wav": plain PCM, else the compressed reader; "file-ogg"; "file-war" with its
// "arc-index") and a static or streamed buffer by the reader's answer. Without a device (no audio
// output) every channel has no buffer and fades do nothing, but the player keeps working.
//
// Locking: the player's lock guards the channel table and every call into a buffer. The fader's
// lock comes first: the fader calls setFadedValue and getCurrentValue while holding it, and the
// player calls the fader only outside its own lock.
class AudioPlayerSdl final : public AudioPlayer, public AudioFaderTarget {
public:
    // `baseDirectory` is joined before every resource path; the timer drives the fades (the
    // process-wide timer thread when none).
    AudioPlayerSdl(std::shared_ptr<ruvo::platform::SoundDevice> device, std::u16string baseDirectory,
        std::shared_ptr<ruvo::platform::PeriodicTimer> timer = nullptr);
    // Stops the fader first, then frees every buffer (streamed ones end their worker's job).
    ~AudioPlayerSdl() override;
    AudioPlayerSdl(const AudioPlayerSdl&) = delete;
    AudioPlayerSdl& operator=(const AudioPlayerSdl&) = delete;

    bool probe(const VyrReader& reader, const ResourceEntry* entry, bool* loopsForever) override;
    int open(const VyrReader& reader, const ResourceEntry* entry, bool* loopsForever) override;
    void close(int channel) override;
    void play(int channel, bool fromStart, bool* loopsForever) override;
    void stop(int channel) override;
    void setVolume(int channel, int32_t volume) override;
    void setPan(int channel, int32_t pan) override;
    void setPitch(int channel, int32_t pitch) override;
    bool isPlaying(int channel) override;
    void setPosition(int channel, int32_t frame) override;
    int32_t getPosition(int channel) override;
    int32_t getLength(int channel) override;
    int32_t getSampleRate(int channel) override;
    void fadeVolume(int channel, int32_t target, int32_t milliseconds) override;

    // The channel's linear volume now: 0 without channel, 10000 without buffer or when the device
    // cannot tell.
    int32_t getVolume(int channel);

    // Fader side (any thread).
    void setFadedValue(int channel, int value) override;
    int getCurrentValue(int channel) override { return getVolume(channel); }

    // Linear 0..10000 to hundredths of a decibel: 0 gives -10000, others 2000 x log10(v / 10000)
    // truncated (10000 gives 0, 5000 gives -602). Volumes below 0 give a value the device refuses.
    static int32_t linearToDevice(int32_t volume);
    // Back: 10^(mB / 2000) x 10000, truncated.
    static int32_t deviceToLinear(int32_t attenuation);

    // Empty for an empty resource path; base directory + "/" + path, or the path alone without a
    // base directory.
    std::u16string resolvePath(const std::u16string& resourcePath) const;
    // The reader for an "audio" resource by its storage kind, or null.
    std::shared_ptr<ruvo::dsound::WaveReader> openReader(const VyrReader& reader, const ResourceEntry* entry) const;
    // A streamed or static buffer on the device, or null without device or when creation fails.
    // `report` receives the first fault met in the data while it streams (see
    // StreamSoundBuffer::setFailureReport); a static buffer has read everything on return.
    std::shared_ptr<ruvo::dsound::SoundBuffer> createBuffer(const std::shared_ptr<ruvo::dsound::WaveReader>& reader,
        std::function<void(const char* reason)> report = {});

    const std::u16string& baseDirectory() const { return m_baseDirectory; }
    bool hasDevice() const { return m_device != nullptr; }
    // For tests: the channel's buffer (null when none), how many slots the table has, the fader.
    std::shared_ptr<ruvo::dsound::SoundBuffer> channelBuffer(int channel);
    int channelSlots();
    AudioFader& fader() { return *m_fader; }

private:
    struct Sound {
        bool inUse { false };
        bool loopsForever { false };
        std::shared_ptr<ruvo::dsound::SoundBuffer> buffer;
        int32_t length { 0 };
        int32_t sampleRate { 0 };
        int32_t fadeIndex { -1 };
    };

    // The record of an open channel, or null; takes the lock for the lookup.
    std::shared_ptr<Sound> record(int channel);
    std::shared_ptr<Sound> recordLocked(int channel);
    // Cancels the channel's fade, if any (outside the player's lock).
    void cancelFade(Sound& sound);

    std::u16string m_baseDirectory;
    std::shared_ptr<ruvo::platform::SoundDevice> m_device;
    std::vector<std::shared_ptr<Sound>> m_channels;
    std::recursive_mutex m_lock;
    std::unique_ptr<AudioFader> m_fader;
};

}
