/*
 * Holds a whole sound, decoded up front, in one device buffer, so playback needs no worker thread.
 * create fills that buffer once from the reader and records the loop flag, rate and frame size.
 * Every other method forwards to the device buffer and answers false until create has succeeded.
 * Positions convert between frames and bytes with m_block.
 */
#include "audio/StaticSoundBuffer.h"

#include "audio/WaveReader.h"
#include "platform/SoundDevice.h"

#include <cstring>

namespace ruvo::dsound {

StaticSoundBuffer::StaticSoundBuffer() = default;

StaticSoundBuffer::~StaticSoundBuffer() = default;

bool StaticSoundBuffer::create(platform::SoundDevice& device, const std::shared_ptr<WaveReader>& reader)
{
    if (!reader || !reader->isOpen())
        return false;
    const platform::PcmWaveFormat format = reader->getFormat();
    const uint64_t size = uint64_t { reader->getLength() } * format.blockAlign;
    // size is the length in bytes: 44100 frames at block 4 gives 176400. Empty sounds and sizes
    // above the mixer limit are refused before the device is asked.
    if (size == 0 || size > platform::MixerBuffer::SizeMax)
        return false;
    auto buffer = device.createBuffer(format, static_cast<uint32_t>(size), StaticFlags);
    if (!buffer)
        return false;
    uint8_t* part = nullptr;
    uint32_t partSize = 0;
    // Only the partSize bytes the lock returns are filled and unlocked.
    if (!buffer->lock(0, static_cast<uint32_t>(size), &part, &partSize, nullptr, nullptr))
        return false;
    uint32_t got = 0;
    // The read result is not checked; what it delivered is kept and the rest is filled with
    // silence, 0x80 for unsigned 8-bit samples and 0 otherwise.
    reader->read(part, partSize, &got);
    // A reader that ends before its length estimate leaves silence, not stale bytes.
    std::memset(part + got, format.bitsPerSample == 8 ? 0x80 : 0, partSize - got);
    buffer->unlock(part, partSize, nullptr, 0);
    m_buffer = std::move(buffer);
    // Only a negative loop count loops, and then the whole buffer.
    m_loop = reader->getLoopCount() < 0;
    m_rate = format.samplesPerSec;
    m_block = format.blockAlign;
    return true;
}

bool StaticSoundBuffer::play()
{
    return m_buffer && m_buffer->play(m_loop);
}

bool StaticSoundBuffer::playFromStart()
{
    if (!m_buffer)
        return false;
    m_buffer->stop();
    // The buffer is stopped before being rewound, so play starts at frame 0 even from the middle
    // of the sound.
    m_buffer->setCurrentPosition(0);
    return play();
}

bool StaticSoundBuffer::stop()
{
    return m_buffer && m_buffer->stop();
}

bool StaticSoundBuffer::isPlaying()
{
    uint32_t status = 0;
    return m_buffer && m_buffer->getStatus(&status) && (status & platform::MixerBuffer::StatusPlaying);
}

bool StaticSoundBuffer::seek(int32_t frame)
{
    if (!m_buffer)
        return false;
    // Negative frames go to 0; a byte position beyond 32 bits is refused rather than truncated.
    const uint64_t byte = frame < 0 ? 0 : uint64_t { static_cast<uint32_t>(frame) } * m_block;
    return byte <= UINT32_MAX && m_buffer->setCurrentPosition(static_cast<uint32_t>(byte));
}

int32_t StaticSoundBuffer::tell()
{
    uint32_t play = 0;
    if (!m_buffer || !m_buffer->getCurrentPosition(&play, nullptr))
        return -1;
    // Converts the play cursor to frames: byte 8000 at block 4 is frame 2000.
    return static_cast<int32_t>(play / m_block);
}

bool StaticSoundBuffer::setVolume(int32_t volume)
{
    return m_buffer && m_buffer->setVolume(volume);
}

bool StaticSoundBuffer::getVolume(int32_t* volume)
{
    return m_buffer && m_buffer->getVolume(volume);
}

bool StaticSoundBuffer::setPan(int32_t pan)
{
    return m_buffer && m_buffer->setPan(pan);
}

bool StaticSoundBuffer::getPan(int32_t* pan)
{
    return m_buffer && m_buffer->getPan(pan);
}

bool StaticSoundBuffer::setPitch(int32_t pitch)
{
    // The pitch is kept even without a buffer, so getPitch still reports it.
    m_pitch = pitch;
    return m_buffer && m_buffer->setFrequency(frequencyForPitch(m_rate, pitch));
}

bool StaticSoundBuffer::getPitch(int32_t* pitch)
{
    if (!pitch)
        return false;
    *pitch = m_pitch;
    return true;
}

}
