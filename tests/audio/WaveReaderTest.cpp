/*
 * Tests the plain WAV, compressed WAV and Ogg Vorbis readers against files written by the audio
 * test writers. The tests cover opening or refusing files, the reported length and format, reading
 * bytes, seeking and telling, and the failure texts given when data is damaged or the file shrinks
 * after opening. Expected samples come from the writers' own encoders. Decoded output is compared
 * exactly where the codec allows it, and by searching for a byte run where it does not.
 */
#include "audio/AcmWavFileReader.h"
#include "audio/OggFileReader.h"
#include "audio/PlainWavFileReader.h"
#include "core/LittleEndian.h"
#include "tests/support/audio/AudioWriters.h"
#include "tests/support/core/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

using namespace ruvo::dsound;
using namespace tyr::testsupport;

namespace {

// Asks for up to the given bytes and keeps those delivered. A failed read is marked as a test
// failure, but what came is still returned.
std::vector<uint8_t> readAll(WaveReader& reader, uint32_t bytes)
{
    std::vector<uint8_t> out(bytes);
    uint32_t got = 0;
    EXPECT_TRUE(reader.read(out.data(), bytes, &got));
    out.resize(got);
    return out;
}

std::vector<uint8_t> toBytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// One RIFF layout: the writer's spec, whether the plain reader should open it, and the frames it
// should then report.
struct RiffCase {
    const char* name;
    WavSpec spec;
    bool opens;
    uint32_t frames;
};

TEST(PlainWavFileReaderTest, WalksTheChunksToTheData)
{
    // 100 mono 16-bit frames, so every case carries 200 data bytes.
    const std::string samples = samplesToBytes(makeFrameCounter(100));
    const std::string fmt = pcmFormatBytes(1, 22050, 16);
    // The cases that open differ only in what lies before the data: an 18-byte fmt, or extra
    // chunks of odd size. Each must reach the same 200 bytes. The rest must be refused: no data
    // chunk, a compressed format tag, or block align 0.
    const RiffCase cases[] = {
        { "plain", { fmt, {}, samples, false }, true, 100 },
        { "18-byte fmt", { pcmFormatBytes(1, 22050, 16, true), {}, samples, false }, true, 100 },
        { "odd LIST, no pad byte", { fmt, { { "LIST", "abc" }, { "junk", "12345" } }, samples, false }, true, 100 },
        { "no data chunk", { fmt, { { "LIST", "abcd" } }, samples, true }, false, 0 },
        { "compressed tag", { encodeImaAdpcm(makeTone(100, 1, 22050), 1, 22050, 256).format, {}, samples, false }, false, 0 },
        { "block align 0", { fmt.substr(0, 12) + std::string("\0\0\x10\0", 4), {}, samples, false }, false, 0 },
    };
    TempDir dir;
    for (const RiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeWholeFile(dir.file("a.wav"), makeWav(c.spec));
        PlainWavFileReader reader;
        ASSERT_EQ(reader.open(dir.wideFile("a.wav")), c.opens);
        if (!c.opens) {
            EXPECT_FALSE(reader.isOpen());
            continue;
        }
        EXPECT_EQ(reader.getLength(), c.frames);
        EXPECT_EQ(reader.getFormat().samplesPerSec, 22050u);
        // Plain WAV carries no loop, so the loop end is the length.
        EXPECT_EQ(reader.getLoopEnd(), c.frames);
        // 1000 bytes are requested and exactly the 200 data bytes come back.
        EXPECT_EQ(readAll(reader, 1000), toBytes(samples));
        EXPECT_TRUE(reader.isEnd());
    }
}

TEST(PlainWavFileReaderTest, SeeksTellsAndCutsDataAtTheEndOfTheFile)
{
    TempDir dir;
    const std::vector<int16_t> counter = makeFrameCounter(1000);
    std::string file = makePcmWav(counter, 1, 44100);
    // Cutting 200 bytes from the end removes 100 mono 16-bit frames.
    file.resize(file.size() - 200); // the data chunk claims 100 frames more than there are
    writeWholeFile(dir.file("a.wav"), file);
    PlainWavFileReader reader;
    ASSERT_TRUE(reader.open(dir.wideFile("a.wav")));
    EXPECT_FALSE(reader.open(dir.wideFile("a.wav")));
    // The length is cut to the 900 frames the file holds, not the 1000 the chunk claims.
    EXPECT_EQ(reader.getLength(), 900u);
    EXPECT_FALSE(reader.isStreamed());
    ASSERT_TRUE(reader.seek(850));
    EXPECT_EQ(reader.tell(), 850u);
    // From frame 850 only 50 frames remain.
    EXPECT_EQ(bytesToSamples(readAll(reader, 1000)), std::vector<int16_t>(counter.begin() + 850, counter.begin() + 900));
    EXPECT_TRUE(reader.isEnd());
    // Seeking to the length itself is allowed; one frame past it is not.
    EXPECT_TRUE(reader.seek(900));
    EXPECT_FALSE(reader.seek(901));
    reader.close();
    // got starts non-zero so the test sees read set it to 0 on a closed reader.
    uint32_t got = 7;
    EXPECT_FALSE(reader.read(&got, 4, &got));
    EXPECT_EQ(got, 0u);
}

// One ADPCM layout to encode and decode: the channels, the block size, and MS rather than IMA.
struct AcmCase {
    const char* name;
    uint16_t channels;
    uint16_t blockAlign;
    bool ms;
};

TEST(AcmWavFileReaderTest, DecodesAdpcmLikeTheReferenceAndSeeksToBlockStarts)
{
    const AcmCase cases[] = {
        { "IMA mono 1024", 1, 1024, false },
        { "IMA stereo 2048", 2, 2048, false },
        { "MS mono 512", 1, 512, true },
        { "MS stereo 1024", 2, 1024, true },
    };
    TempDir dir;
    for (const AcmCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> tone = makeTone(30000, c.channels, 44100, 330.0, 9000.0);
        const EncodedAdpcm encoded = c.ms ? encodeMsAdpcm(tone, c.channels, 44100, c.blockAlign) : encodeImaAdpcm(tone, c.channels, 44100, c.blockAlign);
        // A fact chunk before the data must be walked over.
        writeWholeFile(dir.file("a.wav"), makeWav({ encoded.format, { { "fact", "1234" } }, encoded.data, false }));
        AcmWavFileReader reader;
        ASSERT_TRUE(reader.open(dir.wideFile("a.wav")));
        // The smallest multiple of the block above 0x3FFF, which is 16384 bytes for each block
        // size here; for example 1024 × (15 + 1).
        EXPECT_EQ(reader.inputChunkSize(), c.blockAlign * (0x3FFFu / c.blockAlign + 1));
        const auto format = reader.getFormat();
        // The output is 16-bit PCM with the input's channel count.
        EXPECT_EQ(format.formatTag, 1);
        EXPECT_EQ(format.bitsPerSample, 16);
        EXPECT_EQ(format.channels, c.channels);
        const uint32_t frames = static_cast<uint32_t>(encoded.decoded.size() / c.channels);
        // The length estimate comes from the byte rate, which the encoder rounded down.
        EXPECT_NEAR(reader.getLength(), frames, 2.0 * encoded.data.size() / c.blockAlign);
        // A request larger than the whole data returns exactly the reference decode.
        EXPECT_EQ(bytesToSamples(readAll(reader, frames * format.blockAlign + 64)), encoded.decoded);
        EXPECT_TRUE(reader.isEnd());

        // A seek restarts at the compressed block the byte-rate arithmetic names.
        const uint32_t target = encoded.samplesPerBlock * 5 / 2;
        ASSERT_TRUE(reader.seek(target));
        EXPECT_FALSE(reader.isEnd());
        EXPECT_EQ(reader.tell(), target);
        // For IMA mono 1024 (2041 frames a block), the target is 5102 and the byte rate is
        // 45158400 / 2041 = 22125. Then 5102 × 22125 / 44100 = 2559 bytes, rounded down to block 2
        // at 2048. Reading therefore restarts at frame 4082, although tell reports 5102.
        const uint64_t offset = uint64_t { target } * (44100ull * c.blockAlign / encoded.samplesPerBlock) / 44100 / c.blockAlign * c.blockAlign;
        const size_t firstFrame = offset / c.blockAlign * encoded.samplesPerBlock;
        const auto after = bytesToSamples(readAll(reader, 400 * format.blockAlign));
        EXPECT_EQ(after, std::vector<int16_t>(encoded.decoded.begin() + firstFrame * c.channels,
                             encoded.decoded.begin() + (firstFrame + 400) * c.channels));
        // One frame past the estimated length is refused.
        EXPECT_FALSE(reader.seek(reader.getLength() + 1));
    }
}

TEST(AcmWavFileReaderTest, DecodesG711AndAFinalPartialBlock)
{
    TempDir dir;
    // µ-law 0xFF and A-law 0xD5 are the codes nearest zero; 0x00 and 0x2A are the extremes.
    std::string ulaw = pcmFormatBytes(1, 8000, 8);
    ulaw[0] = 7;
    std::string alaw = pcmFormatBytes(1, 8000, 8);
    alaw[0] = 6;
    writeWholeFile(dir.file("u.wav"), makeWav({ ulaw, {}, std::string("\xFF\x00\x80", 3), false }));
    writeWholeFile(dir.file("a.wav"), makeWav({ alaw, {}, std::string("\xD5\x2A\xAA", 3), false }));
    AcmWavFileReader u, a;
    ASSERT_TRUE(u.open(dir.wideFile("u.wav")));
    ASSERT_TRUE(a.open(dir.wideFile("a.wav")));
    // Each code byte decodes to one 16-bit sample.
    EXPECT_EQ(bytesToSamples(readAll(u, 6)), (std::vector<int16_t> { 0, -32124, 32124 }));
    // A-law has no code for exact zero; the nearest decodes to 8.
    EXPECT_EQ(bytesToSamples(readAll(a, 6)), (std::vector<int16_t> { 8, -32256, 32256 }));

    // IMA data cut inside its last block: the complete sample groups of that block still decode.
    const EncodedAdpcm ima = encodeImaAdpcm(makeTone(2041 * 2, 1, 44100), 1, 44100, 1024);
    // The second block keeps its 4-byte header and 8 data bytes, so the header sample plus 16
    // nibbles give 17 frames.
    writeWholeFile(dir.file("p.wav"), makeWav({ ima.format, {}, ima.data.substr(0, 1024 + 4 + 8), false }));
    AcmWavFileReader partial;
    ASSERT_TRUE(partial.open(dir.wideFile("p.wav")));
    EXPECT_EQ(bytesToSamples(readAll(partial, 100000)), std::vector<int16_t>(ima.decoded.begin(), ima.decoded.begin() + 2041 + 17));
}

TEST(AcmWavFileReaderTest, RefusesFormatsItCannotMeasureOrDecode)
{
    TempDir dir;
    const EncodedAdpcm ima = encodeImaAdpcm(makeTone(4000, 1, 22050), 1, 22050, 256);
    // Overwrites bytes of the IMA format at an offset: 0 is the tag, 2 the channel count, 8 the
    // byte rate and 12 the block align.
    auto withField = [&](size_t at, std::string bytes) {
        std::string f = ima.format;
        f.replace(at, bytes.size(), bytes);
        return f;
    };
    // Cutting the MS ADPCM format to 20 bytes drops the coefficient table that follows its
    // samples-per-block field.
    const std::pair<const char*, std::string> formats[] = {
        { "byte rate 0", withField(8, std::string(4, '\0')) },
        { "block align 0", withField(12, std::string(2, '\0')) },
        { "three channels", withField(2, std::string("\x03\0", 2)) },
        { "unknown tag", withField(0, std::string("\x55\0", 2)) },
        { "MS ADPCM without coefficients", encodeMsAdpcm(makeTone(100, 1, 22050), 1, 22050, 256).format.substr(0, 20) },
        { "empty fmt", std::string() },
    };
    for (const auto& [name, format] : formats) {
        SCOPED_TRACE(name);
        writeWholeFile(dir.file("a.wav"), makeWav({ format, {}, ima.data, false }));
        AcmWavFileReader reader;
        // The same IMA data follows every format, so only the format causes the refusal.
        EXPECT_FALSE(reader.open(dir.wideFile("a.wav")));
        EXPECT_FALSE(reader.isOpen());
    }
}

TEST(OggFileReaderTest, DecodesLengthAndSeeks)
{
    TempDir dir;
    // Ten seconds and two seconds of stereo at 44.1 kHz.
    writeWholeFile(dir.file("long.ogg"), encodeOggVorbis(makeTone(441000, 2, 44100), 2, 44100, 0.0f));
    writeWholeFile(dir.file("short.ogg"), encodeOggVorbis(makeTone(88200, 2, 44100), 2, 44100, 0.0f));
    OggFileReader ten, two;
    ASSERT_TRUE(ten.open(dir.wideFile("long.ogg")));
    ASSERT_TRUE(two.open(dir.wideFile("short.ogg")));
    EXPECT_EQ(ten.getLength(), 441000u);
    // The ten-second file is streamed and the two-second one is not.
    EXPECT_TRUE(ten.isStreamed());
    EXPECT_EQ(two.getLength(), 88200u);
    EXPECT_FALSE(two.isStreamed());
    EXPECT_EQ(ten.getFormat(), ruvo::platform::PcmWaveFormat::pcm(2, 44100, 16));

    // Decoding after a seek gives the same samples as decoding straight through.
    const auto straight = readAll(two, 60000 * 4);
    ASSERT_EQ(straight.size(), 60000u * 4);
    ASSERT_TRUE(two.seek(50000));
    EXPECT_EQ(two.tell(), 50000u);
    EXPECT_EQ(readAll(two, 10000 * 4), std::vector<uint8_t>(straight.begin() + 50000 * 4, straight.end()));
    ASSERT_TRUE(two.seek(88000));
    // From frame 88000 only 200 frames, 800 bytes, remain.
    EXPECT_EQ(readAll(two, 4000).size(), 800u);
    EXPECT_TRUE(two.isEnd());
    // Seeking back to 0 clears the end state.
    EXPECT_TRUE(two.seek(0));
    EXPECT_FALSE(two.isEnd());
}

TEST(OggFileReaderTest, DecodesPastADamagedPageAndSaysSo)
{
    // Eight seconds of mono at 22050 Hz; a byte of an audio page between two others is damaged.
    const uint32_t frames = 176400;
    const std::string clean = encodeOggVorbis(makeTone(frames, 1, 22050), 1, 22050, 0.2f);
    const std::vector<size_t> pages = oggPageOffsets(clean);
    ASSERT_GE(pages.size(), 5u); // two header pages, then at least three of audio
    std::string damaged = clean;
    // With five pages this damages page 3, which has audio pages before and after it.
    damaged[pages[2 + (pages.size() - 2) / 2] + 40] ^= 0x5A;
    TempDir dir;
    writeWholeFile(dir.file("clean.ogg"), clean);
    writeWholeFile(dir.file("damaged.ogg"), damaged);
    OggFileReader whole, holed;
    ASSERT_TRUE(whole.open(dir.wideFile("clean.ogg")));
    ASSERT_TRUE(holed.open(dir.wideFile("damaged.ogg")));
    EXPECT_EQ(holed.getLength(), frames);

    const auto all = readAll(whole, frames * 2 + 100);
    ASSERT_EQ(all.size(), frames * 2u);
    EXPECT_EQ(whole.readFailure(), nullptr);
    // The lost page's samples are missing; decoding went on after them to the stream's end. The
    // page before the damaged one ends at its granule position: all that was played before.
    const size_t beforeHole = 2 * ruvo::core::loadLe64(reinterpret_cast<const uint8_t*>(clean.data()) + pages[2 + (pages.size() - 2) / 2 - 1] + 6);
    const auto rest = readAll(holed, frames * 2 + 100);
    EXPECT_TRUE(holed.isEnd());
    EXPECT_STREQ(holed.readFailure(), "part of the sound data is damaged and was skipped.");
    ASSERT_LT(rest.size(), all.size());
    // More than 10000 bytes come after the gap, so decoding went on past the damage.
    ASSERT_GT(rest.size(), beforeHole + 10000);
    EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + beforeHole, all.begin()));
    // Samples from the last page (the decoder's start after a gap and its end trimming differ).
    const auto late = rest.end() - 6000;
    EXPECT_NE(std::search(all.begin() + beforeHole, all.end(), late, late + 2000), all.end());
    // The gap is passed again after a seek back.
    ASSERT_TRUE(holed.seek(0));
    // A second pass from the start gives the same bytes, gap included.
    EXPECT_EQ(readAll(holed, frames * 2 + 100), rest);
}

