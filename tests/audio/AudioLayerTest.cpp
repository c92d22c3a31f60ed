/*
 * Tests AudioLayer, a layer whose audio id, play count, volume, pan and pitch attributes drive one
 * sound held by AudioManager. Values passed to set stay pending until apply. apply floors or
 * truncates them and sends only real changes to a RecordingAudioPlayer, which logs each call as a
 * string the tests compare. The tests also cover the attribute descriptors, the byte record
 * written by save and read back through AudioLayerType, and AudioLayerCmdExecutor creating and
 * changing layers while a Decoder runs a scenario script on the global timer tasks.
 */
#include "audio/AudioLayer.h"
#include "audio/AudioManager.h"
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "layers/LayerManager.h"
#include "scenario/Decoder.h"
#include "scenario/NativeFunctionManager.h"
#include "tests/audio/AudioTestScenario.h"
#include "tests/audio/RecordingAudioPlayer.h"
#include "tests/support/scenario/CommandAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace tyr::test {
namespace {

using Op = CommandAssembler;
using Calls = std::vector<std::string>;

// Resource indexes, in the order the constructor adds the resources.
enum Resource : int32_t { Voice, Loop };

// A layer kind that is not an audio layer.
class OtherLayer final : public ManagedLayer {
public:
    const char* getTypeName() const override { return "OtherLayer"; }
    ruvo::imagecompo::Component* getComponent() override { return nullptr; }
    ruvo::animation::AnimationTargetElement* getAnimationTarget() override { return nullptr; }
    void save(ruvo::io::OutputStream&) override {}
};

class AudioLayerTest : public ::testing::Test {
protected:
    // Adds resources before SetUp reads the scenario. Listing "loop" in looping makes the
    // recording player report that resource as looping.
    AudioLayerTest()
    {
        addAudioResource(builder, "voice", "file-ogg", "voice.ogg");
        addAudioResource(builder, "loop", "file-ogg", "loop.ogg");
        player->looping = { "loop" };
    }
    // Sound 1 (voice, volume 10000) opens on channel 0 and sound 2 (loop, volume 8000) on channel
    // 1. take() clears these setup calls, so each test sees only its own.
    void SetUp() override
    {
        ASSERT_TRUE(readScenario(builder, reader, false));
        manager = std::make_shared<AudioManager>(&reader);
        manager->setAudioPlayer(player);
        manager->createSound(1, 0, Voice, 10000, 0, 0);
        manager->createSound(2, 0, Loop, 8000, 0, 0);
        player->take();
    }

    // Counts the recorded calls equal to the exact string given.
    int count(const std::string& call) { return static_cast<int>(std::count(player->calls.begin(), player->calls.end(), call)); }

    std::vector<uint8_t> saved(AudioLayer& layer)
    {
        ruvo::io::ByteArrayOutputStream out;
        layer.save(out);
        return std::vector<uint8_t>(out.data(), out.data() + out.length());
    }

