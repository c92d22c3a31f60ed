/*
 * Tests the audio script commands 0x110–0x119, which the decoder runs through AudioCmdExecutor
 * against an AudioManager over a recording player, along with the saving and restoring of a wait
 * and the nine audio natives. The fixture constructor builds the scenario code. load() then reads
 * the scenario and wires variables, manager, executor, natives and decoder in dependency order.
 * run(), passes() and advance() drive the global timer queue under a fake clock. The assertions
 * check the player's recorded call strings, the sounds held by the manager, and the game variables
 * that the query command writes.
 */
#include "audio/AudioCmdExecutor.h"
#include "audio/AudioManager.h"
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "scenario/Decoder.h"
#include "scenario/ExecSpeed.h"
#include "scenario/ExecutionContext.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VMException.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrOption.h"
#include "tests/audio/AudioTestScenario.h"
#include "tests/audio/RecordingAudioPlayer.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/NativeCall.h"

#include <gtest/gtest.h>

#include <climits>

namespace tyr::test {
namespace {

using ruvo::test::FakeClock;
using Op = CommandAssembler;
using Calls = std::vector<std::string>;

// Indices in the order the constructor adds the resources: voice 0, loop 1, effect 2.
enum Resource : int32_t { Voice, Loop, Effect };

// A scenario with int32 game variables I0..I5 and an int8 B0, three audio resources, the audio
// manager over a recording player, and the audio executor and natives on a decoder.
class AudioCommandsTest : public ::testing::Test {
protected:
    // Members up to I5 are built as int32 and those from B0 on as one-byte values, which is why
    // the tests read B members through asInt8.
    enum Member : uint8_t { I0, I1, I2, I3, I4, I5, B0, B1, B2, MemberCount };

    AudioCommandsTest()
        : c(builder.code())
    {
        // Installed first so that every timing in the test follows advanceMs and never the real
        // clock.
        FakeClock::install();
        std::vector<TypeNode::Member> game;
        for (int i = 0; i < MemberCount; ++i)
            game.push_back({ "m" + std::to_string(i), TypeNode::primitive(i >= B0 ? 0 : 2) });
        const uint32_t gameType = builder.type("Game", TypeNode::record(game));
        const uint32_t systemType = builder.type("System", TypeNode::record({ { "s", TypeNode::primitive(2) } }));
        builder.variables(int32_t(gameType), int32_t(systemType));
        for (const char* name : { "voice", "loop", "effect" })
            addAudioResource(builder, name, "file-ogg", std::string(name) + ".ogg");
        // Makes the recording player treat the loop resource as looping, which
        // NativesDriveTheManager checks through loopPlaying.
        player->looping = { "loop" };
    }
    ~AudioCommandsTest() override
    {
        // The executor exists only after load(), so a test that never loaded skips the abort.
        if (executor)
            executor->abort();
    }

    // The order matters: the reader must be filled before VariableManager and AudioManager read
    // it, the executor needs the manager, and the decoder needs variables, natives and the reader.
    // ASSERT_TRUE returns only from load, so a failed read leaves later members null.
    void load()
    {
        ASSERT_TRUE(readScenario(builder, reader));
        variables = std::make_unique<VariableManager>(reader);
        manager = std::make_shared<AudioManager>(&reader);
        manager->setAudioPlayer(player);
        executor = std::make_unique<AudioCmdExecutor>(manager, execSpeed);
        initAudioFunctions(natives, manager);
        decoder = std::make_unique<Decoder>(variables.get(), &natives, reader);
        decoder->registerExecutor(executor.get());
    }
    // Runs from the start until the decoder waits or ends.
    void run()
    {
        load();
        ASSERT_TRUE(decoder->start(0));
        passes();
    }
    // Runs the timer queue once, then while the decoder has work.
    void passes()
    {
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
        // The 1000-pass bound keeps a decoder that keeps rescheduling itself from hanging the
        // test.
        for (int n = 0; n < 1000 && decoder->isScheduled(); ++n)
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
    }
    void advance(uint32_t ms)
    {
        FakeClock::advanceMs(ms);
        passes();
    }

