/*
 * Keeps the script's sounds in a map ordered by id, each Sound holding at most one player channel
 * opened from a reader resource, and a table of audio classes whose volumes multiply down a parent
 * chain. A sound is audible only when it is enabled and every class on its chain is enabled;
 * updateAudibility opens or closes channels when that changes. A stop with a fade ramps the volume
 * to 0 and schedules onStopTimer, which stops the sound, and removes it where marked, once its
 * time has passed. Save and load store each sound by resource name.
 */
#include "audio/AudioManager.h"

#include "audio/AudioPlayer.h"
#include "core/Clock.h"
#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "scenario/VyrOption.h"
#include "scenario/VyrReader.h"

#include <bitset>
#include <vector>

namespace tyr {

namespace {

// Upper bound on a saved resource name's length, handed to readString when loading.
constexpr uint32_t kMaxNameLength = 1048576;

// Volumes are on a 0..10000 scale, computed in 64 bits: 5000 by 8000 gives 40,000,000 / 10000 =
// 4000.
int32_t scale(int64_t volume, int64_t by)
{
    return static_cast<int32_t>(volume * by / 10000);
}

}

// --- Sound ------------------------------------------------------------------------------------

Sound::Sound(AudioManager& manager, int32_t id, int32_t audioClass, int32_t resourceIndex, int32_t volume, int32_t pan,
    int32_t pitch)
    : m_manager(manager)
    , m_id(id)
    , m_audioClass(audioClass)
    , m_resourceIndex(resourceIndex)
    , m_volume(volume)
    , m_pan(pan)
    , m_pitch(pitch)
{
    // A sound of a disabled class chain gets no channel; probing the resource still sets
    // m_loopsForever, which playChannel uses while there is no channel.
    if (AudioClass::isClass(m_audioClass) && !m_manager.isClassChainEnabled(m_audioClass)) {
        m_audible = false;
        AudioPlayer* player = m_manager.player();
        VyrReader* reader = m_manager.reader();
        if (player && reader) {
            bool loops = false;
            if (player->probe(*reader, reader->getResource(m_resourceIndex), &loops))
                m_loopsForever = loops;
        }
        return;
    }
    m_audible = true;
    openChannel();
}

Sound::~Sound()
{
    closeChannel();
}

void Sound::openChannel()
{
    AudioPlayer* player = m_manager.player();
    VyrReader* reader = m_manager.reader();
    // Opening twice does nothing; without player or reader the sound stays at channel -1.
    if (!player || !reader || m_channel != -1)
        return;
    bool loops = false;
    m_channel = player->open(*reader, reader->getResource(m_resourceIndex), &loops);
    if (m_channel == -1)
        return;
    // A new channel gets the stored effective volume, pan and pitch, and a sound marked as looping
    // is started again, m_loopPlaying taking what play writes back.
    m_loopsForever = loops;
    player->setVolume(m_channel, getEffectiveVolume());
    player->setPan(m_channel, m_pan);
    player->setPitch(m_channel, m_pitch);
    if (m_loopPlaying) {
        bool playing = m_loopPlaying;
        player->play(m_channel, true, &playing);
        m_loopPlaying = playing;
    }
}

void Sound::closeChannel()
{
    AudioPlayer* player = m_manager.player();
    if (player && m_channel != -1)
        player->close(m_channel);
    // Reset even without a player, so openChannel can open a channel again later.
    m_channel = -1;
}

int32_t Sound::getEffectiveVolume() const
{
    // Without a class the sound's own volume; otherwise the chain volume scaled by it, class 5000
    // and sound 10000 giving 5000.
    if (!AudioClass::isClass(m_audioClass))
        return m_volume;
    return scale(m_manager.getClassEffectiveVolume(m_audioClass), m_volume);
}

void Sound::setVolume(int32_t volume, int32_t fadeMs)
{
    m_volume = volume;
    AudioPlayer* player = m_manager.player();
    if (!player || m_channel == -1)
        return;
    // m_volume already holds the end value while the player moves the channel there over fadeMs.
    if (fadeMs > 0)
        player->fadeVolume(m_channel, getEffectiveVolume(), fadeMs);
    else
        player->setVolume(m_channel, getEffectiveVolume());
}

void Sound::setPan(int32_t pan)
{
    m_pan = pan;
    if (m_manager.player() && m_channel != -1)
        m_manager.player()->setPan(m_channel, pan);
}

void Sound::setPitch(int32_t pitch)
{
    m_pitch = pitch;
    if (m_manager.player() && m_channel != -1)
        m_manager.player()->setPitch(m_channel, pitch);
}

void Sound::setPosition(int32_t frame)
{
    if (m_manager.player() && m_channel != -1)
        m_manager.player()->setPosition(m_channel, frame);
}

int32_t Sound::getPosition() const
{
    // These answer -1 without a player or channel.
    return m_manager.player() && m_channel != -1 ? m_manager.player()->getPosition(m_channel) : -1;
}

int32_t Sound::getLength() const
{
    return m_manager.player() && m_channel != -1 ? m_manager.player()->getLength(m_channel) : -1;
}

int32_t Sound::getSampleRate() const
{
    return m_manager.player() && m_channel != -1 ? m_manager.player()->getSampleRate(m_channel) : -1;
}

bool Sound::isChannelPlaying() const
{
    return m_manager.player() && m_channel != -1 && m_manager.player()->isPlaying(m_channel);
}

void Sound::applyVolume()
{
    if (m_manager.player() && m_channel != -1)
        m_manager.player()->setVolume(m_channel, getEffectiveVolume());
}

void Sound::playChannel(bool fromStart, bool removeWhenStopped)
{
    // Without a channel the flag falls back to what the resource reported, so a sound played while
    // its class is disabled keeps m_loopPlaying and openChannel restarts it once audible.
    bool loops = m_loopsForever;
    if (m_manager.player() && m_channel != -1)
        m_manager.player()->play(m_channel, fromStart, &loops);
    m_removeWhenStopped = removeWhenStopped;
    m_loopPlaying = loops;
}

void Sound::stop()
{
    if (m_manager.player() && m_channel != -1)
        m_manager.player()->stop(m_channel);
    // Clearing the pending stop keeps onStopTimer from stopping the sound again later.
    m_loopPlaying = false;
    m_stopPending = false;
    m_stopTime = 0;
}

// --- AudioManager -----------------------------------------------------------------------------

AudioManager::AudioManager(VyrReader* reader)
    : m_reader(reader)
{
}

AudioManager::~AudioManager()
{
    cancel();
    // Sounds go before the player reference.
    m_sounds.clear();
}

uint32_t AudioManager::nowMs()
{
    // Clock milliseconds truncated to 32 bits; the value wraps, so stop times are compared by
    // signed difference.
    return static_cast<uint32_t>(ruvo::core::getClockTimeNs() / 1000000u);
}

void AudioManager::readClassOptions()
{
    if (!m_reader)
        return;
    // Items that are not maps or lack an integer Id and Parent are skipped, and setClassParent
    // drops pairs that are not two distinct classes.
    VyrOptionTuplePtr list = m_reader->getOptionTuple("AudioClasses");
    if (!list)
        return;
    for (const VyrOptionPtr& item : list->items) {
        VyrOptionMapPtr entry = toVyrOptionMap(item);
        if (!entry)
            continue;
        auto id = toVyrOptionInteger(entry->find("Id"));
        auto parent = toVyrOptionInteger(entry->find("Parent"));
        if (id && parent)
            setClassParent(id->value, parent->value);
    }
}

AudioClass* AudioManager::audioClass(int32_t number)
{
    return AudioClass::isClass(number) ? &m_classes[number] : nullptr;
}

void AudioManager::setClassParent(int32_t number, int32_t parent)
{
    // Only direct self-parenting is refused; the chain walks stop at any longer cycle.
    if (AudioClass::isClass(number) && AudioClass::isClass(parent) && number != parent)
        m_classes[number].parent = parent;
}

void AudioManager::setClassVolume(int32_t number, int32_t volume)
{
    if (!AudioClass::isClass(number))
        return;
    m_classes[number].volume = volume;
    // Every sound is reapplied, not only the class's own, since sounds of child classes also scale
    // by this volume.
    for (auto& [id, sound] : m_sounds)
        sound->applyVolume();
}

void AudioManager::setClassSoundsEnabled(int32_t number, bool enabled)
{
    if (!AudioClass::isClass(number))
        return;
    for (auto& [id, sound] : m_sounds)
        if (sound->audioClass() == number)
            sound->setEnabled(enabled);
    // The enabled flags change first, then audibility is recomputed for all sounds at once.
    updateAudibility();
}

int32_t AudioManager::getClassEffectiveVolume(int32_t number) const
{
    if (!AudioClass::isClass(number))
        return 0;
    // The chain from the class upwards, each class once.
    std::vector<int32_t> chain;
    std::bitset<AudioClass::Count> seen;
    // The walk stops at a parent that is no class or at a class already seen, so the cycle 1, 2, 1
    // ends after 2.
    for (int32_t c = number; AudioClass::isClass(c) && !seen[c]; c = m_classes[c].parent) {
        seen[c] = true;
        chain.push_back(c);
    }
    // The topmost class's volume is scaled by each class back down to the start: chain 3 (5000)
    // under 1 (8000) gives scale(8000, 5000) = 4000.
    int32_t volume = m_classes[chain.back()].volume;
    for (size_t i = chain.size() - 1; i-- > 0;)
        volume = scale(volume, m_classes[chain[i]].volume);
    return volume;
}

bool AudioManager::isClassChainEnabled(int32_t number) const
{
    std::bitset<AudioClass::Count> seen;
    // A number that is no class counts as enabled, so a sound without a class is never silenced
    // here.
    for (int32_t c = number; AudioClass::isClass(c) && !seen[c]; c = m_classes[c].parent) {
        if (!m_classes[c].enabled)
            return false;
        seen[c] = true;
    }
    return true;
}

bool AudioManager::computeAudible(const Sound& sound) const
{
    return sound.enabled() && (!AudioClass::isClass(sound.audioClass()) || isClassChainEnabled(sound.audioClass()));
}

void AudioManager::updateAudibility()
{
    std::vector<int32_t> dropped;
    for (auto& [id, sound] : m_sounds) {
        const bool audible = computeAudible(*sound);
        // Only a change opens or closes a channel, so a sound that stays audible keeps its channel
        // and position.
        if (audible != sound->m_audible) {
            sound->m_audible = audible;
            if (audible)
                sound->openChannel();
            else
                sound->closeChannel();
        }
        // Ids are collected and erased after the loop, since erasing inside it would change the
        // map being iterated.
        if (!sound->m_audible && sound->m_removeWhenStopped && !sound->m_loopPlaying)
            dropped.push_back(id);
    }
    for (int32_t id : dropped)
        erase(id);
}

Sound* AudioManager::findSound(int32_t id) const
{
    auto it = m_sounds.find(id);
    return it == m_sounds.end() ? nullptr : it->second.get();
}

void AudioManager::erase(int32_t id)
{
    auto it = m_sounds.find(id);
    if (it == m_sounds.end())
        return;
    std::shared_ptr<Sound> sound = std::move(it->second);
    m_sounds.erase(it);
    // Destroyed here, after it left the map: its channel closes.
}

void AudioManager::createSound(int32_t id, int32_t audioClass, int32_t resourceIndex, int32_t volume, int32_t pan, int32_t pitch)
{
    // Any sound under the id is removed first, its channel closing before the new sound opens one.
    erase(id);
    m_sounds[id] = std::make_shared<Sound>(*this, id, audioClass, resourceIndex, volume, pan, pitch);
}

void AudioManager::playSoundChannel(int32_t id, bool fromStart, bool removeWhenStopped)
{
    if (Sound* sound = findSound(id))
        sound->playChannel(fromStart, removeWhenStopped);
}

void AudioManager::stopSound(int32_t id, int32_t fadeMs)
{
    Sound* sound = findSound(id);
    if (!sound)
        return;
    // The stored volume becomes 0 and the loop flag clears at once; the stop itself waits for
    // onStopTimer, called now to schedule a check for this sound.
    if (fadeMs > 0) {
        sound->setVolume(0, fadeMs);
        sound->m_stopPending = true;
        sound->m_stopTime = nowMs() + static_cast<uint32_t>(fadeMs);
        sound->m_loopPlaying = false;
        onStopTimer();
        return;
    }
    sound->stop();
    // An immediate stop removes a sound marked for removal at once.
    if (sound->removeWhenStopped())
        erase(id);
}

void AudioManager::onStopTimer()
{
    const uint32_t now = nowMs();
    int32_t next = 0;
    std::vector<int32_t> ended;
    for (auto& [id, sound] : m_sounds) {
        if (!sound->m_stopPending)
            continue;
        // Positive means still fading; next keeps the smallest time left, so 300 ms and 120 ms
        // left schedule the next run after 120 ms plus the slack.
        const int32_t left = static_cast<int32_t>(sound->m_stopTime - now);
        if (left <= 0) {
            sound->stop();
            if (sound->m_removeWhenStopped)
                ended.push_back(id);
        } else if (left < next || next <= 0) {
            next = left;
        }
    }
    for (int32_t id : ended)
        erase(id);
    // With no stop pending nothing is scheduled.
    if (next > 0)
        scheduleAfter(this, static_cast<uint32_t>(next) + StopTimerSlackMs);
}

void AudioManager::removeSound(int32_t id)
{
    erase(id);
}

void AudioManager::removeSoundRange(int32_t first, int32_t last)
{
    if (first > last)
        return;
    // Only the sounds in the range are visited, however wide the range is.
    auto begin = m_sounds.lower_bound(first);
    auto end = m_sounds.upper_bound(last);
    std::vector<std::shared_ptr<Sound>> removed;
    // The sounds are moved into `removed` and destroyed when it goes out of scope, after they left
    // the map.
    for (auto it = begin; it != end; ++it)
        removed.push_back(std::move(it->second));
    m_sounds.erase(begin, end);
}

int32_t AudioManager::getSoundVolume(int32_t id) const
{
    Sound* sound = findSound(id);
    return sound ? sound->volume() : 0;
}

int32_t AudioManager::getSoundPan(int32_t id) const
{
    Sound* sound = findSound(id);
    return sound ? sound->pan() : 0;
}

int32_t AudioManager::getSoundPitch(int32_t id) const
{
    Sound* sound = findSound(id);
    return sound ? sound->pitch() : 0;
}

void AudioManager::setSoundParameter(int32_t id, int32_t parameter, int32_t value)
{
    Sound* sound = findSound(id);
    if (!sound)
        return;
    switch (parameter) {
    case SoundParamVolume: sound->setVolume(value, 0); break;
    case SoundParamPan: sound->setPan(value); break;
    case SoundParamPitch: sound->setPitch(value); break;
    case SoundParamPosition: sound->setPosition(value); break;
    default: break;
    }
}

int32_t AudioManager::getSoundParameter(int32_t id, int32_t parameter) const
{
    Sound* sound = findSound(id);
    if (!sound)
        return 0;
    switch (parameter) {
    case SoundParamVolume: return sound->volume();
    case SoundParamPan: return sound->pan();
    case SoundParamPitch: return sound->pitch();
    // Position, length and sample rate answer -1 without a channel; an unknown id answers 0 for
    // every parameter.
    case SoundParamHasChannel: return sound->channel() != -1 ? 1 : 0;
    case SoundParamPlaying: return sound->isChannelPlaying() ? 1 : 0;
    case SoundParamPosition: return sound->getPosition();
    case SoundParamLength: return sound->getLength();
    case SoundParamSampleRate: return sound->getSampleRate();
    default: return 0;
    }
}

bool AudioManager::reset()
{
    cancel();
    m_sounds.clear();
    return true;
}

void AudioManager::save(ruvo::io::OutputStream& stream)
{
    // Each record: id, class, the resource name as u32 length and bytes, remove-when-stopped byte,
    // looping byte, then volume, pan and pitch.
    ruvo::io::writeUInt32(stream, static_cast<uint32_t>(m_sounds.size()));
    for (auto& [id, sound] : m_sounds) {
        ruvo::io::writeInt32(stream, id);
        ruvo::io::writeInt32(stream, sound->audioClass());
        const std::string name = m_reader ? m_reader->getResourceName(sound->resourceIndex()) : std::string();
        ruvo::io::writeUInt32(stream, static_cast<uint32_t>(name.size()));
        stream.write(name.data(), name.size());
        stream.writeByte(sound->removeWhenStopped() ? 1 : 0);
        stream.writeByte(sound->loopPlaying() ? 1 : 0);
        ruvo::io::writeInt32(stream, sound->volume());
        ruvo::io::writeInt32(stream, sound->pan());
        ruvo::io::writeInt32(stream, sound->pitch());
    }
}

bool AudioManager::load(ruvo::io::InputStream& stream)
{
    const uint32_t count = ruvo::io::readUInt32(stream);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t id = ruvo::io::readInt32(stream);
        const int32_t audioClass = ruvo::io::readInt32(stream);
        // An empty name loads as resource -1 and the record is skipped; a non-empty name the
        // reader does not find makes the whole load throw.
        const std::string name = ruvo::io::readString(stream, kMaxNameLength);
        int32_t resource = -1;
        if (!name.empty()) {
            resource = m_reader ? m_reader->findResourceIndex(name) : -1;
            if (resource < 0)
                ruvo::io::throwIOFormatException("saved sound names an unknown resource");
        }
        const bool removeWhenStopped = ruvo::io::readByte(stream) != 0;
        const bool loopPlaying = ruvo::io::readByte(stream) != 0;
        const int32_t volume = ruvo::io::readInt32(stream);
        const int32_t pan = ruvo::io::readInt32(stream);
        const int32_t pitch = ruvo::io::readInt32(stream);
        // Records are read in full before a skip, keeping the stream in step. A sound marked for
        // removal that was not looping is not recreated; looping sounds restart from the start,
        // keeping their removal mark.
        if (resource == -1 || (removeWhenStopped && !loopPlaying))
            continue;
        createSound(id, audioClass, resource, volume, pan, pitch);
        if (loopPlaying)
            playSoundChannel(id, true, removeWhenStopped);
    }
    // Sounds already present are kept unless a record reuses their id.
    return true;
}

}
