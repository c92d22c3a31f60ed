#pragma once

#include "audio/SoundBuffer.h"
#include "platform/PcmWaveFormat.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>

namespace ruvo::platform {
class Event;
class MixerBuffer;
class SoundDevice;
}

namespace ruvo::dsound {

class WaveReader;

// A sound streamed through a ring of 8 device segments of 3/8 second each. A pooled worker thread
// refills the segments the device has played whenever the play cursor passes a segment border,
// following the reader's loop start, loop end and loop count; silence pads the data's end.
//
// Locking: the buffer's own lock guards everything below; it comes after the fader's and the
// player's locks.
class StreamSoundBuffer final : public SoundBuffer {
public:
    static constexpr int SegmentCount = 8;

    StreamSoundBuffer();
    // Stops the device buffer and ends the worker's job, waiting for it outside the lock.
    ~StreamSoundBuffer() override;

    // Sizes the ring for the reader's format, sets the 8 notification positions and assigns a
    // worker. False when the device refuses the buffer or no worker thread can be started.
    bool create(platform::SoundDevice& device, std::shared_ptr<WaveReader> reader);

    // Receives the first fault met in the source (a message id): a part the reader skipped, data
    // that ends early, or a loop that cannot jump back. Called once in the buffer's life, on the
    // thread that met the fault (the worker, or the caller of play or seek), outside the buffer's
    // lock. A fault that leaves nothing to read ends the sound once the data read so far has
    // played; a later play from the start tries the source again.
    void setFailureReport(std::function<void(const char* reason)> report);

    bool play() override;
    bool playFromStart() override;
    bool stop() override;
    bool isPlaying() override;
    bool seek(int32_t frame) override;
    // The frame the device plays now, with loop jumps taken into account.
    int32_t tell() override;
    bool setVolume(int32_t volume) override;
    bool getVolume(int32_t* volume) override;
    bool setPan(int32_t pan) override;
    bool getPan(int32_t* pan) override;
    bool setPitch(int32_t pitch) override;
    bool getPitch(int32_t* pitch) override;

    // Where a refill may write, from the device cursors: p is the segment of the play cursor and
    // the d segments from p on (cyclically) are being played or about to be. Not possible when
    // the cursors are too far apart to leave a whole segment free.
    struct RefillWindow {
        bool possible { false };
        int p { 0 };
        int d { 0 };
    };
    static RefillWindow refillWindow(uint32_t play, uint32_t write, bool playing, uint32_t bufferSize, uint32_t segmentSize);

    // Segment bytes: block x ((3 x rate + 7) / 8); the ring is 8 segments.
    static uint32_t segmentSizeFor(const platform::PcmWaveFormat& format);
    uint32_t segmentSize() const { return m_segmentSize; }
    uint32_t bufferSize() const { return m_bufferSize; }
    const std::shared_ptr<platform::MixerBuffer>& deviceBuffer() const { return m_buffer; }
    // The pooled thread serving the buffer, -1 when none.
    int workerIndex();
    // For tests and benchmarks: waits until the worker has handled every notification the device
    // has signalled so far (or has ended its job). False after the timeout.
    bool waitUntilSettled(int64_t timeoutMs = 10000);

private:
    struct Segment {
        int64_t sourcePosition { -1 }; // source byte at the segment start, -1 when nothing was read
        uint64_t loopStart { 0 };
        uint64_t loopEnd { 0 };
        int32_t loopCount { 0 };
        uint32_t bytes { 0 };
    };

    uint32_t readSource(uint8_t* destination, uint32_t n);
    Segment fillSegment(int index);
    bool refill();
    void workerLoop();
    bool sourceSeek(uint64_t frame);
    void reloadLoop();
    bool ensureWorker();
    bool sourceFinished() const;
    // Under the lock: fills the buffer from where the source stands and starts it and its worker.
    bool startFromSource();
    // Nothing more is read from the source until a seek of it succeeds.
    void failSource(const char* reason);
    // Hands a fault not yet reported to the report function; called without the lock.
    void reportFailure();

    std::recursive_mutex m_lock;
    std::shared_ptr<WaveReader> m_reader;
    platform::PcmWaveFormat m_format;
    uint32_t m_block { 1 };
    uint64_t m_total { 0 };
    std::shared_ptr<platform::MixerBuffer> m_buffer;
    uint32_t m_bufferSize { 0 };
    uint32_t m_segmentSize { 0 };
    std::shared_ptr<platform::Event> m_notify;
    std::shared_ptr<platform::Event> m_stop;
    std::shared_ptr<platform::Event> m_jobEnded;
    int m_worker { -1 };
    int32_t m_pitch { 0 };
    uint64_t m_sourcePosition { 0 };
    uint64_t m_loopStart { 0 };
    uint64_t m_loopEnd { 0 };
    int32_t m_loopCount { 0 };
    int m_head { 0 };
    int m_queued { 0 };
    int m_withData { 0 };
    std::array<Segment, SegmentCount> m_segments;
    uint64_t m_handledNotifications { 0 };
    std::function<void(const char*)> m_report;
    const char* m_failure { nullptr };
    bool m_failureReported { false };
    bool m_sourceFailed { false };
};

}
