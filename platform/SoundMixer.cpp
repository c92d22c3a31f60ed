/*
 * Mixes secondary PCM buffers into 16-bit stereo output under one mutex owned by the SoundMixer.
 * createBuffer validates the format, builds a MixerBuffer that holds a shared_ptr to the mixer,
 * and records its raw pointer in m_buffers. The buffer's destructor removes that pointer again
 * under the same lock, so mix() never walks a destroyed buffer. Each mix() zeroes a float
 * accumulator and lets every playing buffer add its interpolated frames (mixLocked, then
 * renderLocked). It then reports the passed bytes for notifications and capture (passedLocked) and
 * clamps the sum to int16. MixerBuffer calls that touch playback state take the mixer's lock.
 */
#include "platform/SoundMixer.h"

#include "platform/Event.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ruvo::platform {

namespace {

// Linear gain of an attenuation in hundredths of a decibel; the floor of the range is silence.
float gainOf(int32_t hundredthsOfDb)
{
    // Volume is in hundredths of a dB, so the gain is 10^(h/2000): -600 gives 10^-0.3, about 0.5.
    // VolumeMin maps to exactly 0 rather than 10^-5, so the quietest setting is true silence.
    if (hundredthsOfDb <= MixerBuffer::VolumeMin)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

// Samples are interleaved, so channel c of frame f is sample f*Channels+c. 8-bit data is unsigned
// around 128 and 16-bit data is signed; both are scaled to about -1..1. The 16-bit read goes
// through memcpy in host byte order, which needs no alignment of data + index*2.
template<int Bits, int Channels>
inline float sampleAt(const uint8_t* data, uint32_t frame, int channel)
{
    const size_t index = static_cast<size_t>(frame) * Channels + channel;
    if constexpr (Bits == 8) {
        return (static_cast<int>(data[index]) - 128) * (1.0f / 128.0f);
    } else {
        int16_t v;
        std::memcpy(&v, data + index * 2, 2);
        return v * (1.0f / 32768.0f);
    }
}

// blockAlign must be exactly one frame (16-bit stereo: 4, 8-bit mono: 1), which keeps it non-zero
// for the frame divisions in MixerBuffer.
bool isPlayableFormat(const PcmWaveFormat& f)
{
    return f.formatTag == PcmWaveFormat::TagPcm && (f.channels == 1 || f.channels == 2)
        && (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.blockAlign == f.channels * f.bitsPerSample / 8
        && f.samplesPerSec >= MixerBuffer::FrequencyMin && f.samplesPerSec <= MixerBuffer::FrequencyMax;
}

}

// m_frames drops any trailing partial frame: 1001 bytes of 16-bit stereo give 250 playable frames.
// calloc's zeros are already silence for 16-bit samples.
MixerBuffer::MixerBuffer(std::shared_ptr<SoundMixer> mixer, const PcmWaveFormat& format, uint32_t bytes, uint32_t flags)
    : m_mixer(std::move(mixer))
    , m_format(format)
    , m_size(bytes)
    , m_flags(flags)
    , m_frames(bytes / format.blockAlign)
    , m_data(static_cast<uint8_t*>(std::calloc(bytes, 1)))
    , m_frequency(format.samplesPerSec)
{
    // A failed allocation throws instead of leaving a buffer without data, so createBuffer's
    // caller sees bad_alloc, not null.
    if (!m_data)
        throw std::bad_alloc();
    if (format.bitsPerSample == 8)
        std::memset(m_data.get(), 0x80, bytes); // silence of unsigned 8-bit samples
}

void MixerBuffer::FreeBytes::operator()(uint8_t* p) const
{
    std::free(p);
}

MixerBuffer::~MixerBuffer()
{
    // Unregistering under the mixer lock means mix() sees this buffer either whole or not at all.
    // m_mixer is still alive here, because members outlive the destructor body.
    std::lock_guard lock(m_mixer->m_mutex);
    std::erase(m_mixer->m_buffers, this);
}

bool MixerBuffer::lock(uint32_t offset, uint32_t bytes, uint8_t** part1, uint32_t* size1, uint8_t** part2, uint32_t* size2)
{
    // Refuses a null first part, an offset outside the ring, an empty request and one longer than
    // the whole ring.
    if (!part1 || !size1 || offset >= m_size || bytes == 0 || bytes > m_size)
        return false;
    // Example: size 1000, offset 900, bytes 300 gives part 1 of 100 bytes at 900 and part 2 of 200
    // bytes at 0.
    const uint32_t first = std::min(bytes, m_size - offset);
    *part1 = m_data.get() + offset;
    *size1 = first;
    // Without part 2 pointers a wrapping range is refused, while a range that fits still succeeds.
    if (part2 && size2) {
        *part2 = first < bytes ? m_data.get() : nullptr;
        *size2 = bytes - first;
    } else if (first < bytes) {
        return false;
    }
    return true;
}

bool MixerBuffer::unlock(uint8_t* part1, uint32_t size1, uint8_t* part2, uint32_t size2)
{
    // lock() hands out pointers straight into the ring, so there is nothing to copy here. unlock()
    // only checks that each part lies inside the ring; a null part must have size 0.
    const uint8_t* begin = m_data.get();
    const auto inside = [&](const uint8_t* p, uint32_t n) {
        return !p ? n == 0 : p >= begin && static_cast<size_t>(p - begin) + n <= m_size;
    };
    return inside(part1, size1) && inside(part2, size2);
}

bool MixerBuffer::play(bool looping)
{
    std::lock_guard lock(m_mixer->m_mutex);
    // The cursor is left where it is, so a stopped buffer resumes from where it stopped.
    m_playing = true;
    m_looping = looping;
    return true;
}

bool MixerBuffer::stop()
{
    std::lock_guard lock(m_mixer->m_mutex);
    m_playing = false;
    return true;
}

bool MixerBuffer::getStatus(uint32_t* status) const
{
    if (!status)
        return false;
    // StatusLooping is reported only while the buffer is playing.
    std::lock_guard lock(m_mixer->m_mutex);
    *status = (m_playing ? StatusPlaying : 0) | (m_playing && m_looping ? StatusLooping : 0);
    return true;
}

bool MixerBuffer::isPlaying() const
{
    std::lock_guard lock(m_mixer->m_mutex);
    return m_playing;
}

bool MixerBuffer::setCurrentPosition(uint32_t offset)
{
    if (offset >= m_size)
        return false;
    std::lock_guard lock(m_mixer->m_mutex);
    // Only whole frames count: the offset is floored to its frame and the fraction cleared. For
    // example, blockAlign 4 and offset 10 give frame 2, which is byte 8.
    m_position = static_cast<uint64_t>(offset / m_format.blockAlign) << 32;
    return true;
}

uint32_t MixerBuffer::marginBytesLocked() const
{
    // One mixer period of device frames consumes period*frequency/deviceRate source frames; this
    // is rounded up, then one frame is added. A 2048-frame period with a 22050 Hz buffer on a
    // 44100 Hz device gives 1025 frames.
    const uint64_t perPeriod = (uint64_t { m_mixer->m_periodFrames } * m_frequency + m_mixer->m_deviceRate - 1) / m_mixer->m_deviceRate + 1;
    // The margin is capped at a sixteenth of the ring (at least one frame). A 22050-frame ring
    // caps at 1378 frames, above 1025, so 16-bit stereo gets 4100 bytes.
    const uint64_t cap = std::max<uint32_t>(1, m_frames / 16);
    return static_cast<uint32_t>(std::min(perPeriod, cap)) * m_format.blockAlign;
}

bool MixerBuffer::getCurrentPosition(uint32_t* play, uint32_t* write) const
{
    std::lock_guard lock(m_mixer->m_mutex);
    const uint32_t playByte = static_cast<uint32_t>(m_position >> 32) * m_format.blockAlign;
    if (play)
        *play = playByte;
    // While playing, the write cursor is the play cursor plus the margin, wrapped at the ring
    // size.
    if (write)
        *write = m_playing ? static_cast<uint32_t>((uint64_t { playByte } + marginBytesLocked()) % m_size) : playByte;
    return true;
}

bool MixerBuffer::setVolume(int32_t volume)
{
    if (volume < VolumeMin || volume > VolumeMax)
        return false;
    std::lock_guard lock(m_mixer->m_mutex);
    m_volume = volume;
    const float gain = gainOf(volume);
    // Volume and pan multiply, and pan attenuates only the opposite side. Pan 10000 makes the left
    // gain gainOf(-10000) = 0 and leaves the right at the volume's gain.
    m_gainLeft = gain * (m_pan > 0 ? gainOf(-m_pan) : 1.0f);
    m_gainRight = gain * (m_pan < 0 ? gainOf(m_pan) : 1.0f);
    return true;
}

bool MixerBuffer::getVolume(int32_t* volume) const
{
    if (!volume)
        return false;
    std::lock_guard lock(m_mixer->m_mutex);
    *volume = m_volume;
    return true;
}

bool MixerBuffer::setPan(int32_t pan)
{
    if (pan < PanLeft || pan > PanRight)
        return false;
    int32_t volume;
    {
        std::lock_guard lock(m_mixer->m_mutex);
        m_pan = pan;
        volume = m_volume;
    }
    // setVolume takes the same non-recursive mutex, so the lock is released above before the gains
    // are recomputed for the new pan.
    return setVolume(volume);
}

bool MixerBuffer::getPan(int32_t* pan) const
{
    if (!pan)
        return false;
    std::lock_guard lock(m_mixer->m_mutex);
    *pan = m_pan;
    return true;
}

bool MixerBuffer::setFrequency(uint32_t frequency)
{
    if (frequency < FrequencyMin || frequency > FrequencyMax)
        return false;
    std::lock_guard lock(m_mixer->m_mutex);
    m_frequency = frequency;
    return true;
}

bool MixerBuffer::getFrequency(uint32_t* frequency) const
{
    if (!frequency)
        return false;
    std::lock_guard lock(m_mixer->m_mutex);
    *frequency = m_frequency;
    return true;
}

bool MixerBuffer::setNotificationPositions(const std::vector<uint32_t>& offsets, std::shared_ptr<Event> event)
{
    // All checks, including the offset loop below, run before anything is stored, so a refused
    // call keeps the previous positions and event.
    if (!(m_flags & FlagCtrlPositionNotify) || offsets.size() > MaxNotifications || (!offsets.empty() && !event))
        return false;
    for (uint32_t offset : offsets) {
        if (offset >= m_size)
            return false;
    }
    std::lock_guard lock(m_mixer->m_mutex);
    m_notifyOffsets = offsets;
    // An empty list drops the event reference as well.
    m_notifyEvent = offsets.empty() ? nullptr : std::move(event);
    return true;
}

uint64_t MixerBuffer::notificationCount() const
{
    std::lock_guard lock(m_mixer->m_mutex);
    return m_notificationCount;
}

void MixerBuffer::setCapture(bool enabled)
{
    std::lock_guard lock(m_mixer->m_mutex);
    m_capture = enabled;
}

std::vector<uint8_t> MixerBuffer::takeCaptured()
{
    std::lock_guard lock(m_mixer->m_mutex);
    return std::exchange(m_captured, {});
}

void MixerBuffer::passedLocked(uint64_t fromFrame, uint64_t frameCount)
{
    if (frameCount == 0)
        return;
    // fromFrame is below m_frames, so fromByte lies inside the ring.
    const uint64_t fromByte = fromFrame * m_format.blockAlign;
    const uint64_t bytes = frameCount * m_format.blockAlign;
    if (m_notifyEvent) {
        for (uint32_t offset : m_notifyOffsets) {
            // Tests whether offset falls in the passed range, measured forward around the ring.
            // With size 1000, fromByte 900 and bytes 200, offset 50 gives (50+1000-900)%1000 = 150
            // < 200, a hit. The break sets the event at most once per mix, however many offsets
            // were passed.
            if ((offset + uint64_t { m_size } - fromByte) % m_size < bytes) {
                m_notifyEvent->set();
                ++m_notificationCount;
                break;
            }
        }
    }
    if (m_capture) {
        // Captured bytes follow the ring: the copy runs to its end, then continues from 0.
        uint64_t at = fromByte;
        for (uint64_t left = bytes; left > 0;) {
            const uint64_t n = std::min<uint64_t>(left, m_size - at);
            m_captured.insert(m_captured.end(), m_data.get() + at, m_data.get() + at + n);
            left -= n;
            at = 0;
        }
    }
}

template<int Bits, int Channels>
uint64_t MixerBuffer::renderLocked(float* mix, uint32_t frames, uint64_t step)
{
    const uint8_t* data = m_data.get();
    // Positions are 32.32 fixed point: the high word is the frame and the low word the fraction t
    // used for interpolation. end is one past the last frame.
    const uint64_t end = uint64_t { m_frames } << 32;
    const float gainLeft = m_gainLeft;
    const float gainRight = m_gainRight;
    uint64_t position = m_position;
    uint64_t advanced = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t frame = static_cast<uint32_t>(position >> 32);
        // At the last frame a looping buffer interpolates toward frame 0, while a one-shot holds
        // its last sample.
        uint32_t next = frame + 1;
        if (next >= m_frames)
            next = m_looping ? 0 : frame;
        // Linear interpolation between this frame and the next.
        const float t = static_cast<float>(static_cast<uint32_t>(position)) * (1.0f / 4294967296.0f);
        const float l0 = sampleAt<Bits, Channels>(data, frame, 0);
        const float left = l0 + (sampleAt<Bits, Channels>(data, next, 0) - l0) * t;
        // A mono source feeds the same sample to both sides.
        float right = left;
        if constexpr (Channels == 2) {
            const float r0 = sampleAt<Bits, Channels>(data, frame, 1);
            right = r0 + (sampleAt<Bits, Channels>(data, next, 1) - r0) * t;
        }
        mix[2 * i] += left * gainLeft;
        mix[2 * i + 1] += right * gainRight;
        position += step;
        advanced += step;
        if (position >= end) {
            // advanced counts how far the source position moved, so the overshoot past the end is
            // taken back. passedLocked then counts frames only up to the end.
            if (!m_looping) {
                // A one-shot buffer ends here and rewinds, so playing it again starts over.
                advanced -= position - end;
                m_playing = false;
                position = 0;
                break;
            }
            // A looping buffer continues past its start with the same fraction.
            position %= end;
        }
    }
    m_position = position;
    return advanced;
}

void MixerBuffer::mixLocked(float* mix, uint32_t frames, uint32_t deviceRate)
{
    // Source frames per device frame, in 32.32: 22050 Hz on 44100 gives 0x80000000, half a frame
    // per output frame.
    const uint64_t step = (uint64_t { m_frequency } << 32) / deviceRate;
    const uint64_t start = m_position;
    uint64_t advanced;
    if (m_format.bitsPerSample == 8)
        advanced = m_format.channels == 1 ? renderLocked<8, 1>(mix, frames, step) : renderLocked<8, 2>(mix, frames, step);
    else
        advanced = m_format.channels == 1 ? renderLocked<16, 1>(mix, frames, step) : renderLocked<16, 2>(mix, frames, step);
    // Frames passed are the whole-frame boundaries crossed. A start fraction of 0.5 plus 1.0
    // advanced crosses one, so one frame from the start frame is reported.
    passedLocked(start >> 32, ((start & 0xFFFFFFFFu) + advanced) >> 32);
}

// The period is kept at one frame or more; it feeds the write-cursor margin and
// VirtualSoundDevice's chunk size.
SoundMixer::SoundMixer(uint32_t deviceRate, uint32_t periodFrames)
    : m_deviceRate(deviceRate)
    , m_periodFrames(std::max<uint32_t>(periodFrames, 1))
{
}

std::shared_ptr<MixerBuffer> SoundMixer::createBuffer(const PcmWaveFormat& format, uint32_t bytes, uint32_t flags)
{
    // Validating first lets MixerBuffer assume a non-zero blockAlign and at least one frame.
    if (!isPlayableFormat(format) || bytes < format.blockAlign || bytes > MixerBuffer::SizeMax)
        return nullptr;
    // The constructor is private, so make_shared cannot reach it. shared_from_this needs this
    // mixer to be owned by a shared_ptr already, as SoundDevice creates it.
    std::shared_ptr<MixerBuffer> buffer(new MixerBuffer(shared_from_this(), format, bytes, flags));
    std::lock_guard lock(m_mutex);
    m_buffers.push_back(buffer.get());
    return buffer;
}

void SoundMixer::mix(int16_t* out, uint32_t frames)
{
    std::lock_guard lock(m_mutex);
    // m_mix is reused across calls and refilled with zeros for exactly the frames requested.
    m_mix.assign(size_t { frames } * 2, 0.0f);
    for (MixerBuffer* buffer : m_buffers) {
        if (buffer->m_playing)
            buffer->mixLocked(m_mix.data(), frames, m_deviceRate);
    }
    for (size_t i = 0; i < m_mix.size(); ++i) {
        // Buffers sum in float and may exceed ±1. The sum is clamped to the int16 range, then
        // lrint rounds it in the current rounding mode (nearest by default).
        const float v = std::clamp(m_mix[i] * 32768.0f, -32768.0f, 32767.0f);
        out[i] = static_cast<int16_t>(std::lrint(v));
    }
}

size_t SoundMixer::playingCount() const
{
    std::lock_guard lock(m_mutex);
    return std::count_if(m_buffers.begin(), m_buffers.end(), [](const MixerBuffer* b) { return b->m_playing; });
}

}
