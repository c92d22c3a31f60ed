#pragma once

#include <string>

namespace tyr {

class InitChain;
class VyrReader;

// Fills the init chain's audio steps: 29, the audio player on the sound device; 30, the audio
// manager (a game context holder) with the class parents of "AudioClasses"; 31, the audio
// commands; 33, the audio natives; 52, the audio layer type and its commands.
void contributeAudioSteps(InitChain& chain);

// The player's base directory: the scenario option "AudioPath" (default empty) against the
// scenario's directory, without a trailing separator. An absolute "AudioPath" stays as it is.
std::u16string audioBaseDirectory(const VyrReader& reader);

}
