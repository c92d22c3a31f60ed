/*
 * Registers the audio steps on the init chain at fixed orders: the player at 29, the manager at
 * 30, the command executor at 31, the natives at 33 and the audio layer at 52. Later steps read
 * what earlier ones stored in the SystemContainer. Each one checks for the pieces it needs and
 * returns true without acting when any is missing. audioBaseDirectory turns the scenario's
 * AudioPath option into the player's base directory.
 */
#include "audio/AudioSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "audio/AudioCmdExecutor.h"
#include "audio/AudioLayer.h"
#include "audio/AudioManager.h"
#include "audio/AudioPlayerSdl.h"
#include "layers/LayerManager.h"
#include "platform/SoundDevice.h"
#include "scenario/VyrReader.h"

#include <memory>

namespace tyr {

namespace {

bool isSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

}

std::u16string audioBaseDirectory(const VyrReader& reader)
{
    std::u16string path = reader.getOptionString("AudioPath", u"");
    if (path.empty() || !isSeparator(path.front()))
        path = reader.resolvePath(path);
    // Trailing separators are stripped but a lone one is kept, so "sound//" becomes "sound" and
    // "/" stays "/".
    while (path.size() > 1 && isSeparator(path.back()))
        path.pop_back();
    return path;
}

void contributeAudioSteps(InitChain& chain)
{
    chain.add(29, [](SystemContainer& c) {
        // No audio output (no driver, no sound card) leaves the player without a device: sounds
        // are then kept and timed but not heard.
        std::u16string base = c.reader ? audioBaseDirectory(*c.reader) : std::u16string();
        // The player gets the base directory, or an empty one when there is no reader.
        c.audioPlayer = std::make_shared<AudioPlayerSdl>(ruvo::platform::openSdlSoundDevice(), std::move(base));
        return true;
    });
    chain.add(30, [](SystemContainer& c) {
        // Created even with a null reader; the player is attached before the class options are
        // read.
        c.audioManager = std::make_shared<AudioManager>(c.reader.get());
        c.audioManager->setAudioPlayer(c.audioPlayer);
        c.addGameHolder(c.audioManager.get());
        c.audioManager->readClassOptions();
        return true;
    });
    chain.add(31, [](SystemContainer& c) {
        if (!c.audioManager)
            return true;
        // Skipped when step 30 left no manager; the executor shares the manager and the exec
        // speed.
        c.audioCmdExecutor = std::make_shared<AudioCmdExecutor>(c.audioManager, c.execSpeed);
        registerExecutor(c, *c.audioCmdExecutor);
        return true;
    });
    chain.add(33, [](SystemContainer& c) {
        if (c.natives && c.audioManager)
            initAudioFunctions(*c.natives, c.audioManager);
        return true;
    });
    chain.add(52, [](SystemContainer& c) {
        if (!c.layerManager || !c.audioManager)
            return true;
        // The layer type shares the audio manager, while its command executor works through the
        // layer manager.
        c.layerManager->addLayerType(std::make_shared<AudioLayerType>(c.audioManager));
        c.audioLayerCmdExecutor = std::make_shared<AudioLayerCmdExecutor>(*c.layerManager);
        registerExecutor(c, *c.audioLayerCmdExecutor);
        return true;
    });
}

}
