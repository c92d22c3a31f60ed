#pragma once

#include "core/AnimationTargetElement.h"
#include "layers/LayerAttributes.h"
#include "layers/ManagedLayer.h"
#include "layers/kinds/LayerKindCommands.h"

#include <cstdint>
#include <memory>

namespace tyr {

class AudioManager;
class LayerManager;

// A layer without a picture that stands for one sound of the audio manager, so that the layer
// machinery (keyframe animation above all) can drive it: AUDIO_ID (24) chooses the sound,
// PLAY_COUNT (25) plays it from the start on a change to a value of 1 or more and stops it on a
// change below 1, VOLUME, PAN and PITCH (26 to 28) are the sound's own. The common attributes 0 to
// 23 are only kept while pending. The layer never creates or destroys its sound.
//
// Saved as "AuLy", version 0, and the values of attributes 0 to 25 as doubles; volume, pan and
// pitch are saved with the sound. Loading sets the play count directly, so it does not retrigger.
class AudioLayer final : public ManagedLayer, public ruvo::animation::AnimationTargetElement {
public:
    static constexpr const char* TypeName = "AudioLayer";
    static constexpr uint32_t SaveTag = 0x794C7541; // "AuLy"
    static constexpr uint32_t SaveVersion = 0;
    static constexpr int SavedValues = 26;

    enum Attribute : int {
        AudioId = 24,
        PlayCount = 25,
        Volume = 26,
        Pan = 27,
        Pitch = 28,
        AttributeCount = 29,
    };

    explicit AudioLayer(std::shared_ptr<AudioManager> manager);
    ~AudioLayer() override;

    const char* getTypeName() const override { return TypeName; }
    ruvo::imagecompo::Component* getComponent() override { return nullptr; }
    ruvo::animation::AnimationTargetElement* getAnimationTarget() override { return this; }
    void save(ruvo::io::OutputStream& stream) override;
    // The common descriptors for 0 to 17, the audio ones for 24 to 28, none above.
    const LayerAttributeDescriptor* getAttributeDescriptor(int id) const override;

    // A pending value as it is; 24 and 25 the layer's own, 26 to 28 the sound's stored values (0
    // without manager or sound); 0 otherwise.
    double get(int id) override;
    void set(int id, double value) override;
    // Acts on the pending values in the order id, volume, pan, pitch, play count, then clears them.
    void apply() override;

    int32_t soundId() const { return m_soundId; }
    int32_t playCount() const { return m_playCount; }
    // Loading: the count the sound was played with, without playing it.
    void setPlayCountQuietly(int32_t count) { m_playCount = count; }

private:
    std::shared_ptr<AudioManager> m_manager;
    SmallLayerAttributeSet m_pending;
    int32_t m_soundId { 0 };
    int32_t m_playCount { 0 };
};

// The factory of audio layers (type name "AudioLayer").
class AudioLayerType final : public ManagedLayerType {
public:
    explicit AudioLayerType(std::shared_ptr<AudioManager> manager);

    std::shared_ptr<ManagedLayer> create() override;
    // Null for another tag or version; ruvo::io::IOFormatException for a short record.
    std::shared_ptr<ManagedLayer> createFromStream(ruvo::io::InputStream& stream) override;
    const char* getTypeName() const override { return AudioLayer::TypeName; }

private:
    std::shared_ptr<AudioManager> m_manager;
};

// Commands 0x100 (create an audio layer under an id, replacing a non-global layer there) and 0x101
// (change an audio layer's attributes). Operands: tag 0 the layer id (required), tags 16 + a the
// value of attribute a (0 to 28). Both complete at once.
class AudioLayerCmdExecutor final : public LayerKindCmdExecutor {
public:
    enum Code : uint32_t {
        Create = 0x100,
        Modify = 0x101,
    };

    // The layer manager must outlive the executor.
    explicit AudioLayerCmdExecutor(LayerManager& layers);
};

}
