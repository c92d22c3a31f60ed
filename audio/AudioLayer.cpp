/*
 * Implements the audio layer, its factory and its two commands. Attribute writes only collect in a
 * pending set and reads prefer a pending value; apply pushes pending volume, pan and pitch to the
 * sound with the chosen id and turns a changed play count into a play or stop through the manager.
 * Saving writes what get reports for the first 26 attributes, and loading feeds them back through
 * set and apply with the play count already matched.
 */
#include "audio/AudioLayer.h"

#include "audio/AudioManager.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "layers/LayerManager.h"

namespace tyr {

namespace {

// Indexed by id - AudioId, so the rows must follow the order of the Attribute enum.
const LayerAttributeDescriptor kAudioDescriptors[] = {
    { "AUDIO_ID", true, 0, 1 },
    { "PLAY_COUNT", true, 0, 1 },
    { "VOLUME", false, 0, 1 },
    { "PAN", false, 0, 1 },
    { "PITCH", false, 0, 1 },
};

}

AudioLayer::AudioLayer(std::shared_ptr<AudioManager> manager)
    : m_manager(std::move(manager))
{
}

AudioLayer::~AudioLayer() = default;

const LayerAttributeDescriptor* AudioLayer::getAttributeDescriptor(int id) const
{
    if (id >= AudioId && id < AttributeCount)
        return &kAudioDescriptors[id - AudioId];
    // Ids from CommonCount up to 23, and 29 and above, have no descriptor.
    return id < LayerAttr::CommonCount ? ManagedLayer::getAttributeDescriptor(id) : nullptr;
}

double AudioLayer::get(int id)
{
    if (id < 0 || id >= AttributeCount)
        return 0.0;
    if (m_pending.isSet(id))
        return m_pending.get(id);
    switch (id) {
    case AudioId: return m_soundId;
    case PlayCount: return m_playCount;
    // The sound's stored values, not what the player currently plays, so a volume being faded
    // already reads as its end value.
    case Volume: return m_manager ? m_manager->getSoundVolume(m_soundId) : 0;
    case Pan: return m_manager ? m_manager->getSoundPan(m_soundId) : 0;
    case Pitch: return m_manager ? m_manager->getSoundPitch(m_soundId) : 0;
    default: return 0.0;
    }
}

void AudioLayer::set(int id, double value)
{
    m_pending.set(id, value);
}

void AudioLayer::apply()
{
    // The id goes first so the other pending values act on the newly chosen sound; the previous
    // sound keeps its values.
    if (m_pending.isSet(AudioId))
        m_soundId = floorValue(m_pending.get(AudioId));
    Sound* sound = m_manager ? m_manager->findSound(m_soundId) : nullptr;
    // Values are floored and written only when they differ from the sound's, and the volume
    // changes at once, without a fade.
    if (sound && m_pending.isSet(Volume)) {
        const int32_t v = floorValue(m_pending.get(Volume));
        if (v != sound->volume())
            sound->setVolume(v, 0);
    }
    if (sound && m_pending.isSet(Pan)) {
        const int32_t v = floorValue(m_pending.get(Pan));
        if (v != sound->pan())
            sound->setPan(v);
    }
    if (sound && m_pending.isSet(Pitch)) {
        const int32_t v = floorValue(m_pending.get(Pitch));
        if (v != sound->pitch())
            sound->setPitch(v);
    }
    // The count is stored even when there is no manager or no such sound. 0 to 1 plays from the
    // start, 1 to 2 restarts, 2 to 0 stops at once; an unchanged count does nothing.
    if (m_pending.isSet(PlayCount)) {
        const int32_t n = floorValue(m_pending.get(PlayCount));
        if (n != m_playCount) {
            if (m_manager) {
                if (n < 1)
                    m_manager->stopSound(m_soundId, 0);
                else
                    m_manager->playSoundChannel(m_soundId, true, false);
            }
            m_playCount = n;
        }
    }
    // Clearing makes each apply act only on values set since the last one.
    m_pending.clear();
}

void AudioLayer::save(ruvo::io::OutputStream& stream)
{
    ruvo::io::writeUInt32(stream, SaveTag);
    ruvo::io::writeUInt32(stream, SaveVersion);
    // Through get, so values set but not yet applied are saved as well.
    for (int id = 0; id < SavedValues; ++id)
        ruvo::io::writeDouble(stream, get(id));
}

AudioLayerType::AudioLayerType(std::shared_ptr<AudioManager> manager)
    : m_manager(std::move(manager))
{
}

std::shared_ptr<ManagedLayer> AudioLayerType::create()
{
    return std::make_shared<AudioLayer>(m_manager);
}

std::shared_ptr<ManagedLayer> AudioLayerType::createFromStream(ruvo::io::InputStream& stream)
{
    const uint32_t tag = ruvo::io::readUInt32(stream);
    const uint32_t version = ruvo::io::readUInt32(stream);
    if (tag != AudioLayer::SaveTag || version != AudioLayer::SaveVersion)
        return nullptr;
    auto layer = std::make_shared<AudioLayer>(m_manager);
    // All values are read before any is set, so a short record throws before the layer receives
    // anything.
    double values[AudioLayer::SavedValues];
    for (double& value : values)
        value = ruvo::io::readDouble(stream);
    for (int id = 0; id < AudioLayer::SavedValues; ++id)
        layer->set(id, values[id]);
    // The count the sound was played with: the pending value then changes nothing.
    layer->setPlayCountQuietly(truncateValue(values[AudioLayer::PlayCount]));
    // Selects the sound by the saved id and drops the pending common values; volume, pan and pitch
    // read back as the sound's own.
    layer->apply();
    return layer;
}

AudioLayerCmdExecutor::AudioLayerCmdExecutor(LayerManager& layers)
    : LayerKindCmdExecutor(std::shared_ptr<LayerManager>(std::shared_ptr<LayerManager>(), &layers), AudioLayer::TypeName,
        Create, Modify, AudioLayer::AttributeCount, NewLayerValues::AsGiven)
{
}

}
