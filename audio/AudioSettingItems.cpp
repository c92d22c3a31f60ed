/*
 * Binds each audio class listed in the scenario to two user settings: an on/off switch and a
 * volume from 0 to MaxVolume. Neither keeps a value of its own; every read and write goes to the
 * audio manager's class state, which findClass looks up on each call. When there is no manager, or
 * the number fails isClass, reads fall back to on and full volume and writes do nothing.
 * setDefaultIndex also copies the loaded value into the class's stored fields. The step at order
 * 32 creates the items, so the reader, the user-setting manager and the audio manager must already
 * be in the container.
 */
#include "audio/AudioSettingItems.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/settings/UserSettingManager.h"
#include "audio/AudioManager.h"
#include "core/MessageCatalog.h"
#include "core/TextEncoding.h"
#include "scenario/VyrOption.h"
#include "scenario/VyrReader.h"

#include <algorithm>

namespace tyr {

namespace {

std::u16string classKey(int32_t classNumber, const char16_t* what)
{
    // Builds the setting key: class 3 with u"Volume" gives "AudioClass3Volume". The two items of
    // one class differ only in this suffix.
    return u"AudioClass" + ruvo::util::toDecimalWString(classNumber) + what;
}

AudioClass* findClass(const std::shared_ptr<AudioManager>& audio, int32_t classNumber)
{
    // Gives null when there is no manager or the number fails isClass, so audioClass is only asked
    // for numbers that isClass accepts.
    return audio && AudioClass::isClass(classNumber) ? audio->audioClass(classNumber) : nullptr;
}

}

SettingItemAudioEnabled::SettingItemAudioEnabled(std::shared_ptr<AudioManager> audio, int32_t classNumber,
    const std::u16string& name)
    : SettingItemBool(classKey(classNumber, u"Enabled"), name + ruvo::core::translate("Enabled"))
    , m_audio(std::move(audio))
    , m_class(classNumber)
{
}

bool SettingItemAudioEnabled::getBool() const
{
    const AudioClass* audioClass = findClass(m_audio, m_class);
    // With no class the switch reads as on; any nonzero enabled value also counts as on.
    return !audioClass || audioClass->enabled != 0;
}

void SettingItemAudioEnabled::setBool(bool value)
{
    if (AudioClass* audioClass = findClass(m_audio, m_class)) {
        audioClass->enabled = value ? 1 : 0;
        // Audibility is recomputed after each change, so sounds of this class follow the new
        // switch.
        m_audio->updateAudibility();
    }
}

void SettingItemAudioEnabled::setDefaultIndex(int32_t index)
{
    // The base records its default first; the class's storedEnabled then mirrors it as 0 or 1, and
    // with no class only the base's copy exists.
    SettingItemBool::setDefaultIndex(index);
    if (AudioClass* audioClass = findClass(m_audio, m_class))
        audioClass->storedEnabled = index != 0 ? 1 : 0;
}

SettingItemAudioVolume::SettingItemAudioVolume(std::shared_ptr<AudioManager> audio, int32_t classNumber,
    const std::u16string& name)
    : SettingItemIntLinear(classKey(classNumber, u"Volume"), name + ruvo::core::translate("Volume"))
    , m_audio(std::move(audio))
    , m_class(classNumber)
{
    // The slider spans 0 to 10000, with captions at its two ends.
    setRange(0, MaxVolume);
    setCaptions(ruvo::messageId(u"Small"), ruvo::messageId(u"Big"));
}

int32_t SettingItemAudioVolume::getIndex() const
{
    const AudioClass* audioClass = findClass(m_audio, m_class);
    // Class volumes are clamped on read, so 12000 shows as 10000; with no class the slider shows
    // full volume.
    return audioClass ? std::clamp(audioClass->volume, 0, MaxVolume) : MaxVolume;
}

void SettingItemAudioVolume::setIndex(int32_t index)
{
    // Writes go through setClassVolume rather than the field, clamped first, so -5 becomes 0.
    if (findClass(m_audio, m_class))
        m_audio->setClassVolume(m_class, std::clamp(index, 0, MaxVolume));
}

void SettingItemAudioVolume::setDefaultIndex(int32_t index)
{
    SettingItemIntLinear::setDefaultIndex(index);
    // storedVolume takes the index unclamped, unlike setIndex.
    if (AudioClass* audioClass = findClass(m_audio, m_class))
        audioClass->storedVolume = index;
}

void contributeAudioSettingSteps(InitChain& chain)
{
    // Order 32 comes after the audio manager is created at 30. A missing reader, tuple or manager
    // skips the step, which still returns true.
    chain.add(32, [](SystemContainer& c) {
        VyrOptionTuplePtr classes = c.reader ? c.reader->getOptionTuple("AudioClasses") : nullptr;
        if (!classes || !c.userSettingManager || !c.audioManager)
            return true;
        for (const VyrOptionPtr& node : classes->items) {
            VyrOptionMapPtr entry = toVyrOptionMap(node);
            auto id = entry ? toVyrOptionInteger(entry->find("Id")) : nullptr;
            std::u16string name = getVyrOptionString(entry, "Name", {});
            // Entries that are not maps, lack an integer Id, fail isClass or have an empty Name
            // are skipped silently; a repeated Id adds a second pair with the same keys.
            if (!id || !AudioClass::isClass(id->value) || name.empty())
                continue;
            c.userSettingManager->addItem(std::make_shared<SettingItemAudioEnabled>(c.audioManager, id->value, name));
            c.userSettingManager->addItem(std::make_shared<SettingItemAudioVolume>(c.audioManager, id->value, name));
        }
        return true;
    });
}

}