    // Builds an expression operand under the given tag that refers to one member of the game
    // variables, so that a command can store into it.
    static Op::Operand var(uint8_t tag, uint8_t member)
    {
        return Op::expression(tag, [member](ExpressionAssembler& e) { e.presetReference(0).member(member); });
    }
    // Gives the test direct read and write access to the same game member that var() names in
    // script code.
    ketvm::Reference place(uint8_t member) const
    {
        ketvm::Reference reference = ketvm::Reference::toObject(ketvm::ObjectRef(variables->gameVariables()));
        reference.selectRecordMember(member);
        return reference;
    }
    int32_t intAt(uint8_t member) const { return place(member).asInt32().get(); }
    // Marks a point of the code: 0x112 creates a sound of the id (999 for the end).
    void endMark(int32_t id = 999) { c.command(0x112, { Op::intValue(0, id), Op::intValue(2, Voice) }); }
    // The marker sound exists only if the decoder got past every command before it.
    bool reachedEnd(int32_t id = 999) const { return manager->findSound(id) != nullptr; }

    // Plays sounds with these ids (not removed when stopped) and forgets the calls.
    void playSounds(std::initializer_list<int32_t> ids)
    {
        for (int32_t id : ids) {
            manager->createSound(id, 0, Voice, 10000, 0, 0);
            manager->playSoundChannel(id, true, false);
        }
        player->take();
    }
    bool playing(int32_t id) const
    {
        Sound* sound = manager->findSound(id);
        return sound && sound->isChannelPlaying();
    }

    void callNative(int index, ketvm::ExecutionContext& context)
    {
        // Looks the native up by its index in audioNativeIds and calls it under its id bytes as a
        // string key.
        const NativeFunctionId& id = audioNativeIds()[static_cast<size_t>(index)];
        callNativeById(natives, std::string(id.bytes.begin(), id.bytes.end()), context);
    }

