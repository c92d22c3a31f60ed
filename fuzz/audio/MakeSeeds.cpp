// Writes the starting corpus of the audio fuzz targets with the test writers: plain and
// compressed WAV files, compressed blocks with their format, Ogg Vorbis files, and a WAR archive of
// every codec.
// Usage: fuzz_audio_seeds <corpus root>
#include "fuzz/support/Seeds.h"
#include "tests/support/audio/AudioWriters.h"

#include <string>

using namespace tyr::testsupport;

int main(int argc, char** argv)
{
    std::string root;
    if (!tyr::fuzz::Seeds::fromArguments(argc, argv, root))
        return 2;
    tyr::fuzz::Seeds seeds(root);

    const std::vector<int16_t> tone = makeTone(600, 2, 22050);
    const std::string pcm = makePcmWav(tone, 2, 22050);
    const EncodedAdpcm ima = encodeImaAdpcm(tone, 2, 22050, 256);
    const EncodedAdpcm ms = encodeMsAdpcm(tone, 2, 22050, 256);
    seeds.save("audio_wav_readers", "pcm16.wav", pcm);
    seeds.save("audio_wav_readers", "pcm8.wav", makePcmWav(makeTone(300, 1, 8000), 1, 8000, 8));
    seeds.save("audio_wav_readers", "ima.wav", makeWav({ ima.format, {}, ima.data, false }));
    seeds.save("audio_wav_readers", "ms.wav", makeWav({ ms.format, {}, ms.data, false }));

    // The compressed-block target: the first byte picks the format (0 IMA, 1 MS), the format
    // chunk fills the first 50 bytes, the blocks follow.
    int pick = 0;
    for (const EncodedAdpcm* encoded : { &ima, &ms }) {
        std::string input = encoded->format;
        input.resize(50, '\0');
        input[0] = static_cast<char>(pick);
        input += encoded->data;
        seeds.save("audio_adpcm", pick == 0 ? "ima" : "ms", input);
        ++pick;
    }

    // Ogg Vorbis files: mono, stereo, two stereo streams chained one after the other, and a chain of
    // a mono and a stereo stream (which the reader refuses).
    const std::string stereoOgg = encodeOggVorbis(tone, 2, 22050);
    const std::string monoOgg = encodeOggVorbis(makeTone(300, 1, 8000), 1, 8000, 0.3f, 2);
    seeds.save("audio_ogg_reader", "stereo.ogg", stereoOgg);
    seeds.save("audio_ogg_reader", "mono.ogg", monoOgg);
    seeds.save("audio_ogg_reader", "chained.ogg", stereoOgg + encodeOggVorbis(tone, 2, 22050, 0.3f, 3));
    seeds.save("audio_ogg_reader", "mixed.ogg", monoOgg + stereoOgg);

    WarWriterEntry plain;
    plain.codec = 0;
    plain.payload = warWavPayload(pcmFormatBytes(2, 22050, 16), samplesToBytes(tone));
    plain.loopStart = 100;
    plain.loopEnd = 500;
    plain.loopCount = -1;
    WarWriterEntry compressed;
    compressed.codec = 1;
    compressed.payload = warWavPayload(ima.format, ima.data);
    WarWriterEntry ogg;
    ogg.codec = 2;
    ogg.payload = encodeOggVorbis(tone, 2, 22050);
    seeds.save("audio_war_reader", "three.war", makeWar({ plain, compressed, ogg }));
    return seeds.status();
}
