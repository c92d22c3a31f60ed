#pragma once

#include "platform/SoundMixer.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ruvo::platform {

// The sound output: 44.1 kHz, 16-bit stereo, mixing any number of secondary buffers.
class SoundDevice {
public:
    static constexpr uint32_t OutputRate = 44100;

    virtual ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // A new secondary buffer of `bytes` bytes (silence), stopped at offset 0; null when the format
    // or the size cannot be played (see SoundMixer::createBuffer).
    std::shared_ptr<MixerBuffer> createBuffer(const PcmWaveFormat& format, uint32_t bytes, uint32_t flags);

    SoundMixer& mixer() { return *m_mixer; }

protected:
    explicit SoundDevice(uint32_t periodFrames);

    std::shared_ptr<SoundMixer> m_mixer;
};

// The device on the SDL audio output; the mixer runs in SDL's audio callback. Null when no audio
// output can be opened (no audio driver, no sound card): callers then go on without sound.
std::shared_ptr<SoundDevice> openSdlSoundDevice();

// A device in virtual time for tests and benchmarks: nothing plays until advance() is called,
// which mixes that many output frames at once, one mixer period after another.
class VirtualSoundDevice final : public SoundDevice {
public:
    explicit VirtualSoundDevice(uint32_t periodFrames = 512);

    // Mixes `frames` output frames. With recording on, they are appended to the output record.
    void advance(uint32_t frames);
    void setRecording(bool recording) { m_recording = recording; }
    // Interleaved stereo samples mixed while recording.
    std::vector<int16_t> takeOutput() { return std::exchange(m_output, {}); }

private:
    std::vector<int16_t> m_period;
    std::vector<int16_t> m_output;
    bool m_recording { false };
};

}
