/*
 * Checks how WarFileReader opens one entry of an archive built by makeWar. The tests cover finding
 * the entry through the table, its length, loop fields and streaming flag, reading and seeking its
 * samples, and refusing malformed archives and entries. They also check that Ogg and compressed
 * entries are kept within their own bytes and that data shorter than a named loop end is noted. A
 * last test calls readWarEntry on a raw file handle to check which table slot is read and where
 * the handle is left.
 */
#include "audio/WarFileReader.h"
#include "core/PosixFile.h"
#include "tests/support/audio/AudioWriters.h"
#include "tests/support/core/TempDir.h"

#include <gtest/gtest.h>

using namespace ruvo::dsound;
using namespace tyr::testsupport;

namespace {

// Asks for up to the given frames of 16-bit samples and keeps only the bytes delivered. The size
// is widened to size_t before multiplying, so large requests cannot wrap.
std::vector<int16_t> readSamples(WaveReader& reader, uint32_t frames, uint32_t channels = 1)
{
    std::vector<uint8_t> bytes(size_t { frames } * channels * 2);
    uint32_t got = 0;
    EXPECT_TRUE(reader.read(bytes.data(), static_cast<uint32_t>(bytes.size()), &got));
    bytes.resize(got);
    return bytesToSamples(bytes);
}

// A mono 44.1 kHz 16-bit PCM entry holding a frame counter, with loop fields left at the writer's
// defaults.
WarWriterEntry pcmEntry(uint32_t frames, uint8_t flags = 0)
{
    WarWriterEntry e;
    e.codec = WarEntry::CodecPcm;
    e.flags = flags;
    e.payload = warWavPayload(pcmFormatBytes(1, 44100, 16), samplesToBytes(makeFrameCounter(frames)));
    return e;
}

TEST(WarFileReaderTest, ReadsEntriesThroughTheTable)
{
    TempDir dir;
    std::vector<WarWriterEntry> entries;
    for (uint32_t i = 0; i < 5; ++i)
        entries.push_back(pcmEntry(100 + i));
    entries[3].loopStart = 10;
    entries[3].loopEnd = 50;
    entries[3].loopCount = 2;
    entries[2].loopStart = 7; // loop end 0: the loop runs to the end
    entries[1].flags = WarEntry::FlagStream;
    writeWholeFile(dir.file("a.war"), makeWar(entries, 32));

    WarFileReader reader;
    ASSERT_TRUE(reader.open(dir.wideFile("a.war"), 3));
    // Opening again while already open is refused.
    EXPECT_FALSE(reader.open(dir.wideFile("a.war"), 3));
    EXPECT_EQ(reader.getLength(), 103u);
    EXPECT_EQ(reader.getLoopStart(), 10u);
    EXPECT_EQ(reader.getLoopEnd(), 50u);
    EXPECT_EQ(reader.getLoopCount(), 2);
    EXPECT_FALSE(reader.isStreamed());
    const std::vector<int16_t> counter = makeFrameCounter(103);
    // Asking for 200 frames yields only the entry's 103, after which the reader is at its end.
    EXPECT_EQ(readSamples(reader, 200), counter);
    EXPECT_TRUE(reader.isEnd());
    // Seeking to 100 leaves the last 3 frames.
    ASSERT_TRUE(reader.seek(100));
    EXPECT_EQ(readSamples(reader, 200), std::vector<int16_t>(counter.begin() + 100, counter.end()));

    WarFileReader two, one;
    ASSERT_TRUE(two.open(dir.wideFile("a.war"), 2));
    // Loop end 0 is reported as the entry's length, 102.
    EXPECT_EQ(two.getLoopEnd(), 102u);
    ASSERT_TRUE(one.open(dir.wideFile("a.war"), 1));
    EXPECT_TRUE(one.isStreamed()); // a short entry flagged for streaming is streamed
    EXPECT_EQ(one.getLength(), 101u);

    // close returns the reader to its empty state: at its end, with no length and a default
    // format.
    one.close();
    EXPECT_FALSE(one.isOpen());
    EXPECT_TRUE(one.isEnd());
    EXPECT_EQ(one.getLength(), 0u);
    EXPECT_EQ(one.getFormat(), ruvo::platform::PcmWaveFormat {});
}

TEST(WarFileReaderTest, RefusesMalformedArchivesAndEntries)
{
    TempDir dir;
    const std::string good = makeWar({ pcmEntry(10), pcmEntry(10) });
    // Overwrites four bytes of the good archive at the given offset with a little-endian value.
    auto patched = [&](size_t at, uint32_t value) {
        std::string s = good;
        std::string v;
        appendLe32(v, value);
        s.replace(at, 4, v);
        return s;
    };
    WarWriterEntry codec3 = pcmEntry(10);
    codec3.codec = 3;
    WarWriterEntry shortFormat = pcmEntry(10);
    shortFormat.payload = warWavPayload(pcmFormatBytes(1, 44100, 16).substr(0, 12), samplesToBytes(makeFrameCounter(10)));
    WarWriterEntry noBlockAlign = pcmEntry(10);
    // The format is cut after its byte rate and completed with block align 0 and 16 bits per
    // sample, over a 4-byte payload.
    noBlockAlign.payload = warWavPayload(pcmFormatBytes(1, 44100, 16).substr(0, 12) + std::string("\0\0\x10\0", 4), "abcd");
    WarWriterEntry badAdpcm = pcmEntry(10);
    // A PCM payload labelled as compressed, which the decoder refuses.
    badAdpcm.codec = WarEntry::CodecCompressed;
    WarWriterEntry pastEnd = pcmEntry(10);
    // A data offset far past the end of the small file.
    pastEnd.dataOffsetOverride = 0x7FFFFFF0;

    const struct {
        const char* name;
        std::string file;
        int32_t index;
    } cases[] = {
        { "index = count", good, 2 },
        { "negative index", good, -1 },
        { "bad magic", "wav " + good.substr(4), 0 },
        { "truncated header", good.substr(0, 10), 0 },
        // Table offset + 8 + index x stride wraps in 32 bits; in 64 bits it lies past the file.
        { "table past the file", patched(4, 0xFFFFFFF0), 1 },
        { "huge stride", patched(12, 0x80000000), 1 },
        { "codec 3", makeWar({ codec3 }), 0 },
        { "format under 16 bytes", makeWar({ shortFormat }), 0 },
        { "block align 0", makeWar({ noBlockAlign }), 0 },
        { "PCM the decoder cannot take", makeWar({ badAdpcm }), 0 },
        { "payload past the file", makeWar({ pastEnd }), 0 },
    };
    // Every case must fail to open and leave the reader closed, so even seek(0) is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeWholeFile(dir.file("a.war"), c.file);
        WarFileReader reader;
        EXPECT_FALSE(reader.open(dir.wideFile("a.war"), c.index));
        EXPECT_FALSE(reader.isOpen());
        EXPECT_FALSE(reader.seek(0));
    }
}

