// Audio streaming costs: decoding a streaming segment, starting and seeking a streamed sound, one
// mixer period with many voices, and underruns of a long looped track while the main thread is busy.
#include "audio/AcmWavFileReader.h"
#include "audio/OggFileReader.h"
#include "audio/StreamSoundBuffer.h"
#include "audio/WarFileReader.h"
#include "platform/SoundDevice.h"
#include "tests/support/audio/AudioWriters.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace ruvo::dsound;
using namespace tyr::testsupport;
using ruvo::platform::PcmWaveFormat;
using ruvo::platform::VirtualSoundDevice;

namespace {

constexpr uint32_t Rate = 44100;

// Media written once per run into a scratch folder.
struct Media {
    std::string folder;
    std::u16string ogg, ima, loopWar;

    Media()
    {
        folder = std::filesystem::temp_directory_path() / ("tyr5-audio-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::vector<int16_t> tone = makeTone(Rate * 20, 2, Rate, 440.0, 9000.0);
        ogg = write("music.ogg", encodeOggVorbis(tone, 2, Rate, 0.4f));
        const EncodedAdpcm adpcm = encodeImaAdpcm(tone, 2, Rate, 2048);
        ima = write("voice.wav", makeWav({ adpcm.format, {}, adpcm.data, false }));
        WarWriterEntry loop;
        loop.codec = WarEntry::CodecPcm;
        loop.flags = WarEntry::FlagStream;
        loop.loopCount = -1;
        // One sample per frame number: a track of 32768 frames, looped, shows every frame's origin.
        loop.payload = warWavPayload(pcmFormatBytes(1, Rate, 16), samplesToBytes(makeFrameCounter(32768)));
        loopWar = write("loop.war", makeWar({ loop }));
    }
    ~Media() { std::filesystem::remove_all(folder); }

    std::u16string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder + "/" + name;
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return std::u16string(path.begin(), path.end());
    }
};

Media& media()
{
    static Media m;
    return m;
}

template<typename Reader>
void refillSegment(benchmark::State& state, const std::u16string& path)
{
    Reader reader;
    if (!reader.open(path)) {
        state.SkipWithError("cannot open the media");
        return;
    }
    const uint32_t segment = StreamSoundBuffer::segmentSizeFor(reader.getFormat());
    std::vector<uint8_t> buffer(segment);
    for (auto _ : state) {
        uint32_t got = 0;
        reader.read(buffer.data(), segment, &got);
        if (got < segment)
            reader.seek(0);
        benchmark::DoNotOptimize(buffer.data());
    }
    // Seconds of audio decoded per second: "x realtime".
    const double seconds = double(segment) / reader.getFormat().avgBytesPerSec;
    state.counters["x_realtime"] = benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_RefillSegmentOgg(benchmark::State& state)
{
    refillSegment<OggFileReader>(state, media().ogg);
}
BENCHMARK(BM_RefillSegmentOgg)->Unit(benchmark::kMillisecond);

void BM_RefillSegmentImaAdpcm(benchmark::State& state)
{
    refillSegment<AcmWavFileReader>(state, media().ima);
}
BENCHMARK(BM_RefillSegmentImaAdpcm)->Unit(benchmark::kMillisecond);

// The main thread's stall when a streamed sound starts (the ring is filled before playing) and
// when it seeks. Aim: under 5 ms.
void BM_StreamStartStall(benchmark::State& state)
{
    VirtualSoundDevice device;
    auto reader = std::make_shared<OggFileReader>();
    StreamSoundBuffer buffer;
    if (!reader->open(media().ogg) || !buffer.create(device, reader)) {
        state.SkipWithError("cannot open the media");
        return;
    }
    for (auto _ : state) {
        buffer.playFromStart();
        state.PauseTiming();
        buffer.stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StreamStartStall)->Unit(benchmark::kMillisecond);

void BM_StreamSeekStall(benchmark::State& state)
{
    VirtualSoundDevice device;
    auto reader = std::make_shared<OggFileReader>();
    StreamSoundBuffer buffer;
    if (!reader->open(media().ogg) || !buffer.create(device, reader)) {
        state.SkipWithError("cannot open the media");
        return;
    }
    buffer.play();
    int32_t frame = 0;
    for (auto _ : state) {
        frame = (frame + 123457) % static_cast<int32_t>(Rate * 18);
        buffer.seek(frame);
    }
    buffer.stop();
}
BENCHMARK(BM_StreamSeekStall)->Unit(benchmark::kMillisecond);

// One mixer period (1024 frames) with 8 streamed-size and 16 static voices at assorted rates.
void BM_MixerCallback(benchmark::State& state)
{
    VirtualSoundDevice device(1024);
    std::vector<std::shared_ptr<ruvo::platform::MixerBuffer>> voices;
    for (int i = 0; i < 24; ++i) {
        const bool stream = i < 8;
        const PcmWaveFormat format = PcmWaveFormat::pcm(stream ? 2 : 1, stream ? Rate : 22050, i % 3 == 0 ? 8 : 16);
        auto voice = device.createBuffer(format, stream ? 8 * StreamSoundBuffer::segmentSizeFor(format) : format.avgBytesPerSec, 0);
        voice->setVolume(-300 * (i % 4));
        voice->setPan(-5000 + 500 * i);
        voice->setFrequency(format.samplesPerSec + 37 * i);
        voice->play(true);
        voices.push_back(voice);
    }
    std::vector<int16_t> out(2048);
    for (auto _ : state) {
        device.mixer().mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixerCallback)->Unit(benchmark::kMicrosecond);

// A minute of a looped streamed track played at 10x speed by an "audio thread" (the ring's 3 s of
// slack shrink to 0.3 s) while the main thread keeps polling the sound (as click waits and auto
// mode do) and burning time in between. An underrun shows as a frame that does not follow its
// predecessor. Aim: none.
void BM_LoopedTrackUnderruns(benchmark::State& state)
{
    for (auto _ : state) {
        VirtualSoundDevice device(1024);
        auto reader = std::make_shared<WarFileReader>();
        StreamSoundBuffer buffer;
        if (!reader->open(media().loopWar, 0) || !buffer.create(device, reader)) {
            state.SkipWithError("cannot open the media");
            return;
        }
        buffer.deviceBuffer()->setCapture(true);
        buffer.play();
        std::atomic<bool> done { false };
        uint64_t underruns = 0;
        std::thread audio([&] {
            const uint32_t total = Rate * 60;
            const auto period = std::chrono::microseconds(1024 * 1000000LL / Rate / 10);
            auto due = std::chrono::steady_clock::now();
            uint32_t frame = 0; // the track frame that should play next
            for (uint32_t played = 0; played < total; played += 1024) {
                device.advance(1024);
                for (int16_t s : bytesToSamples(buffer.deviceBuffer()->takeCaptured())) {
                    if (s != static_cast<int16_t>(frame)) {
                        ++underruns;
                        frame = static_cast<uint16_t>(s); // follow the stream again
                    }
                    frame = (frame + 1) % 32768;
                }
                due += period;
                std::this_thread::sleep_until(due);
            }
            done = true;
        });
        volatile uint64_t busy = 0;
        while (!done) {
            buffer.isPlaying();
            buffer.tell();
            for (int i = 0; i < 200000; ++i)
                busy = busy + i;
        }
        audio.join();
        state.counters["underruns"] = static_cast<double>(underruns);
    }
}
BENCHMARK(BM_LoopedTrackUnderruns)->Iterations(1)->Unit(benchmark::kMillisecond);

}
