#pragma once

#include "app/settings/SettingItem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tyr {

class AudioManager;
class InitChain;

// The switch of one audio class: "AudioClass<N>Enabled", captioned with the class's name and the
// translated word "Enabled". It reads and sets the class's switch (true and unchangeable for a
// number outside the 40 classes). The value stored for it, given as the default when the settings
// are loaded, becomes the class's stored switch, which the sound page's reset brings back.
class SettingItemAudioEnabled final : public SettingItemBool {
public:
    SettingItemAudioEnabled(std::shared_ptr<AudioManager> audio, int32_t classNumber, const std::u16string& name);
    bool getBool() const override;
    void setBool(bool value) override;
    void setDefaultIndex(int32_t index) override;
    bool defaultsToStoredValue() const override { return true; }

private:
    std::shared_ptr<AudioManager> m_audio;
    int32_t m_class;
};

// The volume of one audio class, 0 to 10000: "AudioClass<N>Volume", captioned with the class's name
// and the translated word "Volume", ends "Small" and "Big". Values are clamped into the range. The
// value stored for it, given as the default when the settings are loaded, becomes the class's
// stored volume, which the sound page's reset brings back.
class SettingItemAudioVolume final : public SettingItemIntLinear {
public:
    static constexpr int32_t MaxVolume = 10000;

    SettingItemAudioVolume(std::shared_ptr<AudioManager> audio, int32_t classNumber, const std::u16string& name);
    int32_t getIndex() const override;
    void setIndex(int32_t index) override;
    void setDefaultIndex(int32_t index) override;
    bool defaultsToStoredValue() const override { return true; }

private:
    std::shared_ptr<AudioManager> m_audio;
    int32_t m_class;
};

// Step 32: both items for every "AudioClasses" entry with an int "Id" of 0 to 39 and a non-empty
// "Name", added to the user-setting manager.
void contributeAudioSettingSteps(InitChain& chain);

}
