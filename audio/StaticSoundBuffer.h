#pragma once

#include "audio/SoundBuffer.h"

#include <memory>

namespace ruvo::platform {
class MixerBuffer;
class SoundDevice;
}

namespace ruvo::dsound {

class WaveReader;

// A whole sound decoded at once into one device buffer. It loops the whole sound when the
// reader's loop count is negative, and ignores loop points and positive counts.
class StaticSoundBuffer final : public SoundBuffer {
public:
    StaticSoundBuffer();
    ~StaticSoundBuffer() override;

    // Decodes the reader's whole length into a new device buffer. Frames the reader could not
    // deliver stay silent. False when the device refuses the format or the size.
    bool create(platform::SoundDevice& device, const std::shared_ptr<WaveReader>& reader);

    bool play() override;
    bool playFromStart() override;
    bool stop() override;
    bool isPlaying() override;
    bool seek(int32_t frame) override;
    int32_t tell() override;
    bool setVolume(int32_t volume) override;
    bool getVolume(int32_t* volume) override;
    bool setPan(int32_t pan) override;
    bool getPan(int32_t* pan) override;
    bool setPitch(int32_t pitch) override;
    bool getPitch(int32_t* pitch) override;

    const std::shared_ptr<platform::MixerBuffer>& deviceBuffer() const { return m_buffer; }

private:
    std::shared_ptr<platform::MixerBuffer> m_buffer;
    bool m_loop { false };
    uint32_t m_rate { 44100 };
    int32_t m_pitch { 0 };
    uint32_t m_block { 1 };
};

}
