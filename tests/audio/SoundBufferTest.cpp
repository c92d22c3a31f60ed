/*
 * Exercises the stream and static sound buffers against a virtual sound device. Each test writes a
 * small archive or WAV file into a temporary directory, opens it with a reader, creates a buffer
 * on the device and captures the bytes the device buffer plays. Streaming tests move the device
 * forward in short steps and wait after each one for the buffer's worker to settle. That lets the
 * captured output be matched sample for sample against frame counters, loop jumps, trailing
 * silence and failure reports. The static tests cover whole decoding, looping, pitch and silence
 * padding.
 */
#include "audio/AcmWavFileReader.h"
#include "audio/PlainWavFileReader.h"
#include "audio/StaticSoundBuffer.h"
#include "audio/StreamSoundBuffer.h"
#include "audio/WarFileReader.h"
#include "platform/PooledThread.h"
#include "platform/SoundDevice.h"
#include "tests/support/audio/AudioWriters.h"
#include "tests/support/core/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>

using namespace ruvo::dsound;
using namespace tyr::testsupport;
using ruvo::platform::PcmWaveFormat;
using ruvo::platform::VirtualSoundDevice;

namespace {

// Builds a mono 44.1 kHz 16-bit PCM archive entry holding the given samples. The tests pass frame
// counters, so each captured sample's value names the frame it came from, which is what lets the
// expected ranges below show where loops jumped.
WarWriterEntry pcmEntry(const std::vector<int16_t>& samples, uint32_t loopStart, uint32_t loopEnd, int32_t loopCount, uint8_t flags)
{
    WarWriterEntry e;
    e.codec = WarEntry::CodecPcm;
    e.flags = flags;
    e.loopStart = loopStart;
    e.loopEnd = loopEnd;
    e.loopCount = loopCount;
    e.payload = warWavPayload(pcmFormatBytes(1, 44100, 16), samplesToBytes(samples));
    return e;
}

// Writes a one-entry archive as a.war, replacing any earlier one in the directory, and opens its
// entry 0. A failed open marks the test failed, but the reader is returned anyway.
std::shared_ptr<WarFileReader> openEntry(const TempDir& dir, const WarWriterEntry& entry)
{
    writeWholeFile(dir.file("a.war"), makeWar({ entry }));
    auto reader = std::make_shared<WarFileReader>();
    EXPECT_TRUE(reader->open(dir.wideFile("a.war"), 0));
    return reader;
}

// Plays the device in steps no longer than a quarter segment, letting the worker refill after
// each, until the buffer stops or `maxFrames` have passed. Answers the device frames played.
uint32_t playOut(VirtualSoundDevice& device, StreamSoundBuffer& buffer, uint32_t maxFrames)
{
    // A segment's bytes divided by the frame size give its frames, and a quarter of that keeps
    // each advance well short of a segment. The count returned is a whole number of steps, so it
    // can pass maxFrames by up to one step less a frame.
    const uint32_t step = buffer.segmentSize() / buffer.deviceBuffer()->format().blockAlign / 4;
    uint32_t played = 0;
    while (played < maxFrames && buffer.isPlaying()) {
        device.advance(step);
        played += step;
        // Waiting before the next isPlaying check means a stop the worker made during this step is
        // seen by the loop.
        EXPECT_TRUE(buffer.waitUntilSettled());
    }
    return played;
}

// Half-open, so range(3, 6) gives 3, 4, 5, which are the frame counter's values for those frames.
std::vector<int16_t> range(int from, int to)
{
    std::vector<int16_t> out;
    for (int i = from; i < to; ++i)
        out.push_back(static_cast<int16_t>(i));
    return out;
}

// Joins the parts in order, giving the expected play order across loop jumps.
std::vector<int16_t> concat(std::initializer_list<std::vector<int16_t>> parts)
{
    std::vector<int16_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(StreamSoundBufferTest, SizesSegmentsFromTheFormat)
{
    // 66152 bytes is 16538 stereo 16-bit frames, and 8269 bytes is 8269 mono 8-bit frames. Since
    // 8269 × 2 = 16538, both segments span the same time at their rates.
    EXPECT_EQ(StreamSoundBuffer::segmentSizeFor(PcmWaveFormat::pcm(2, 44100, 16)), 66152u);
    EXPECT_EQ(StreamSoundBuffer::segmentSizeFor(PcmWaveFormat::pcm(1, 22050, 8)), 8269u);
    VirtualSoundDevice device;
    TempDir dir;
    StreamSoundBuffer buffer;
    ASSERT_TRUE(buffer.create(device, openEntry(dir, pcmEntry(makeFrameCounter(100), 0, 0, 0, 1))));
    // The mono 16-bit entry gives 16538-frame segments of 2 bytes each, and the ring equals eight
    // of them.
    EXPECT_EQ(buffer.bufferSize(), 8 * 2 * 16538u);
    // create already claims a pooled worker thread; -1 would mean none is held.
    EXPECT_GE(buffer.workerIndex(), 0);
    // A buffer already created refuses a second create.
    EXPECT_FALSE(buffer.create(device, openEntry(dir, pcmEntry(makeFrameCounter(100), 0, 0, 0, 1))));
}

TEST(StreamSoundBufferTest, RefillWindowFollowsTheCursors)
{
    // Eight 100-byte segments make the ring. Each row gives the play and write cursors, whether
    // playback runs, the expected possible flag and, for possible rows, the expected p and d.
    const uint32_t seg = 100, size = 800;
    const struct {
        uint32_t play, write;
        bool playing;
        bool possible;
        int p, d;
    } cases[] = {
        { 0, 0, false, true, 0, 0 },       // stopped: everything may be written
        { 250, 250, false, true, 2, 0 },
        { 110, 130, true, true, 1, 2 },    // write + segment = 230 -> up to segment 3
        { 750, 10, true, true, 7, 3 },     // across the end of the ring
        { 790, 780, true, false, 0, 0 },   // the write cursor a whole ring minus a segment ahead
        { 100, 700, true, true, 1, 7 },    // everything but the playing segment
        { 150, 740, true, false, 0, 0 },   // a segment past the write cursor reaches the play cursor's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.play << " " << c.write);
        // refillWindow is called on the class, so the cursor arithmetic is checked without a
        // device or worker.
        const auto w = StreamSoundBuffer::refillWindow(c.play, c.write, c.playing, size, seg);
        EXPECT_EQ(w.possible, c.possible);
        // p and d are compared only when a refill is possible; the zeros in the other rows are not
        // checked.
        if (w.possible) {
            EXPECT_EQ(w.p, c.p);
            EXPECT_EQ(w.d, c.d);
        }
    }
}

TEST(StreamSoundBufferTest, PlaysLoopJumpsThenTheRestThenStops)
{
    TempDir dir;
    VirtualSoundDevice device(1000);
    const std::vector<int16_t> counter = makeFrameCounter(30000);
    StreamSoundBuffer buffer;
    // 30000 counter frames with a loop from 1000 to 5000 and a count of 2, flagged for streaming.
    ASSERT_TRUE(buffer.create(device, openEntry(dir, pcmEntry(counter, 1000, 5000, 2, WarEntry::FlagStream))));
    buffer.deviceBuffer()->setCapture(true);
    ASSERT_TRUE(buffer.play());
    device.advance(7000);
    ASSERT_TRUE(buffer.waitUntilSettled());
    EXPECT_EQ(buffer.tell(), 3000); // 0..4999, then 1000 + 2000
    // Runs until the buffer stops by itself; 200000 frames is far beyond the 38000 the data plays.
    playOut(device, buffer, 200000);
    EXPECT_FALSE(buffer.isPlaying());
    const std::vector<int16_t> played = bytesToSamples(buffer.deviceBuffer()->takeCaptured());
    // A count of 2 means two jumps back, so 1000..4999 plays three times in all before the data
    // runs on to frame 29999.
    const std::vector<int16_t> expected = concat({ range(0, 5000), range(1000, 5000), range(1000, 30000) });
    // Steps ran past the data's end before the buffer stopped, and the bytes captured after the
    // data must all be silence.
    ASSERT_GT(played.size(), expected.size());
    EXPECT_EQ(std::vector<int16_t>(played.begin(), played.begin() + expected.size()), expected);
    EXPECT_TRUE(std::all_of(played.begin() + expected.size(), played.end(), [](int16_t s) { return s == 0; }));
    // The job ended with the sound; the pooled thread is free for others.
    EXPECT_EQ(buffer.workerIndex(), -1);

    // Playing an ended sound from the start plays it all again, with a new worker.
    ASSERT_TRUE(buffer.playFromStart());
    // A new pooled worker is claimed, the last one having been let go when the sound ended.
    EXPECT_GE(buffer.workerIndex(), 0);
    playOut(device, buffer, 200000);
    const std::vector<int16_t> again = bytesToSamples(buffer.deviceBuffer()->takeCaptured());
    ASSERT_GT(again.size(), expected.size());
    EXPECT_EQ(std::vector<int16_t>(again.begin(), again.begin() + expected.size()), expected);
}

TEST(StreamSoundBufferTest, WarOggEntriesFollowTheirLoops)
{
    // 20000 frames of a mono 523 Hz tone at 44.1 kHz, shared by both cases.
    const std::string ogg = encodeOggVorbis(makeTone(20000, 1, 44100, 523.0), 1, 44100);
    // In the second case, loop end 0 with an endless count loops the whole track, so three full
    // passes and 7000 more frames are checked before playback is cut off.
    const struct {
        const char* name;
        uint32_t loopStart, loopEnd;
        int32_t loopCount;
        // Stretches {from, frames} the reader gives, in play order; the sound stops after them
        // unless it loops endlessly.
        std::vector<std::pair<uint32_t, uint32_t>> stretches;
    } cases[] = {
        { "loop 1000..5000 twice, then to the end", 1000, 5000, 2, { { 0, 5000 }, { 1000, 4000 }, { 1000, 19000 } } },
        { "music looping the whole track", 0, 0, -1, { { 0, 20000 }, { 0, 20000 }, { 0, 20000 }, { 0, 7000 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        VirtualSoundDevice device(1000);
        WarWriterEntry e;
        e.codec = WarEntry::CodecOgg;
        e.flags = WarEntry::FlagStream;
        e.loopStart = c.loopStart;
        e.loopEnd = c.loopEnd;
        e.loopCount = c.loopCount;
        e.payload = ogg;
        auto reader = openEntry(dir, e);
        // The stream flag makes even this short Ogg entry streamed, so the stream buffer's refill
        // path is the one under test.
        ASSERT_TRUE(reader->isStreamed());

        // A second reader on the same file decodes each stretch by seeking. This gives the bytes
        // the buffer should play, taken from the same decoder rather than from the source tone.
        WarFileReader oracle;
        ASSERT_TRUE(oracle.open(dir.wideFile("a.war"), 0));
        std::vector<uint8_t> expected;
        for (const auto& [from, frames] : c.stretches) {
            ASSERT_TRUE(oracle.seek(from));
            // Mono 16-bit, so each frame is 2 bytes.
            std::vector<uint8_t> part(frames * 2);
            uint32_t got = 0;
            oracle.read(part.data(), frames * 2, &got);
            // Every stretch must decode in full, or the expectation itself would be short.
            ASSERT_EQ(got, frames * 2);
            expected.insert(expected.end(), part.begin(), part.end());
        }

        StreamSoundBuffer buffer;
        ASSERT_TRUE(buffer.create(device, reader));
        buffer.deviceBuffer()->setCapture(true);
        ASSERT_TRUE(buffer.play());
        const bool endless = c.loopCount < 0;
        // An endless sound never stops, so it plays just long enough for the expected frames
        // (67000 in the second case). A finite sound runs until it stops.
        playOut(device, buffer, endless ? static_cast<uint32_t>(expected.size() / 2) : 500000);
        EXPECT_EQ(buffer.isPlaying(), endless);
        const std::vector<uint8_t> played = buffer.deviceBuffer()->takeCaptured();
        // At least, not exactly, because playOut advances whole steps that may carry past the
        // expected frames.
        ASSERT_GE(played.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin()));
        // Only a sound that stopped has a silent tail; a looping one is still playing real data
        // there.
        if (!endless) {
            EXPECT_TRUE(std::all_of(played.begin() + expected.size(), played.end(), [](uint8_t b) { return b == 0; }));
        }
    }
}

TEST(StreamSoundBufferTest, EndlessLoopRepeatsUntilStoppedAndTellFoldsIt)
{
    TempDir dir;
    VirtualSoundDevice device(1000);
    StreamSoundBuffer buffer;
    // 9000 counter frames looping endlessly over frames 2000..5999.
    ASSERT_TRUE(buffer.create(device, openEntry(dir, pcmEntry(makeFrameCounter(9000), 2000, 6000, -1, 1))));
    buffer.deviceBuffer()->setCapture(true);
    ASSERT_TRUE(buffer.play());
    const uint32_t n = playOut(device, buffer, 60000);
    EXPECT_TRUE(buffer.isPlaying());
    // After the first 6000 frames each pass covers 4000, so the position folds back into the loop:
    // after 15000 frames it would be 2000 + 9000 % 4000 = 3000.
    EXPECT_EQ(buffer.tell(), static_cast<int32_t>(2000 + (n - 6000) % 4000));
    const std::vector<int16_t> played = bytesToSamples(buffer.deviceBuffer()->takeCaptured());
    // The sound never ends, so the capture holds exactly one sample per frame advanced, with no
    // silent tail.
    ASSERT_EQ(played.size(), n);
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], i < 6000 ? int(i) : int(2000 + (i - 6000) % 4000)) << i;

    ASSERT_TRUE(buffer.stop());
    ASSERT_TRUE(buffer.seek(7000)); // past the loop end: plays on to the end, then loops
    EXPECT_EQ(buffer.tell(), 7000);
    ASSERT_TRUE(buffer.play());
    playOut(device, buffer, 4000);
    // The earlier capture was taken away above, so this one starts at the seek point.
    const std::vector<int16_t> after = bytesToSamples(buffer.deviceBuffer()->takeCaptured());
    ASSERT_GE(after.size(), 4000u);
    EXPECT_EQ(std::vector<int16_t>(after.begin(), after.begin() + 4000), concat({ range(7000, 9000), range(2000, 4000) }));
}

// What a buffer reports, from whichever thread meets the fault.
class ReportedFailures {
public:
    std::function<void(const char*)> sink()
    {
        // The sink may run on the buffer's worker thread, so each append takes the lock.
        return [this](const char* why) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_reasons.emplace_back(why);
        };
    }
    // Returns a copy taken under the lock, so the test can compare it while a worker may still
    // report.
    std::vector<std::string> reasons()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_reasons;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_reasons;
};

TEST(StreamSoundBufferTest, ReportsOnceAndEndsASourceThatCannotGoOn)
{
    // The exact reason texts the buffer passes to the sink; each case is compared with them as
    // strings.
    const char* noLoop = "the sound cannot return to its loop start.";
    const char* shortData = "the sound data is shorter than the loop end its archive entry names; part of it is missing.";
    const char* cutFile = "the file could not be read to its end.";
    // In the first case loop end 0 stands for the data's end, so the first jump back wants frame
    // 5000 of 3000-frame data. The next three name a loop end of 9000, past the 3000 frames. The
    // last case keeps only 10000 of its 30000 frames on disk.
    const struct {
        const char* name;
        uint32_t frames;
        uint32_t loopStart, loopEnd;
        int32_t loopCount;
        uint64_t keptBytes; // the file is cut to this size after opening (0: kept whole)
        uint32_t played;    // frames of the counter played before the silence
        const char* reason;
    } cases[] = {
        // Each of these played silence for ever, unreported, and an audio wait for them never ended.
        { "last jump to a loop start past the data", 3000, 5000, 0, 3, 0, 3000, noLoop },
        { "endless loop past the data", 3000, 5000, 9000, -1, 0, 3000, shortData },
        { "two loops past the data", 3000, 5000, 9000, 2, 0, 3000, shortData },
        { "endless loop from the data's end", 3000, 3000, 9000, -1, 0, 3000, shortData },
        // Header (16 bytes), payload lengths and format (24), then 10000 frames of 2 bytes.
        { "file cut under an endless loop", 30000, 0, 0, -1, 16 + 24 + 20000, 10000, cutFile },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        VirtualSoundDevice device(1000);
        auto reader = openEntry(dir, pcmEntry(makeFrameCounter(c.frames), c.loopStart, c.loopEnd, c.loopCount, WarEntry::FlagStream));
        // The file is cut only after the reader has opened and measured it, so create succeeds and
        // the shortfall appears while playing.
        if (c.keptBytes)
            std::filesystem::resize_file(dir.file("a.war"), c.keptBytes);
        StreamSoundBuffer buffer;
        ASSERT_TRUE(buffer.create(device, reader));
        ReportedFailures failures;
        // Installed before play, so a report from the worker's first refill already reaches the
        // collector.
        buffer.setFailureReport(failures.sink());
        buffer.deviceBuffer()->setCapture(true);
        ASSERT_TRUE(buffer.play());
        playOut(device, buffer, 400000);
        // The sound must end by itself and free its worker, rather than play silence for ever.
        EXPECT_FALSE(buffer.isPlaying());
        EXPECT_EQ(buffer.workerIndex(), -1);
        // Exactly one report, carrying the case's reason.
        EXPECT_EQ(failures.reasons(), std::vector<std::string> { c.reason });
        const std::vector<int16_t> played = bytesToSamples(buffer.deviceBuffer()->takeCaptured());
        ASSERT_GT(played.size(), c.played);
        // Everything up to the fault is the plain counter, and everything captured after it is
        // silence.
        EXPECT_EQ(std::vector<int16_t>(played.begin(), played.begin() + c.played), range(0, static_cast<int>(c.played)));
        EXPECT_TRUE(std::all_of(played.begin() + c.played, played.end(), [](int16_t v) { return v == 0; }));

        // Played again it meets the same fault, which was told already.
        ASSERT_TRUE(buffer.playFromStart());
        playOut(device, buffer, 400000);
        EXPECT_FALSE(buffer.isPlaying());
        // Meeting the same fault again adds no second report.
        EXPECT_EQ(failures.reasons().size(), 1u);
    }
}

TEST(StreamSoundBufferTest, ReportsASkippedPartOnceWhileTheLoopGoesOn)
{
    // Eight seconds of mono at 22050 Hz; one byte of a middle page is damaged, so that page is lost.
    std::string ogg = encodeOggVorbis(makeTone(176400, 1, 22050), 1, 22050, 0.2f);
    const std::vector<size_t> pages = oggPageOffsets(ogg);
    ASSERT_GE(pages.size(), 5u); // two header pages, then at least three of audio
    // With five pages this picks page 3, the second of three audio pages, so there is audio on
    // both sides of the damage; the changed byte lies 40 bytes into that page.
    ogg[pages[2 + (pages.size() - 2) / 2] + 40] ^= 0x5A;
    WarWriterEntry e;
    e.codec = WarEntry::CodecOgg;
    e.flags = WarEntry::FlagStream;
    e.loopCount = -1;
    e.payload = ogg;
    TempDir dir;
    VirtualSoundDevice device(1000);
    StreamSoundBuffer buffer;
    ASSERT_TRUE(buffer.create(device, openEntry(dir, e)));
    ReportedFailures failures;
    buffer.setFailureReport(failures.sink());
    ASSERT_TRUE(buffer.play());
    // Three passes over the loop at the device's 44.1 kHz.
    playOut(device, buffer, 3 * 2 * 176400);
    // The damage must not end an endless sound.
    EXPECT_TRUE(buffer.isPlaying());
    // Passing the lost page on each of three passes still yields a single report.
    EXPECT_EQ(failures.reasons(), std::vector<std::string> { "part of the sound data is damaged and was skipped." });
}

TEST(StreamSoundBufferTest, PadsAnEightBitEndWithSilenceAndStops)
{
    TempDir dir;
    VirtualSoundDevice device(500);
    // 5000 values of 0x10, written as 8-bit data: 5000 one-byte frames.
    std::vector<int16_t> bytes(5000, 0x10);
    writeWholeFile(dir.file("a.wav"), makePcmWav(bytes, 1, 22050, 8));
    auto reader = std::make_shared<PlainWavFileReader>();
    ASSERT_TRUE(reader->open(dir.wideFile("a.wav")));
    StreamSoundBuffer buffer;
    ASSERT_TRUE(buffer.create(device, reader));
    buffer.deviceBuffer()->setCapture(true);
    ASSERT_TRUE(buffer.play());
    playOut(device, buffer, 400000);
    EXPECT_FALSE(buffer.isPlaying());
    const std::vector<uint8_t> played = buffer.deviceBuffer()->takeCaptured();
    ASSERT_GT(played.size(), 5000u);
    EXPECT_TRUE(std::all_of(played.begin(), played.begin() + 5000, [](uint8_t b) { return b == 0x10; }));
    // 8-bit WAV samples are unsigned, so the silence after the data is 0x80, not 0.
    EXPECT_TRUE(std::all_of(played.begin() + 5000, played.end(), [](uint8_t b) { return b == 0x80; }));
}

TEST(StreamSoundBufferTest, DestroyingAfterTheJobEndedDoesNotWaitForTheReusedThread)
{
    // Jobs of earlier tests end first, so that both buffers get the pool's first idle thread.
    for (size_t i = 0; i < pooledThreadCount(); ++i)
        ASSERT_TRUE(getPooledThread(static_cast<int>(i))->waitIdle(PooledThread::JoinTimeoutMs));
    TempDir dir;
    VirtualSoundDevice device(1000);
    // Held by unique_ptr so it can be destroyed at a chosen point while the second buffer runs.
    auto first = std::make_unique<StreamSoundBuffer>();
    ASSERT_TRUE(first->create(device, openEntry(dir, pcmEntry(makeFrameCounter(3000), 0, 0, 0, 1))));
    ASSERT_TRUE(first->play());
    // Remembers which pooled thread served the first sound.
    const int thread = first->workerIndex();
    playOut(device, *first, 400000);
    // The worker lets go of the buffer after stopping it: its job's end is the event to wait for.
    ASSERT_TRUE(getPooledThread(thread)->waitIdle(PooledThread::JoinTimeoutMs));
    ASSERT_EQ(first->workerIndex(), -1);

    // The idle thread now serves a second, endlessly looping sound.
    StreamSoundBuffer second;
    // A separate file leaves a.war unchanged, since the first buffer's reader still has it open.
    // Loop count -1 makes this job run until it is stopped.
    writeWholeFile(dir.file("b.war"), makeWar({ pcmEntry(makeFrameCounter(3000), 0, 0, -1, 1) }));
    auto reader = std::make_shared<WarFileReader>();
    ASSERT_TRUE(reader->open(dir.wideFile("b.war"), 0));
    ASSERT_TRUE(second.create(device, reader));
    EXPECT_EQ(second.workerIndex(), thread);
    ASSERT_TRUE(second.play());
    first.reset(); // returns although `thread` is busy
    // The thread is still busy with the second sound's endless job, which is what the first
    // buffer's destruction must not wait for.
    EXPECT_FALSE(getPooledThread(thread)->isIdle());
}

TEST(StaticSoundBufferTest, DecodesWholeLoopsWholeAndSetsPitch)
{
    TempDir dir;
    VirtualSoundDevice device(64);
    // An unflagged entry with an endless count loops as a whole; its loop points do not matter.
    auto reader = openEntry(dir, pcmEntry(makeFrameCounter(300), 100, 200, -1, 0));
    // Without the stream flag the reader reports unstreamed, and the static buffer decodes the
    // whole entry.
    ASSERT_FALSE(reader->isStreamed());
    StaticSoundBuffer buffer;
    ASSERT_TRUE(buffer.create(device, reader));
    buffer.deviceBuffer()->setCapture(true);
    ASSERT_TRUE(buffer.playFromStart());
    // 700 frames over a 300-frame sound are two full passes and 100 frames, so the position is
    // 100.
    device.advance(700);
    EXPECT_TRUE(buffer.isPlaying());
    EXPECT_EQ(buffer.tell(), 100);
    const std::vector<int16_t> played = bytesToSamples(buffer.deviceBuffer()->takeCaptured());
    EXPECT_EQ(played, concat({ range(0, 300), range(0, 300), range(0, 100) }));
    // A negative seek lands at 0; 300, one past the last frame, is refused.
    ASSERT_TRUE(buffer.seek(-1));
    EXPECT_EQ(buffer.tell(), 0);
    EXPECT_FALSE(buffer.seek(300));

    const struct {
        int32_t pitch;
        uint32_t frequency;
    } pitches[] = { { 12000, 88200 }, { -12000, 22050 }, { 1000, 46722 }, { 40000, 100000 }, { -120000, 100 } };
    for (const auto& p : pitches) {
        ASSERT_TRUE(buffer.setPitch(p.pitch));
        uint32_t frequency = 0;
        ASSERT_TRUE(buffer.deviceBuffer()->getFrequency(&frequency));
        EXPECT_EQ(frequency, p.frequency) << p.pitch;
        int32_t pitch = 0;
        ASSERT_TRUE(buffer.getPitch(&pitch));
        // getPitch gives back the pitch that was set, even where the frequency was held to its
        // limits.
        EXPECT_EQ(pitch, p.pitch);
    }
}

TEST(StaticSoundBufferTest, FillsFramesTheReaderDidNotDeliverWithSilence)
{
    TempDir dir;
    VirtualSoundDevice device;
    // One IMA block and a cut one: the byte rate promises a few frames more than decode.
    const EncodedAdpcm ima = encodeImaAdpcm(makeTone(4082, 1, 44100), 1, 44100, 1024);
    // Keeps the first block and 44 bytes of the second. That is its 4-byte header plus 40 data
    // bytes, whose 80 nibbles and the header sample give 81 more frames.
    writeWholeFile(dir.file("a.wav"), makeWav({ ima.format, {}, ima.data.substr(0, 1024 + 4 + 40), false }));
    auto reader = std::make_shared<AcmWavFileReader>();
    ASSERT_TRUE(reader->open(dir.wideFile("a.wav")));
    const uint32_t decodable = 2041 + 81;
    // The length comes from the byte rate and promises more than can be decoded, so the buffer
    // must make up the difference.
    ASSERT_GT(reader->getLength(), decodable);
    StaticSoundBuffer buffer;
    ASSERT_TRUE(buffer.create(device, reader));
    buffer.deviceBuffer()->setCapture(true);
    ASSERT_TRUE(buffer.play());
    device.advance(5000);
    EXPECT_FALSE(buffer.isPlaying());
    std::vector<int16_t> expected(ima.decoded.begin(), ima.decoded.begin() + decodable);
    // The frames the reader could not give must play as zeros, up to the reported length.
    expected.resize(reader->getLength(), 0);
    EXPECT_EQ(bytesToSamples(buffer.deviceBuffer()->takeCaptured()), expected);
}

}
