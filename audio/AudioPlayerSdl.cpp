/*
 * Implements the player on a sound device by keeping a table of shared channel records indexed by
 * channel number. open chooses a wave reader through openReader, wraps it in a buffer through
 * createBuffer and stores the record in the first free slot. Every later call finds its record
 * through record or recordLocked and forwards to the buffer under the player's lock. Fades run in
 * the AudioFader, which calls setFadedValue and getCurrentValue from its timer; the player reaches
 * the fader only outside its own lock. close marks the record unused, so the next open reuses its
 * slot.
 */
#include "audio/AudioPlayerSdl.h"

#include "audio/AcmWavFileReader.h"
#include "audio/OggFileReader.h"
#include "audio/PlainWavFileReader.h"
#include "audio/SoundBuffer.h"
#include "audio/StaticSoundBuffer.h"
#include "audio/StreamSoundBuffer.h"
#include "audio/WarFileReader.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "platform/MessageId.h"
#include "platform/NativePath.h"
#include "platform/SoundDevice.h"
#include "scenario/ResourceEntry.h"
#include "scenario/VyrReader.h"

#include <climits>
#include <cmath>

namespace tyr {

using Lock = std::lock_guard<std::recursive_mutex>;

AudioPlayer::~AudioPlayer() = default;

AudioPlayerSdl::AudioPlayerSdl(std::shared_ptr<ruvo::platform::SoundDevice> device, std::u16string baseDirectory,
    std::shared_ptr<ruvo::platform::PeriodicTimer> timer)
    : m_baseDirectory(std::move(baseDirectory))
    , m_device(std::move(device))
    , m_fader(std::make_unique<AudioFader>(std::move(timer)))
{
    // Only with a device does the fader get this player as its target, so without a device no fade
    // step reaches a channel.
    if (m_device)
        m_fader->setTarget(this);
}

AudioPlayerSdl::~AudioPlayerSdl()
{
    // The fader goes first: after its destructor no tick can reach this player.
    m_fader.reset();
    // The table is moved out under the lock, leaving the player with no channels before any buffer
    // is destroyed.
    std::vector<std::shared_ptr<Sound>> channels;
    {
        Lock lock(m_lock);
        channels.swap(m_channels);
    }
    // Buffers are freed outside the lock: a streamed buffer waits for its worker.
    channels.clear();
}

int32_t AudioPlayerSdl::linearToDevice(int32_t volume)
{
    // log10 of 0 has no finite value, so silence maps to the floor of -10000. Example: 5000 gives
    // 2000 x log10(0.5) = -602.06, truncated to -602; 10000 gives 0.
    if (volume == 0)
        return -10000;
    if (volume < 0)
        return INT32_MIN; // refused by the device, like any value outside -10000..0
    return static_cast<int32_t>(std::trunc(2000.0 * std::log10(volume / 10000.0)));
}

int32_t AudioPlayerSdl::deviceToLinear(int32_t attenuation)
{
    // Example: -602 gives 10^-0.301 x 10000 = 5000.3, truncated to 5000; -10000 gives 0.1,
    // truncated to 0.
    return static_cast<int32_t>(std::trunc(std::pow(10.0, attenuation / 2000.0) * 10000.0));
}

std::u16string AudioPlayerSdl::resolvePath(const std::u16string& resourcePath) const
{
    // An empty path stays empty even with a base directory, so openReader can report that the
    // resource names no file.
    if (resourcePath.empty())
        return {};
    if (m_baseDirectory.empty())
        return resourcePath;
    return m_baseDirectory + u"/" + resourcePath;
}

std::shared_ptr<ruvo::dsound::WaveReader> AudioPlayerSdl::openReader(const VyrReader& reader, const ResourceEntry* entry) const
{
    using namespace ruvo::dsound;
    // A missing entry or any category other than "audio" yields null without a log line.
    if (!entry || entry->category != "audio")
        return nullptr;
    std::u16string relative;
    entry->getPathProperty(reader, relative);
    const std::u16string path = resolvePath(relative);
    // Every sound that cannot be read is reported once, naming the resource and its file as the
    // readers opened it.
    auto refuse = [&](const char* why) -> std::shared_ptr<WaveReader> {
        const std::u16string reason = ruvo::core::translate(why);
        ruvo::core::log(ruvo::core::LogLevelWarning, ruvo::core::translate("Sound %S (%s) could not be read: %s"),
            entry->getName(), ruvo::platform::openedPath(path), reason);
        return nullptr;
    };
    const char* unreadable = ruvo::messageId("the file is missing or is not a sound this program plays.");
    const char* unnamed = ruvo::messageId("the resource names no sound file.");
    if (path.empty())
        return refuse(unnamed);
    // A WAV file is tried as plain PCM first and as compressed only when that fails; the first
    // reader that opens is used.
    if (entry->fileKind == "file-wav") {
        auto plain = std::make_shared<PlainWavFileReader>();
        if (plain->open(path))
            return plain;
        auto compressed = std::make_shared<AcmWavFileReader>();
        if (compressed->open(path))
            return compressed;
        return refuse(unreadable);
    }
    if (entry->fileKind == "file-ogg") {
        auto ogg = std::make_shared<OggFileReader>();
        if (ogg->open(path))
            return ogg;
        // The OGG reader's own failure reason is reported when it gives one, else the general one.
        return refuse(ogg->openFailure() ? ogg->openFailure() : unreadable);
    }
    if (entry->fileKind == "file-war") {
        // A negative archive index is treated like a resource that names no sound.
        const int32_t index = entry->getArcIndex();
        if (index < 0)
            return refuse(unnamed);
        auto war = std::make_shared<WarFileReader>();
        if (war->open(path, index))
            return war;
        return refuse(war->openFailure() ? war->openFailure() : unreadable);
    }
    // Any other storage kind is reported as naming no sound file.
    return refuse(unnamed);
}

std::shared_ptr<ruvo::dsound::SoundBuffer> AudioPlayerSdl::createBuffer(const std::shared_ptr<ruvo::dsound::WaveReader>& reader,
    std::function<void(const char* reason)> report)
{
    using namespace ruvo::dsound;
    if (!m_device || !reader)
        return nullptr;
    // Only a streamed buffer takes the report, since its faults appear later on its worker; a
    // failed creation returns null and leaves reporting to the caller.
    if (reader->isStreamed()) {
        auto buffer = std::make_shared<StreamSoundBuffer>();
        if (!buffer->create(*m_device, reader))
            return nullptr;
        buffer->setFailureReport(std::move(report));
        return buffer;
    }
    auto buffer = std::make_shared<StaticSoundBuffer>();
    return buffer->create(*m_device, reader) ? buffer : nullptr;
}

bool AudioPlayerSdl::probe(const VyrReader& reader, const ResourceEntry* entry, bool* loopsForever)
{
    if (!entry)
        return false;
    std::shared_ptr<ruvo::dsound::WaveReader> source = openReader(reader, entry);
    if (!source)
        return false;
    // A loop count of -1 marks an endless loop; probe keeps nothing open.
    if (loopsForever)
        *loopsForever = source->getLoopCount() == -1;
    return true;
}

int AudioPlayerSdl::open(const VyrReader& reader, const ResourceEntry* entry, bool* loopsForever)
{
    if (!entry)
        return -1;
    std::shared_ptr<ruvo::dsound::WaveReader> source = openReader(reader, entry);
    if (!source)
        return -1;
    std::u16string relative;
    entry->getPathProperty(reader, relative);
    // A sound that fails to start, or skips or stops early, is reported once, naming the resource
    // and its file. A streamed sound meets its faults on its worker thread: the report holds
    // copies only.
    auto report = [name = entry->getName(), file = ruvo::platform::openedPath(resolvePath(relative))](const char* format, const char* why) {
        const std::u16string reason = ruvo::core::translate(why);
        ruvo::core::log(ruvo::core::LogLevelWarning, ruvo::core::translate(format), name, file, reason);
    };
    const char* damaged = ruvo::messageId("Sound %S (%s) did not play in full: %s");
    auto sound = std::make_shared<Sound>();
    sound->inUse = true;
    sound->loopsForever = source->getLoopCount() == -1;
    sound->buffer = createBuffer(source, [report, damaged](const char* why) { report(damaged, why); });
    // With a device, a missing buffer is blamed on empty data when the length is 0, else on the
    // format or length. Without a device nothing is reported. A static buffer has read all data by
    // now, so its read fault is reported here, once.
    if (m_device && !sound->buffer)
        report(ruvo::messageId("Sound %S (%s) could not be played: %s"),
            source->getLength() == 0 ? ruvo::messageId("it holds no sound data.")
                                     : ruvo::messageId("the sound device does not take its format or length."));
    else if (sound->buffer && !source->isStreamed() && source->readFailure())
        report(damaged, source->readFailure());
    // Length and rate come from the reader, so they are answered even for a channel without a
    // buffer.
    sound->length = static_cast<int32_t>(source->getLength());
    sound->sampleRate = static_cast<int32_t>(source->getFormat().samplesPerSec);
    // The first slot that is empty or holds a closed record is taken; when every slot is in use
    // the table grows. Example: [open, empty, open] gives channel 1; [open, open] gives channel 2.
    int channel = 0;
    {
        Lock lock(m_lock);
        while (static_cast<size_t>(channel) < m_channels.size() && m_channels[channel] && m_channels[channel]->inUse)
            ++channel;
        if (static_cast<size_t>(channel) == m_channels.size())
            m_channels.push_back(sound);
        else
            m_channels[channel] = sound;
    }
    if (loopsForever)
        *loopsForever = sound->loopsForever;
    return channel;
}

std::shared_ptr<AudioPlayerSdl::Sound> AudioPlayerSdl::recordLocked(int channel)
{
    // Callers must hold the lock. An index out of range, an empty slot or a closed record all give
    // null.
    if (channel < 0 || static_cast<size_t>(channel) >= m_channels.size())
        return nullptr;
    const std::shared_ptr<Sound>& sound = m_channels[channel];
    return sound && sound->inUse ? sound : nullptr;
}

std::shared_ptr<AudioPlayerSdl::Sound> AudioPlayerSdl::record(int channel)
{
    Lock lock(m_lock);
    return recordLocked(channel);
}

void AudioPlayerSdl::cancelFade(Sound& sound)
{
    // The index goes back to -1 so a second cancel, or a later stop, does not touch the fader
    // again.
    if (sound.fadeIndex >= 0) {
        m_fader->cancel(sound.fadeIndex);
        sound.fadeIndex = -1;
    }
}

void AudioPlayerSdl::close(int channel)
{
    std::shared_ptr<Sound> sound = record(channel);
    if (!sound)
        return;
    // The fade is cancelled before the lock is taken, keeping the fader-then-player lock order.
    cancelFade(*sound);
    std::shared_ptr<ruvo::dsound::SoundBuffer> buffer;
    {
        Lock lock(m_lock);
        sound->inUse = false;
        buffer = std::move(sound->buffer);
        // The slot is emptied only when it still holds this record.
        if (m_channels[channel] == sound)
            m_channels[channel].reset();
    }
    // Freed outside the lock: a streamed buffer waits for its worker, which may want the lock.
    buffer.reset();
}

void AudioPlayerSdl::play(int channel, bool fromStart, bool* loopsForever)
{
    std::shared_ptr<Sound> sound = record(channel);
    if (!sound)
        return;
    // The loop flag is written even when the channel has no buffer and nothing plays.
    if (loopsForever)
        *loopsForever = sound->loopsForever;
    Lock lock(m_lock);
    if (!sound->buffer)
        return;
    if (fromStart)
        sound->buffer->playFromStart();
    else
        sound->buffer->play();
}

void AudioPlayerSdl::stop(int channel)
{
    std::shared_ptr<Sound> sound = record(channel);
    if (!sound)
        return;
    if (sound->fadeIndex >= 0) {
        // finish moves the volume to the fade's target before the cancel, so a stop during a fade
        // leaves the buffer at the level the fade was heading for.
        m_fader->finish(sound->fadeIndex);
        cancelFade(*sound);
    }
    Lock lock(m_lock);
    if (sound->buffer)
        sound->buffer->stop();
}

void AudioPlayerSdl::setVolume(int channel, int32_t volume)
{
    std::shared_ptr<Sound> sound = record(channel);
    if (!sound)
        return;
    // A running fade is cancelled first; otherwise its next step would overwrite the volume set
    // here.
    cancelFade(*sound);
    Lock lock(m_lock);
    if (sound->buffer)
        sound->buffer->setVolume(linearToDevice(volume));
}

void AudioPlayerSdl::setFadedValue(int channel, int value)
{
    // Runs on the fader's thread while it holds its own lock; the player's lock is taken second,
    // matching the order of every other path.
    Lock lock(m_lock);
    std::shared_ptr<Sound> sound = recordLocked(channel);
    if (sound && sound->buffer)
        sound->buffer->setVolume(linearToDevice(value));
}

int32_t AudioPlayerSdl::getVolume(int channel)
{
    Lock lock(m_lock);
    std::shared_ptr<Sound> sound = recordLocked(channel);
    // No channel answers 0; a channel without a buffer, or whose device gives no volume, answers
    // full level 10000.
    if (!sound)
        return 0;
    int32_t attenuation = 0;
    if (!sound->buffer || !sound->buffer->getVolume(&attenuation))
        return 10000;
    return deviceToLinear(attenuation);
}

void AudioPlayerSdl::fadeVolume(int channel, int32_t target, int32_t milliseconds)
{
    if (milliseconds <= 0) {
        // setVolume also cancels any running fade, so an immediate set replaces it.
        setVolume(channel, target);
        return;
    }
    std::shared_ptr<Sound> sound = record(channel);
    if (!sound)
        return;
    cancelFade(*sound);
    sound->fadeIndex = m_fader->startFade(channel, target, milliseconds);
    // A negative index is kept and activates nothing; cancelFade and stop then skip the fader for
    // this channel.
    if (sound->fadeIndex >= 0)
        m_fader->activate(sound->fadeIndex);
}

void AudioPlayerSdl::setPan(int channel, int32_t pan)
{
    Lock lock(m_lock);
    std::shared_ptr<Sound> sound = recordLocked(channel);
    if (sound && sound->buffer)
        sound->buffer->setPan(pan);
}

void AudioPlayerSdl::setPitch(int channel, int32_t pitch)
{
    Lock lock(m_lock);
    std::shared_ptr<Sound> sound = recordLocked(channel);
    if (sound && sound->buffer)
        sound->buffer->setPitch(pitch);
}

bool AudioPlayerSdl::isPlaying(int channel)
{
    Lock lock(m_lock);
    std::shared_ptr<Sound> sound = recordLocked(channel);
    return sound && sound->buffer && sound->buffer->isPlaying();
}

void AudioPlayerSdl::setPosition(int channel, int32_t frame)
{
    Lock lock(m_lock);
    std::shared_ptr<Sound> sound = recordLocked(channel);
    if (sound && sound->buffer)
        sound->buffer->seek(frame);
}

int32_t AudioPlayerSdl::getPosition(int channel)
{
    Lock lock(m_lock);
    std::shared_ptr<Sound> sound = recordLocked(channel);
    if (!sound || !sound->buffer)
        return -1;
    return sound->buffer->tell();
}

int32_t AudioPlayerSdl::getLength(int channel)
{
    // Length and rate are stored in the record, so they need no buffer and no lock beyond the
    // lookup.
    std::shared_ptr<Sound> sound = record(channel);
    return sound ? sound->length : -1;
}

int32_t AudioPlayerSdl::getSampleRate(int channel)
{
    std::shared_ptr<Sound> sound = record(channel);
    return sound ? sound->sampleRate : -1;
}

std::shared_ptr<ruvo::dsound::SoundBuffer> AudioPlayerSdl::channelBuffer(int channel)
{
    Lock lock(m_lock);
    std::shared_ptr<Sound> sound = recordLocked(channel);
    return sound ? sound->buffer : nullptr;
}

int AudioPlayerSdl::channelSlots()
{
    Lock lock(m_lock);
    return static_cast<int>(m_channels.size());
}

}
