#pragma once

#include <cstdint>

namespace ruvo::dsound {

// One sound on the sound device, fed from a wave reader. Every action answers whether it worked;
// positions are frames of the source format.
class SoundBuffer {
public:
    // Creation flags of the device buffers: global focus, volume, pan and frequency control,
    // software mixing; streamed buffers add position notification.
    static constexpr uint32_t StaticFlags = 0x80E8;
    static constexpr uint32_t StreamFlags = 0x81E8;

    virtual ~SoundBuffer();

    // Starts from the current position; nothing happens when already playing.
    virtual bool play() = 0;
    // Stops, rewinds to frame 0 and starts.
    virtual bool playFromStart() = 0;
    // Stops, keeping the position.
    virtual bool stop() = 0;
    virtual bool isPlaying() = 0;
    virtual bool seek(int32_t frame) = 0;
    // The current frame, -1 when the device cannot tell.
    virtual int32_t tell() = 0;
    // Attenuation in hundredths of a decibel, as the device takes it.
    virtual bool setVolume(int32_t volume) = 0;
    virtual bool getVolume(int32_t* volume) = 0;
    virtual bool setPan(int32_t pan) = 0;
    virtual bool getPan(int32_t* pan) = 0;
    // Pitch in 1/12000 octave: the frequency becomes rate x 2^(pitch / 12000), within 100..100000 Hz.
    virtual bool setPitch(int32_t pitch) = 0;
    // The pitch last set (0 at first).
    virtual bool getPitch(int32_t* pitch) = 0;
};

// The device frequency for a pitch: rate x 2^(pitch / 12000), kept within 100..100000 Hz and
// truncated.
uint32_t frequencyForPitch(uint32_t rate, int32_t pitch);

}