TEST(WarFileReaderTest, OggAndAdpcmEntriesSeeOnlyTheirOwnBytes)
{
    TempDir dir;
    // A stereo 20000-frame tone, encoded both as Ogg Vorbis and as IMA ADPCM with 512-byte blocks.
    const std::vector<int16_t> tone = makeTone(20000, 2, 44100);
    const EncodedAdpcm ima = encodeImaAdpcm(tone, 2, 44100, 512);
    WarWriterEntry first = pcmEntry(500);
    WarWriterEntry ogg;
    ogg.codec = WarEntry::CodecOgg;
    ogg.payload = encodeOggVorbis(tone, 2, 44100);
    WarWriterEntry adpcm;
    adpcm.codec = WarEntry::CodecCompressed;
    adpcm.payload = warWavPayload(ima.format, ima.data);
    // The Ogg entry sits between two others: reading or seeking outside its span would break it.
    writeWholeFile(dir.file("a.war"), makeWar({ first, ogg, adpcm }));
    writeWholeFile(dir.file("a.ogg"), ogg.payload);

    WarFileReader entry;
    ASSERT_TRUE(entry.open(dir.wideFile("a.war"), 1));
    EXPECT_EQ(entry.getLength(), 20000u);
    EXPECT_EQ(entry.getLoopEnd(), 20000u);
    ruvo::dsound::WarFileReader adpcmEntry;
    ASSERT_TRUE(adpcmEntry.open(dir.wideFile("a.war"), 2));
    // The ADPCM entry decodes to exactly the reference encoder's output.
    EXPECT_EQ(readSamples(adpcmEntry, 100000, 2), ima.decoded);

    // A 30000-frame request yields the entry's 20000 frames, which is 40000 samples.
    const auto whole = readSamples(entry, 30000, 2);
    EXPECT_EQ(whole.size(), 40000u);
    ASSERT_TRUE(entry.seek(19000));
    // Seeking to 19000 leaves 1000 stereo frames, which are samples 38000 onward of the straight
    // read.
    EXPECT_EQ(readSamples(entry, 5000, 2), std::vector<int16_t>(whole.begin() + 38000, whole.end()));
    // 20001 is past the length and is refused.
    EXPECT_FALSE(entry.seek(20001));

    // An Ogg entry whose size cuts its stream short does not decode past its span.
    WarWriterEntry cut = ogg;
    // With its span limited to 200 bytes, the Ogg entry does not open.
    cut.dataSizeOverride = 200;
    writeWholeFile(dir.file("b.war"), makeWar({ first, cut, adpcm }));
    WarFileReader cutEntry;
    EXPECT_FALSE(cutEntry.open(dir.wideFile("b.war"), 1));
}

