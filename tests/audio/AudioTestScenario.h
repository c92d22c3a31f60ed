#pragma once

#include "scenario/VyrReader.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tyr::test {

// Sound files written by our own writers into a temporary folder, and a scenario whose resource
// table names them. Resource paths are relative to the folder and use "\" as the scenario does.
struct AudioTestFiles {
    tyr::testsupport::TempDir dir;

    // 16-bit mono PCM at 22050 Hz: `frames` frames of a tone.
    std::string pcmWav(uint32_t frames = 2205);
    // The same tone as IMA ADPCM (blocks of 256 bytes).
    std::string adpcmWav(uint32_t frames = 2205);
    // Ogg Vorbis, mono 44100 Hz; above 132300 frames it is streamed.
    std::string ogg(uint32_t frames);
    // A WAR archive of one PCM entry that loops endlessly (loop count -1).
    std::string loopingWar(uint32_t frames = 2205);

    // Writes the bytes to the folder (creating sub-folders).
    void write(const std::string& relativePath, const std::string& bytes);
    std::u16string base() const;
};

// Adds an "audio" resource with a "path" (and an "arc-index" when not negative).
void addAudioResource(ScenarioBuilder& builder, const std::string& name, const std::string& kind, const std::string& path,
    int32_t arcIndex = -1);
// Reads the builder's scenario into the reader (ends the code first when `endCode`).
bool readScenario(ScenarioBuilder& builder, VyrReader& reader, bool endCode = true);

}