TEST(WaveReaderTest, NotesDataThatCannotBeReadToItsEnd)
{
    const std::vector<int16_t> tone = makeTone(20000, 1, 22050);
    const EncodedAdpcm ima = encodeImaAdpcm(tone, 1, 22050, 256);
    const struct {
        const char* name;
        std::string file;
        // Each case opens its own reader type and returns null when open fails.
        std::function<std::unique_ptr<WaveReader>(const std::u16string&)> open;
    } cases[] = {
        { "plain", makePcmWav(tone, 1, 22050),
            [](const std::u16string& path) -> std::unique_ptr<WaveReader> {
                auto reader = std::make_unique<PlainWavFileReader>();
                return reader->open(path) ? std::move(reader) : nullptr;
            } },
        { "compressed", makeWav({ ima.format, {}, ima.data, false }),
            [](const std::u16string& path) -> std::unique_ptr<WaveReader> {
                auto reader = std::make_unique<AcmWavFileReader>();
                return reader->open(path) ? std::move(reader) : nullptr;
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeWholeFile(dir.file("a.wav"), c.file);
        auto whole = c.open(dir.wideFile("a.wav"));
        ASSERT_TRUE(whole);
        const size_t wholeSize = readAll(*whole, 100000).size();
        EXPECT_GE(wholeSize, 40000u); // ADPCM decodes whole blocks
        EXPECT_EQ(whole->readFailure(), nullptr);

        // The file loses its second half after the reader measured it.
        auto cut = c.open(dir.wideFile("a.wav"));
        ASSERT_TRUE(cut);
        // Halving the file after opening leaves the reader with a length it can no longer read.
        std::filesystem::resize_file(dir.file("a.wav"), c.file.size() / 2);
        // Well under three quarters of the whole comes back.
        EXPECT_LT(readAll(*cut, 100000).size(), wholeSize * 3 / 4);
        EXPECT_STREQ(cut->readFailure(), "the file could not be read to its end.");
    }
}

TEST(OggFileReaderTest, RefusesWhatIsNotOggVorbis)
{
    TempDir dir;
    // 5000 bytes with no Ogg structure.
    writeWholeFile(dir.file("bad.ogg"), std::string(5000, 'x'));
    OggFileReader reader;
    EXPECT_FALSE(reader.open(dir.wideFile("bad.ogg")));
    // A missing file is refused too, and the reader stays closed at position 0.
    EXPECT_FALSE(reader.open(dir.wideFile("missing.ogg")));
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(reader.tell(), 0u);
}

TEST(OggFileReaderTest, ChainedStreamsMustShareTheirFormat)
{
    TempDir dir;
    // Each stream of a chain has its own serial number.
    const std::string stereo = encodeOggVorbis(makeTone(4410, 2, 44100), 2, 44100);
    // A second stereo stream of the same format, chained after the first.
    const std::string stereo2 = encodeOggVorbis(makeTone(4410, 2, 44100), 2, 44100, 0.3f, 2);
    writeWholeFile(dir.file("same.ogg"), stereo + stereo2);
    writeWholeFile(dir.file("mixed.ogg"), encodeOggVorbis(makeTone(800, 1, 8000), 1, 8000, 0.3f, 3) + stereo);
    OggFileReader same, mixed;
    ASSERT_TRUE(same.open(dir.wideFile("same.ogg")));
    // The chained length is the sum of both streams: 4410 + 4410 = 8820.
    EXPECT_EQ(same.getLength(), 8820u);
    EXPECT_FALSE(mixed.open(dir.wideFile("mixed.ogg"))) << "a mono stream chained to a stereo one";
    EXPECT_FALSE(mixed.isOpen());
    // openFailure names the libvorbisfile call that refused the file.
    EXPECT_STREQ(mixed.openFailure(), "ov_open_callbacks failed.") << "the decoder's refusal, reported by the player";
}

}