TEST(WarFileReaderTest, NotesDataShorterThanTheEntrysLoopEnd)
{
    // Exact lengths (PCM, Ogg Vorbis) are held against the loop end; a compressed length is an
    // estimate and is not.
    const std::vector<int16_t> tone = makeTone(4000, 1, 22050);
    const EncodedAdpcm ima = encodeImaAdpcm(tone, 1, 22050, 256);
    WarWriterEntry ogg;
    ogg.codec = WarEntry::CodecOgg;
    ogg.payload = encodeOggVorbis(tone, 1, 22050);
    WarWriterEntry adpcm;
    adpcm.codec = WarEntry::CodecCompressed;
    adpcm.payload = warWavPayload(ima.format, ima.data);
    const char* shortData = "the sound data is shorter than the loop end its archive entry names; part of it is missing.";
    const struct {
        const char* name;
        WarWriterEntry entry;
        uint32_t loopStart, loopEnd;
        const char* failure;
    } cases[] = {
        { "PCM, loop end at the end", pcmEntry(4000), 0, 4000, nullptr },
        { "PCM, no loop end", pcmEntry(4000), 100, 0, nullptr },
        { "PCM, loop end past the end", pcmEntry(4000), 0, 4001, shortData },
        { "Ogg, loop end at the end", ogg, 10, 4000, nullptr },
        { "Ogg, loop end past the end", ogg, 10, 6000, shortData },
        { "ADPCM, loop end past the estimate", adpcm, 0, 9000, nullptr },
    };
    // Taken by value so each case's entry can be given its loop fields without changing the table.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.entry.loopStart = c.loopStart;
        c.entry.loopEnd = c.loopEnd;
        c.entry.loopCount = -1;
        writeWholeFile(dir.file("a.war"), makeWar({ c.entry }));
        WarFileReader reader;
        ASSERT_TRUE(reader.open(dir.wideFile("a.war"), 0));
        // For exact lengths the shortfall is found at open, before any sample is read.
        if (c.failure)
            EXPECT_STREQ(reader.readFailure(), c.failure);
        else
            EXPECT_EQ(reader.readFailure(), nullptr);
        readSamples(reader, 10000);
        // Reading the whole data neither clears the note nor adds one where there was none.
        EXPECT_EQ(reader.readFailure() != nullptr, c.failure != nullptr) << "the whole data reads without fault";
    }
}

TEST(WarFileReaderTest, ReadEntryComputesTheSlotOffsetFromTheStride)
{
    TempDir dir;
    std::vector<WarWriterEntry> entries;
    for (uint32_t i = 0; i < 4; ++i) {
        entries.push_back(pcmEntry(10));
        // Loop counts -1 to -4 mark the slots, so the count read shows which slot was used.
        entries.back().loopCount = -1 - static_cast<int32_t>(i);
    }
    const std::string file = makeWar(entries, 40);
    writeWholeFile(dir.file("a.war"), file);
    ruvo::io::PosixFile handle;
    handle.open(dir.wideFile("a.war"), ruvo::io::PosixFile::ModeRead);
    WarEntry entry;
    // Slot 3 holds loop count -4, and the handle is left at that entry's data offset.
    ASSERT_TRUE(readWarEntry(handle, 3, entry));
    EXPECT_EQ(entry.loopCount, -4);
    EXPECT_EQ(handle.tell(), entry.dataOffset);
}

}