    ScenarioBuilder builder;
    VyrReader reader;
    std::shared_ptr<RecordingAudioPlayer> player = std::make_shared<RecordingAudioPlayer>();
    std::shared_ptr<AudioManager> manager;
};

// AudioId 1.9 floors to 1. Each rise of the floored play count plays the sound again: 0.5 gives 0,
// and 1.0, 2.0 and 3.0 each start it. 1.5 and 2.7 floor to counts already applied, so they add
// nothing.
TEST_F(AudioLayerTest, PlayCountRetriggersAndStops)
{
    AudioLayer layer(manager);
    layer.set(AudioLayer::AudioId, 1.9); // floored
    layer.apply();
    EXPECT_EQ(layer.soundId(), 1);
    // Animated from 0 to 3 in steps of 1, with in-between values that floor to the same count.
    for (double v : { 0.5, 1.0, 1.5, 2.0, 2.7, 3.0 }) {
        layer.set(AudioLayer::PlayCount, v);
        layer.apply();
    }
    EXPECT_EQ(count("play 0 start"), 3);
    EXPECT_EQ(layer.playCount(), 3);
    // Played this way the sound is kept when it stops.
    EXPECT_FALSE(manager->findSound(1)->removeWhenStopped());
    // A count of 0 stops the channel, but the sound itself stays in the manager.
    layer.set(AudioLayer::PlayCount, 0);
    layer.apply();
    EXPECT_EQ(player->calls.back(), "stop 0");
    EXPECT_TRUE(manager->findSound(1));

    // Without a sound of the id only the count changes.
    layer.set(AudioLayer::AudioId, 7);
    layer.set(AudioLayer::PlayCount, 1);
    layer.apply();
    EXPECT_EQ(layer.playCount(), 1);
}

// Volume 5000.7 is truncated to 5000, while pan -20.2 is floored to -21. get returns a pending
// value as it was set, and after apply it returns the value the sound now holds.
TEST_F(AudioLayerTest, VolumePanAndPitchGoToTheSound)
{
    AudioLayer layer(manager);
    layer.set(AudioLayer::AudioId, 2);
    layer.set(AudioLayer::Volume, 5000.7);
    layer.set(AudioLayer::Pan, -20.2);
    layer.set(AudioLayer::Pitch, 1200);
    // Pending values read back as they were set.
    EXPECT_DOUBLE_EQ(layer.get(AudioLayer::Volume), 5000.7);
    layer.apply();
    EXPECT_EQ(player->take(), (Calls { "volume 1 5000", "pan 1 -21", "pitch 1 1200" }));
    EXPECT_DOUBLE_EQ(layer.get(AudioLayer::Volume), 5000);
    EXPECT_DOUBLE_EQ(layer.get(AudioLayer::Pan), -21);
    EXPECT_DOUBLE_EQ(layer.get(AudioLayer::Pitch), 1200);
    // The sound's current values change nothing.
    layer.set(AudioLayer::Volume, 5000.2);
    layer.set(AudioLayer::Pan, -21);
    layer.apply();
    EXPECT_TRUE(player->take().empty());

    // For an id with no sound, apply sends nothing and get answers 0.
    layer.set(AudioLayer::AudioId, 9);
    layer.set(AudioLayer::Volume, 100);
    layer.apply();
    EXPECT_TRUE(player->take().empty());
    EXPECT_EQ(layer.get(AudioLayer::Volume), 0);
    // X, an unknown attribute id and a layer without a manager all read as 0.
    EXPECT_EQ(layer.get(LayerAttr::X), 0);
    EXPECT_EQ(layer.get(29), 0);
    EXPECT_EQ(AudioLayer(nullptr).get(AudioLayer::Volume), 0);
}

// The five audio attributes have consecutive ids from AudioId to Pitch. Only AudioId and PlayCount
// are integers, and all have resource 0 and scale 1.
TEST_F(AudioLayerTest, DescribesItsAttributes)
{
    AudioLayer layer(manager);
    const char* names[] = { "AUDIO_ID", "PLAY_COUNT", "VOLUME", "PAN", "PITCH" };
    for (int id = AudioLayer::AudioId; id <= AudioLayer::Pitch; ++id) {
        const LayerAttributeDescriptor* d = layer.getAttributeDescriptor(id);
        ASSERT_NE(d, nullptr) << id;
        EXPECT_STREQ(d->name, names[id - AudioLayer::AudioId]);
        EXPECT_EQ(d->integer, id <= AudioLayer::PlayCount);
        EXPECT_EQ(d->resource, 0);
        EXPECT_EQ(d->scale, 1);
    }
    // The base attribute X still has a descriptor, while id 29 has none.
    EXPECT_NE(layer.getAttributeDescriptor(LayerAttr::X), nullptr);
    EXPECT_EQ(layer.getAttributeDescriptor(29), nullptr);
    EXPECT_EQ(layer.getComponent(), nullptr);
    EXPECT_STREQ(AudioLayerType(manager).getTypeName(), "AudioLayer");
}

// The record is an 8-byte header ("AuLy" and four zero bytes) followed by 26 doubles, 8 + 208 =
// 216 bytes. Loading it restores the id and count without any player call, and saving the loaded
// layer gives the same bytes.
TEST_F(AudioLayerTest, RoundTripsWithoutRetriggering)
{
    AudioLayer layer(manager);
    layer.set(AudioLayer::AudioId, 2);
    layer.set(AudioLayer::PlayCount, 2);
    layer.apply();
    const std::vector<uint8_t> record = saved(layer);
    ASSERT_EQ(record.size(), 8u + 26 * 8);
    EXPECT_EQ(std::memcmp(record.data(), "AuLy\0\0\0\0", 8), 0);
    player->take();

    AudioLayerType type(manager);
    ruvo::io::MemoryInputStream in(record.data(), record.data() + record.size());
    auto loaded = std::dynamic_pointer_cast<AudioLayer>(type.createFromStream(in));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->soundId(), 2);
    EXPECT_EQ(loaded->playCount(), 2);
    EXPECT_TRUE(player->take().empty());
    EXPECT_EQ(saved(*loaded), record);