    ScenarioBuilder builder;
    CommandAssembler c;
    VyrReader reader;
    NativeFunctionManager natives;
    std::unique_ptr<VariableManager> variables;
    std::shared_ptr<RecordingAudioPlayer> player = std::make_shared<RecordingAudioPlayer>();
    std::shared_ptr<AudioManager> manager;
    std::shared_ptr<ExecSpeed> execSpeed = std::make_shared<ExecSpeed>();
    std::unique_ptr<AudioCmdExecutor> executor;
    std::unique_ptr<Decoder> decoder;
};

TEST_F(AudioCommandsTest, PlaysCreatesStopsAndRemoves)
{
    c.command(0x110, { Op::intValue(0, 1) }); // no resource: nothing
    c.command(0x110, { Op::intValue(0, 2), Op::intValue(1, 4), Op::intValue(2, Loop), Op::intValue(4, 6000),
                         Op::intValue(5, -100), Op::intValue(6, 50), Op::intValue(9, 1) });
    c.command(0x112, { Op::intValue(0, 3), Op::intValue(2, Voice), Op::boolValue(3, true), Op::intValue(4, 7000) });
    c.command(0x112, { Op::intValue(0, 4), Op::intValue(2, Effect) });
    c.command(0x111, { Op::intValue(0, 3) });                        // removed at once
    c.command(0x111, { Op::intValue(0, 2), Op::intValue(1, 1000) }); // faded out
    c.command(0x118, { Op::intValue(0, 4), Op::intValue(1, 2500), Op::intValue(2, 300) });
    run();
    // Channels are numbered in the order sounds open: loop 0, voice 1, effect 2. Sound 1 has no
    // resource and opens none. The fade of 1000 ms on channel 0 is the stop of sound 2, and "fade
    // 2 2500 300" is the volume change of 0x118.
    EXPECT_EQ(player->take(), (Calls { "open loop=0", "volume 0 6000", "pan 0 -100", "pitch 0 50", "play 0 start",
                                  "open voice=1", "volume 1 7000", "pan 1 0", "pitch 1 0", "open effect=2",
                                  "volume 2 10000", "pan 2 0", "pitch 2 0", "close 1", "fade 0 0 1000", "fade 2 2500 300" }));
    EXPECT_FALSE(manager->findSound(1));
    ASSERT_TRUE(manager->findSound(2));
    // Without tag 3 a played sound goes when stopped.
    EXPECT_TRUE(manager->findSound(2)->removeWhenStopped());
    EXPECT_EQ(manager->findSound(2)->audioClass(), 4);
    EXPECT_TRUE(manager->findSound(2)->stopPending());
    EXPECT_FALSE(manager->findSound(3));
    EXPECT_EQ(manager->getSoundVolume(4), 2500);
    EXPECT_FALSE(manager->findSound(4)->isChannelPlaying());
    EXPECT_EQ(decoder->state(), Decoder::Stopped);
    // Going past the 1000 ms fade lets sound 2 finish stopping, and because it is removed when
    // stopped it disappears.
    advance(1020);
    EXPECT_FALSE(manager->findSound(2));
}

TEST_F(AudioCommandsTest, ActsOnIdListsAndRanges)
{
    // 0x114: range 10..12 and id 20, from the start by default; 0x115 stops a range of 600 ids,
    // of which only the first 512 are listed.
    c.command(0x114, { Op::intValue(2, 10), Op::intValue(0, 20), Op::intValue(3, 12), Op::intValue(3, 40) });
    c.command(0x114, { Op::intValue(0, 30), Op::boolValue(1, true), Op::boolValue(4, false) });
    // 512 listed ids from 100 reach 100 + 512 − 1 = 611, so 611 stops and 612 keeps playing.
    c.command(0x115, { Op::intValue(2, 100), Op::intValue(3, 699) });
    // 0x113: an id, then a range up to the largest id.
    c.command(0x113, { Op::intValue(0, 11), Op::intValue(1, 1000), Op::intValue(2, INT_MAX) });
    // load() is called directly so the sounds can be created before the decoder starts.
    load();
    // Channels follow creation order, so 10, 11, 12, 13, 20 and 30 take channels 0 to 5.
    for (int32_t id : { 10, 11, 12, 13, 20, 30, 611, 612, 1000, INT_MAX }) {
        manager->createSound(id, 0, Voice, 10000, 0, 0);
    }
    manager->playSoundChannel(611, true, false);
    manager->playSoundChannel(612, true, false);
    player->take();
    ASSERT_TRUE(decoder->start(0));
    passes();
    for (int32_t id : { 10, 12, 20, 30 })
        EXPECT_TRUE(playing(id)) << id;
    // 13 stays silent, so the second tag 3 value of 40 does not widen the range beyond 12.
    EXPECT_FALSE(playing(13));
    EXPECT_TRUE(manager->findSound(30)->removeWhenStopped());
    EXPECT_FALSE(manager->findSound(10)->removeWhenStopped());
    EXPECT_FALSE(playing(611));
    EXPECT_TRUE(playing(612));
    EXPECT_FALSE(manager->findSound(11));
    EXPECT_FALSE(manager->findSound(1000));
    EXPECT_FALSE(manager->findSound(INT_MAX));
    EXPECT_TRUE(manager->findSound(612));
    const Calls calls = player->take();
    // Listed ids in operand order: 20, then 10..12 when the range ends.
    EXPECT_EQ(calls[0], "play 4 start");
    // Call 4 is the fifth play: sound 30 on channel 5, after 20 and 10..12. Its tag 1 makes it
    // "on" instead of "start".
    EXPECT_EQ(calls[4], "play 5 on");
}

TEST_F(AudioCommandsTest, SetsParametersUnderConditions)
{
    // The first command sets a volume of 5000 under a false tag 4 condition, and only its pan
    // reaches the player.
    c.command(0x117, { Op::intValue(0, 1), Op::intValue(1, 5000), Op::boolValue(4, false), Op::intValue(2, -3000) });
    c.command(0x117, { Op::intValue(0, 1), Op::intValue(3, 600), Op::intValue(16 + 5, 4410), Op::boolValue(4, true),
                         Op::boolValue(4, true), Op::intValue(16 + 0, 800) });
    load();
    playSounds({ 1 });
    ASSERT_TRUE(decoder->start(0));
    passes();
    // Tags from 16 on select further parameters: 16+5 sets the position to 4410 and 16+0 sets the
    // volume to 800.
    EXPECT_EQ(player->take(), (Calls { "pan 0 -3000", "pitch 0 600", "position 0 4410", "volume 0 800" }));
    EXPECT_EQ(manager->getSoundVolume(1), 800);
}

TEST_F(AudioCommandsTest, QueriesIntoVariables)
{
    // With id 1 playing, B0 receives 1 and I0 the volume 4321. I1 and I2 receive the values 1 and
    // 44100 that the player reports.
    c.command(0x119, { Op::intValue(0, 1), var(1, B0), var(16 + 0, I0), var(16 + 4, I1), var(16 + 6, I2) });
    c.command(0x119, { var(1, B1), var(16 + 0, I4) }); // no id: nothing stored
    c.command(0x119, { Op::intValue(0, 2), var(1, B2), var(16 + 0, I5) });
    load();
    // The preset values show the difference: without an id, 5 and 78 stay; with the unknown id 2,
    // both targets are overwritten with 0.
    place(B1).asInt8().set(5);
    place(I4).asInt32().set(78);
    place(B2).asInt8().set(5);
    place(I5).asInt32().set(79);
    manager->createSound(1, 0, Voice, 4321, 0, 0);
    manager->playSoundChannel(1, true, false);
    ASSERT_TRUE(decoder->start(0));
    passes();
    EXPECT_EQ(place(B0).asInt8().get(), 1);
    EXPECT_EQ(intAt(I0), 4321);
    EXPECT_EQ(intAt(I1), 1);
    EXPECT_EQ(intAt(I2), 44100);
    EXPECT_EQ(place(B1).asInt8().get(), 5);
    EXPECT_EQ(intAt(I4), 78);
    EXPECT_EQ(place(B2).asInt8().get(), 0);
    EXPECT_EQ(intAt(I5), 0);
}

TEST_F(AudioCommandsTest, WaitsForTheEndOfASound)
{
    c.command(0x116, { Op::intValue(0, 1) });
    endMark();
    load();
    playSounds({ 1 });
    ASSERT_TRUE(decoder->start(0));
    passes();
    EXPECT_TRUE(executor->isWaiting());
    // The wait is still held 120 ms in, because the channel has not finished.
    advance(120);
    EXPECT_FALSE(reachedEnd());
    player->finish(0);
    // The wait ends exactly 50 ms after the channel finishes: at 49 ms the marker is absent, and
    // at 50 ms it exists.
    advance(49);
    EXPECT_FALSE(reachedEnd());
    advance(1);
    EXPECT_TRUE(reachedEnd());
    EXPECT_FALSE(executor->isWaiting());
}

TEST_F(AudioCommandsTest, WaitEndsAtOnceWhenNothingPlays)
{
    // A wait with no id, an unknown sound or a sound that is not playing passes at once. Only the
    // wait on the playing sound 1 stops the decoder before marker 904.
    c.command(0x116, {}); // no id
    endMark(901);
    c.command(0x116, { Op::intValue(0, 9) }); // no such sound
    endMark(902);
    c.command(0x116, { Op::intValue(0, 2) }); // not playing
    endMark(903);
    c.command(0x116, { Op::intValue(0, 1) });
    endMark(904);
    load();
    playSounds({ 1 });
    manager->createSound(2, 0, Voice, 10000, 0, 0);
    ASSERT_TRUE(decoder->start(0));
    passes();
    EXPECT_TRUE(reachedEnd(903));
    EXPECT_FALSE(reachedEnd(904));
    EXPECT_TRUE(executor->isWaiting());
}

// Fast-forward mode passes a wait that has no tag 1. A false tag 1 makes the wait unskippable, so
// the decoder stops before marker 902.
TEST_F(AudioCommandsTest, FastForwardSkipsSkippableWaits)
{
    c.command(0x116, { Op::intValue(0, 1) });
    endMark(901);
    c.command(0x116, { Op::intValue(0, 1), Op::boolValue(1, false) });
    endMark(902);
    load();
    playSounds({ 1 });
    execSpeed->setFastForwardMode(1);
    ASSERT_TRUE(decoder->start(0));
    passes();
    EXPECT_TRUE(reachedEnd(901));
    EXPECT_FALSE(reachedEnd(902));
    EXPECT_TRUE(executor->isWaiting());
}

TEST_F(AudioCommandsTest, SkipsOnlySkippableWaits)
{
    c.command(0x116, { Op::intValue(0, 1), Op::boolValue(1, false) });
    c.command(0x116, { Op::intValue(0, 1) });
    endMark();
    load();
    playSounds({ 1 });
    ASSERT_TRUE(decoder->start(0));
    passes();
    // finishNow does not end the unskippable first wait. abort does, and the second, skippable
    // wait then ends with finishNow.
    executor->finishNow();
    passes();
    EXPECT_TRUE(executor->isWaiting());
    executor->abort(); // ends the first wait; the second starts
    passes();
    ASSERT_TRUE(executor->isWaiting());
    executor->finishNow();
    passes();
    EXPECT_TRUE(reachedEnd());
}

TEST_F(AudioCommandsTest, RestoresASavedWait)
{
    c.command(0x116, { Op::intValue(0, 1), Op::boolValue(1, false) });
    load();
    playSounds({ 1 });
    ASSERT_TRUE(decoder->start(0));
    passes();
    ASSERT_TRUE(executor->isWaiting());
    ruvo::io::ByteArrayOutputStream out;
    executor->saveState(out);
    const std::vector<uint8_t> state(out.data(), out.data() + out.length());
    // The saved state is five bytes, and each shorter prefix tried below makes restoreState throw
    // IOFormatException.
    EXPECT_EQ(state, (std::vector<uint8_t> { 1, 0, 0, 0, 0 }));

    // Into a fresh executor: it waits again while the sound plays, and not at all once it ended.
    AudioCmdExecutor restored(manager, execSpeed);
    ruvo::io::MemoryInputStream in(state.data(), state.data() + state.size());
    restored.restoreState(in, 0x116, nullptr, nullptr, false);
    EXPECT_TRUE(restored.isWaiting());
    EXPECT_EQ(restored.waitSoundId(), 1);
    // The restored wait keeps its unskippable kind, so finishNow leaves it waiting.
    restored.finishNow();
    EXPECT_TRUE(restored.isWaiting());
    restored.abort();
    player->finish(0);
    ruvo::io::MemoryInputStream again(state.data(), state.data() + state.size());
    // Restoring the same bytes after the sound finished yields no wait at all.
    restored.restoreState(again, 0x116, nullptr, nullptr, false);
    EXPECT_FALSE(restored.isWaiting());

    for (size_t size : { 0, 3, 4 }) {
        ruvo::io::MemoryInputStream shortState(state.data(), state.data() + size);
        EXPECT_THROW(restored.restoreState(shortState, 0x116, nullptr, nullptr, false), ruvo::io::IOFormatException) << size;
    }
}

// The ids as the script imports them, from their GUID text.
NativeFunctionId guid(const std::string& text)
{
    auto hex = [&](size_t at, size_t digits) { return static_cast<uint32_t>(std::stoul(text.substr(at, digits), nullptr, 16)); };
    uint8_t data4[8];
    for (size_t i = 0; i < 8; ++i)
        data4[i] = static_cast<uint8_t>(hex(i < 2 ? 20 + 2 * i : 25 + 2 * (i - 2), 2));
    return NativeFunctionId::fromParts(hex(1, 8), static_cast<uint16_t>(hex(10, 4)), static_cast<uint16_t>(hex(15, 4)), data4);
}

TEST_F(AudioCommandsTest, NativesHaveTheirIds)
{
    const char* texts[] = {
        "{0A964269-A2FC-499E-A83A-EFDFB97664E7}",
        "{3811F741-B87F-4D1E-8C88-7832BA3E6C70}",
        "{233031DF-31E6-4AEF-AD51-6CFD82464E94}",
        "{0B1D4E9B-A45C-4AC3-A336-5FBF30AB1425}",
        "{FDCF6871-457F-4175-B614-CABDBD77D468}",
        "{5E443CC5-C93F-4D4F-AF0D-7F72EBEF98AA}",
        "{A82BFF66-2B1B-4FDA-BBFC-CA213E5F896C}",
        "{00CA9A09-4BF0-4E79-9601-1492F2FFE5ED}",
        "{AF164862-DE7A-486B-8299-4AFE5D911DC0}",
    };
    load();
    for (size_t i = 0; i < 9; ++i) {
        // Each of the nine ids must match its GUID text byte for byte and be registered with the
        // natives after load().
        EXPECT_EQ(audioNativeIds()[i].bytes, guid(texts[i]).bytes) << texts[i];
        EXPECT_TRUE(natives.isRegistered(guid(texts[i])));
    }
}

TEST_F(AudioCommandsTest, NativesDriveTheManager)
{
    load();
    ketvm::ExecutionContext context(nullptr, nullptr);
    // Stack layout: a result cell preset to -7, then the arguments, then a top cell of 0. The
    // returned value is cell 0, which natives with a result overwrite.
    auto call = [&](int native, std::initializer_list<int32_t> arguments) {
        context.clear();
        context.pushInt32(-7); // the result cell of the natives that have one
        for (int32_t a : arguments)
            context.pushInt32(a);
        context.pushInt32(0); // top
        callNative(native, context);
        return context.cellAt(0).i32;
    };
    // Native 0 creates sound 5 of class 2 on the loop resource at volume 8000. Native 3 plays it,
    // looping and kept when stopped. Natives 6 and 7 set and read a parameter, and native 8
    // reports 1 for a playing sound and 0 for a missing one.
    call(0, { 5, 2, Loop, 8000, 10, 20 });
    EXPECT_EQ(manager->getSoundVolume(5), 8000);
    call(3, { 5, 1, 0 });
    EXPECT_TRUE(playing(5));
    EXPECT_TRUE(manager->findSound(5)->loopPlaying());
    EXPECT_FALSE(manager->findSound(5)->removeWhenStopped());
    call(6, { 5, SoundParamPan, -50 });
    EXPECT_EQ(call(7, { 5, SoundParamPan }), -50);
    EXPECT_EQ(call(8, { 5 }), 1);
    EXPECT_EQ(call(8, { 6 }), 0);
    call(5, { 5, 3000, 0 });
    EXPECT_EQ(manager->getSoundVolume(5), 3000);
    call(4, { 5, 0 });
    EXPECT_FALSE(playing(5));
    call(0, { 6, 0, Voice, 10000, 0, 0 });
    call(0, { 7, 0, Voice, 10000, 0, 0 });
    call(2, { 7, 3 }); // first above last: nothing
    EXPECT_EQ(manager->sounds().size(), 3u);
    // The range INT_MIN..6 removes sounds 5 and 6 and keeps 7, so natives 2 and 1 remove by range
    // and by id.
    call(2, { INT_MIN, 6 });
    EXPECT_EQ(manager->sounds().size(), 1u);
    call(1, { 7 });
    EXPECT_TRUE(manager->sounds().empty());
}

TEST_F(AudioCommandsTest, NativesCheckTheStackAndTypes)
{
    load();
    // Fills a stack of the given number of int32 cells. If requested, it puts a double in the cell
    // just below the top, which is the last argument, and it returns the VMException text or an
    // empty string.
    auto error = [&](int native, int cells, bool withDouble) {
        ketvm::ExecutionContext context(nullptr, nullptr);
        for (int i = 0; i < cells; ++i) {
            if (withDouble && i == cells - 2)
                context.pushDouble(1.0);
            else
                context.pushInt32(1);
        }
        try {
            callNative(native, context);
        } catch (const ketvm::VMException& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    struct Case {
        int native;
        int arguments;
        bool result;
    };
    for (const Case& n : { Case { 0, 6, false }, Case { 1, 1, false }, Case { 2, 2, false }, Case { 3, 3, false },
             Case { 4, 2, false }, Case { 5, 3, false }, Case { 6, 3, false }, Case { 7, 2, true }, Case { 8, 1, true } }) {
        SCOPED_TRACE(n.native);
        // A native needs its arguments, one top cell and, if it returns a value, a result cell:
        // native 7 has 2 + 1 + 1 = 4. One cell fewer gives "Short stack size.".
        const int needed = n.arguments + 1 + (n.result ? 1 : 0);
        EXPECT_EQ(error(n.native, needed - 1, false), "Short stack size.");
        EXPECT_EQ(error(n.native, needed, true), "Type mismatch.");
        EXPECT_EQ(error(n.native, needed, false), "");
    }
    // A type error leaves everything as it was.
    EXPECT_TRUE(manager->sounds().empty());
}

}
}
