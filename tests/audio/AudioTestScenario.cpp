/*
 * Builds sound files in a temporary folder for the audio tests and adds scenario resources that
 * point at them. Each file maker writes a mono tone with the shared writers, and write() puts the
 * bytes under the folder. addAudioResource lists the files in the resource table, and readScenario
 * turns the builder's bytes into a read scenario.
 */
#include "tests/audio/AudioTestScenario.h"

#include "core/MemoryInputStream.h"
#include "platform/Utf.h"
#include "tests/support/audio/AudioWriters.h"

#include <filesystem>

namespace tyr::test {

using namespace tyr::testsupport;

std::string AudioTestFiles::pcmWav(uint32_t frames)
{
    return makePcmWav(makeTone(frames, 1, 22050), 1, 22050);
}

std::string AudioTestFiles::adpcmWav(uint32_t frames)
{
    // Block size 256 is passed to the encoder, so the data is IMA ADPCM in 256-byte blocks.
    EncodedAdpcm encoded = encodeImaAdpcm(makeTone(frames, 1, 22050), 1, 22050, 256);
    WavSpec spec;
    spec.format = encoded.format;
    spec.data = encoded.data;
    return makeWav(spec);
}

std::string AudioTestFiles::ogg(uint32_t frames)
{
    return encodeOggVorbis(makeTone(frames, 1, 44100), 1, 44100);
}

std::string AudioTestFiles::loopingWar(uint32_t frames)
{
    WarWriterEntry entry;
    entry.codec = 0;
    // A loop count of -1 together with a loop end at the last frame makes the single entry loop
    // endlessly over the whole tone.
    entry.loopCount = -1;
    entry.loopEnd = frames;
    entry.payload = warWavPayload(pcmFormatBytes(1, 22050, 16), samplesToBytes(makeTone(frames, 1, 22050)));
    return makeWar({ entry });
}

void AudioTestFiles::write(const std::string& relativePath, const std::string& bytes)
{
    std::filesystem::path path = std::filesystem::path(dir.path()) / relativePath;
    // Parent folders are created first, so paths such as "sound\\bgm.wav" need no prior setup.
    std::filesystem::create_directories(path.parent_path());
    tyr::testsupport::writeWholeFile(path.string(), bytes);
}

std::u16string AudioTestFiles::base() const
{
    return ruvo::platform::utf8ToUtf16(dir.path());
}

void addAudioResource(ScenarioBuilder& builder, const std::string& name, const std::string& kind, const std::string& path,
    int32_t arcIndex)
{
    std::vector<ResourceTable::Property> properties;
    // Properties that are left out are absent from the resource, rather than stored as an empty
    // path or as -1.
    if (!path.empty())
        properties.push_back({ "path", path });
    if (arcIndex >= 0)
        properties.push_back({ "arc-index", arcIndex });
    builder.resources().add(name, "audio", kind, properties);
}

bool readScenario(ScenarioBuilder& builder, VyrReader& reader, bool endCode)
{
    if (endCode)
        builder.code().end();
    std::vector<uint8_t> bytes = builder.bytes();
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    return reader.readStream(stream);
}

}