    // A negative count is truncated on load (-1) but floored when applied (-2): the two differ, so
    // the load's apply stops the sound and keeps -2.
    std::vector<uint8_t> negative = record;
    const double minusOneAndHalf = -1.5;
    // Overwrites the last double of the record, which holds the play count.
    std::memcpy(negative.data() + 8 + 25 * 8, &minusOneAndHalf, 8);
    ruvo::io::MemoryInputStream negativeIn(negative.data(), negative.data() + negative.size());
    auto stopped = std::dynamic_pointer_cast<AudioLayer>(type.createFromStream(negativeIn));
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->playCount(), -2);
    // The stop goes to channel 1, the channel of sound 2.
    EXPECT_EQ(player->take(), (Calls { "stop 1" }));

    struct Case {
        const char* what;
        size_t at;
        uint8_t byte;
    };
    // A changed tag byte, or version byte 1 in place of 0, makes createFromStream return null
    // instead of throwing.
    for (const Case& c : { Case { "tag", 0, 'a' }, Case { "version", 4, 1 } }) {
        std::vector<uint8_t> bad = record;
        bad[c.at] = c.byte;
        ruvo::io::MemoryInputStream badIn(bad.data(), bad.data() + bad.size());
        EXPECT_FALSE(type.createFromStream(badIn)) << c.what;
    }
    // A record cut inside the header, or one byte short of the end, throws IOFormatException.
    for (size_t size : { size_t { 6 }, record.size() - 1 }) {
        ruvo::io::MemoryInputStream shortIn(record.data(), record.data() + size);
        EXPECT_THROW(type.createFromStream(shortIn), ruvo::io::IOFormatException) << size;
    }
}

TEST_F(AudioLayerTest, CommandsCreateAndModifyAudioLayers)
{
    class OtherLayerType final : public ManagedLayerType {
    public:
        std::shared_ptr<ManagedLayer> create() override { return std::make_shared<OtherLayer>(); }
        std::shared_ptr<ManagedLayer> createFromStream(ruvo::io::InputStream&) override { return create(); }
        const char* getTypeName() const override { return "OtherLayer"; }
    };
    LayerManager layers;
    layers.addLayerType(std::make_shared<AudioLayerType>(manager));
    // Layer 9 is a layer of another kind, so the audio commands aimed at it must leave it alone.
    layers.addLayer(9, std::make_shared<OtherLayer>());

    ScenarioBuilder script;
    addAudioResource(script, "voice", "file-ogg", "voice.ogg");
    addAudioResource(script, "loop", "file-ogg", "loop.ogg");
    CommandAssembler c(script.code());
    c.command(0x100, { Op::intValue(0, 5), Op::doubleValue(16 + 24, 2), Op::doubleValue(16 + 25, 1), Op::intValue(99, 0) });
    c.command(0x101, { Op::intValue(0, 5), Op::doubleValue(16 + 26, 3000) });
    c.command(0x101, { Op::intValue(0, 9), Op::doubleValue(16 + 26, 1000) }); // not an audio layer
    c.command(0x100, { Op::doubleValue(16 + 24, 1) });                        // no id
    c.command(0x100, { Op::intValue(0, 5), Op::doubleValue(16 + 24, 2) });    // replaces layer 5
    VyrReader scenario;
    ASSERT_TRUE(readScenario(script, scenario));
    NativeFunctionManager natives;
    Decoder decoder(nullptr, &natives, scenario);
    AudioLayerCmdExecutor executor(layers);
    decoder.registerExecutor(&executor);
    // The executor is registered before start. The loop then processes the global timer tasks
    // until the decoder has nothing scheduled, with at most 100 rounds.
    ASSERT_TRUE(decoder.start(0));
    for (int n = 0; n < 100 && decoder.isScheduled(); ++n)
        ruvo::core::GlobalTimerTaskManager::getInstance().process();

    // Only the play and the volume change of layer 5 reach the player. The commands on layer 9 and
    // the one without an id change nothing.
    EXPECT_EQ(player->take(), (Calls { "play 1 start", "volume 1 3000" }));
    auto layer = std::dynamic_pointer_cast<AudioLayer>(layers.findLayer(5));
    ASSERT_TRUE(layer);
    // The replacing layer starts at count 0 and the same sound id, and the sound goes on playing:
    // replacing the layer does not stop the sound.
    EXPECT_EQ(layer->playCount(), 0);
    EXPECT_EQ(layer->soundId(), 2);
    EXPECT_TRUE(manager->findSound(2)->isChannelPlaying());
    // Replacing layer 5 leaves a single audio layer.
    EXPECT_EQ(layers.findLayersByType("AudioLayer").size(), 1u);
    layers.reset();
}

}
}
