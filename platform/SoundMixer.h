#pragma once

#include "platform/PcmWaveFormat.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace ruvo::platform {

class Event;
class SoundMixer;

// One secondary buffer of the sound device: a ring of PCM bytes (8-bit unsigned or 16-bit signed,
// mono or stereo, any rate) that the mixer plays at the buffer's frequency, resampled to the
// device rate. Positions are byte offsets into the ring. Every call answers whether it worked;
// calls are safe from any thread.
class MixerBuffer {
public:
    // Creation flags (the device honours only position notification; the others are accepted).
    static constexpr uint32_t FlagCtrlFrequency = 0x20;
    static constexpr uint32_t FlagCtrlPan = 0x40;
    static constexpr uint32_t FlagCtrlVolume = 0x80;
    static constexpr uint32_t FlagCtrlPositionNotify = 0x100;
    static constexpr uint32_t FlagGlobalFocus = 0x8000;
    // Status bits.
    static constexpr uint32_t StatusPlaying = 1;
    static constexpr uint32_t StatusLooping = 4;
    // Limits of the device.
    static constexpr int32_t VolumeMin = -10000;
    static constexpr int32_t VolumeMax = 0;
    static constexpr int32_t PanLeft = -10000;
    static constexpr int32_t PanRight = 10000;
    static constexpr uint32_t FrequencyMin = 100;
    static constexpr uint32_t FrequencyMax = 100000;
    static constexpr uint32_t SizeMax = 0x0FFFFFFF;
    static constexpr size_t MaxNotifications = 8;

    MixerBuffer(const MixerBuffer&) = delete;
    MixerBuffer& operator=(const MixerBuffer&) = delete;
    ~MixerBuffer();

    const PcmWaveFormat& format() const { return m_format; }
    uint32_t size() const { return m_size; }
    uint32_t flags() const { return m_flags; }

    // Gives write access to `bytes` bytes from `offset`. A range past the end of the ring wraps
    // into a second part at offset 0; otherwise part 2 is null with size 0.
    bool lock(uint32_t offset, uint32_t bytes, uint8_t** part1, uint32_t* size1, uint8_t** part2, uint32_t* size2);
    bool unlock(uint8_t* part1, uint32_t size1, uint8_t* part2, uint32_t size2);

    // Starts playing from the play cursor. A looping buffer wraps at its end; another stops there
    // and its play cursor goes back to 0.
    bool play(bool looping);
    // Stops, keeping the play cursor.
    bool stop();
    bool getStatus(uint32_t* status) const;
    bool isPlaying() const;
    // Moves the play cursor to the start of the frame holding that byte.
    bool setCurrentPosition(uint32_t offset);
    // The play cursor and the write cursor: the first byte the application may still change. The
    // write cursor runs one mixer period ahead while playing, and equals the play cursor otherwise.
    bool getCurrentPosition(uint32_t* play, uint32_t* write) const;

    // Attenuation in hundredths of a decibel, -10000..0; other values are refused.
    bool setVolume(int32_t volume);
    bool getVolume(int32_t* volume) const;
    // -10000 (left only) .. 10000 (right only): the other side is attenuated by |pan| hundredths of a dB.
    bool setPan(int32_t pan);
    bool getPan(int32_t* pan) const;
    // Playback rate in Hz, 100..100000; the default is the format's rate.
    bool setFrequency(uint32_t frequency);
    bool getFrequency(uint32_t* frequency) const;

    // Up to 8 byte offsets below the size; each time the play cursor passes one, the event is set.
    // Needs FlagCtrlPositionNotify. An empty list removes them.
    bool setNotificationPositions(const std::vector<uint32_t>& offsets, std::shared_ptr<Event> event);

    // How many times the play cursor has passed a notification position (each one set the event).
    uint64_t notificationCount() const;

    // The device never loses buffers; kept for callers written for one that may.
    bool restore() { return true; }

    // Test hook: while enabled, every byte the play cursor passes is appended to a record, in play
    // order (whole frames, at the buffer's own rate).
    void setCapture(bool enabled);
    std::vector<uint8_t> takeCaptured();

private:
    friend class SoundMixer;
    MixerBuffer(std::shared_ptr<SoundMixer> mixer, const PcmWaveFormat& format, uint32_t bytes, uint32_t flags);

    // Under the mixer lock: adds this buffer's next `frames` device frames into the stereo float mix.
    void mixLocked(float* mix, uint32_t frames, uint32_t deviceRate);
    template<int Bits, int Channels>
    uint64_t renderLocked(float* mix, uint32_t frames, uint64_t step);
    void passedLocked(uint64_t fromFrame, uint64_t frameCount);
    uint32_t marginBytesLocked() const;

    std::shared_ptr<SoundMixer> m_mixer;
    const PcmWaveFormat m_format;
    const uint32_t m_size;
    const uint32_t m_flags;
    const uint32_t m_frames;
    // From calloc: a large buffer starts on untouched zero pages, which stay unmapped until the
    // sound is written into them.
    struct FreeBytes {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t[], FreeBytes> m_data;

    // Guarded by the mixer's lock.
    uint64_t m_position { 0 }; // frames, 32.32 fixed point
    bool m_playing { false };
    bool m_looping { false };
    int32_t m_volume { 0 };
    int32_t m_pan { 0 };
    uint32_t m_frequency;
    float m_gainLeft { 1.0f };
    float m_gainRight { 1.0f };
    std::vector<uint32_t> m_notifyOffsets;
    std::shared_ptr<Event> m_notifyEvent;
    uint64_t m_notificationCount { 0 };
    bool m_capture { false };
    std::vector<uint8_t> m_captured;
};

// Mixes the playing buffers into 16-bit stereo at the device rate. Owned by a sound device; the
// buffers keep it alive.
class SoundMixer : public std::enable_shared_from_this<SoundMixer> {
public:
    SoundMixer(uint32_t deviceRate, uint32_t periodFrames);

    // Null when the format is not 8/16-bit PCM with 1 or 2 channels and a rate of 100..100000 Hz,
    // or the size is not at least one frame and at most SizeMax.
    std::shared_ptr<MixerBuffer> createBuffer(const PcmWaveFormat& format, uint32_t bytes, uint32_t flags);

    // Fills `frames` stereo frames (interleaved int16) and advances every playing buffer.
    void mix(int16_t* out, uint32_t frames);

    uint32_t deviceRate() const { return m_deviceRate; }
    uint32_t periodFrames() const { return m_periodFrames; }
    // How many buffers are playing now.
    size_t playingCount() const;

private:
    friend class MixerBuffer;

    const uint32_t m_deviceRate;
    const uint32_t m_periodFrames;
    mutable std::mutex m_mutex;
    std::vector<MixerBuffer*> m_buffers;
    std::vector<float> m_mix;
};

}
