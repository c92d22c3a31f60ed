/*
 * Exercises GraphCmdExecutor over a 16x8 screen area that holds the graph area, with layers kept
 * in a LayerManager and transitions played by an ImageEffector. The tests cover duration scaling,
 * waiting on transitions, cuts, pending set-ups, choosing layer ids, change detection, the wait
 * command and the graph area's save record. The fixture registers both areas as global layers and
 * queues an 0xa0 with the full 16x8 rectangle ahead of each test's commands. Pixels are read by
 * painting the screen tree into a new image. Time moves only through FakeClock, and advance()
 * follows each clock step with decoder passes so that a waiting command can resume.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "layers/GraphArea.h"
#include "layers/GraphCmdExecutor.h"
#include "layers/LayerManager.h"
#include "layers/ScreenArea.h"
#include "layers/kinds/ColorLayer.h"
#include "layers/motion/ImageEffector.h"
#include "raster3d/Canvas.h"
#include "scenario/ExecSpeed.h"
#include "tests/layers/LayerCommandRunner.h"
#include "tests/support/core/FakeClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tyr;
using ruvo::test::FakeClock;
using Op = tyr::test::CommandAssembler;
namespace A = tyr::LayerAttr;

namespace {

constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 8;
// Compared against painted pixels after masking to the low 24 bits.
constexpr uint32_t kRed = 0xC00000;
constexpr uint32_t kBlue = 0x0000C0;

// The screen area with the graph area (16 x 8) under it, the layer manager with both as global
// layers and the colour layer type, and the graph commands on a decoder.
class GraphCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FakeClock::install(); }

    GraphCommandsTest()
    {
        // The screen is owned through this raw pointer and released in the destructor.
        // graph->release() drops this code's own reference after addChild, so its lifetime follows
        // the screen.
        screen = new ScreenArea(&effector);
        screen->setRectXYWH(0, 0, kWidth, kHeight);
        screen->setVisible(true);
        graph = new GraphArea(&effector);
        graph->setVisible(true);
        screen->addChild(graph);
        graph->release();
        manager->addGlobalLayer(-1, std::make_shared<ManagedGlobalLayer>(screen));
        // The aliasing constructor with an empty shared_ptr<void> gives a pointer that owns
        // nothing, so the manager never deletes the graph area.
        manager->addGlobalLayer(-3, std::shared_ptr<ManagedLayer>(std::shared_ptr<void>(), graph));
        manager->addLayerType(std::make_shared<ColorLayerType>());
        executor = std::make_unique<GraphCmdExecutor>(graph, speed, &runner.reader, manager);
        // Queued first, so every test's commands run after this 0xa0, which is given the full
        // kWidth x kHeight rectangle.
        runner.c.command(0xa0, { Op::intValue(0, 0), Op::intValue(1, 0), Op::intValue(2, kWidth), Op::intValue(3, kHeight) });
    }
    ~GraphCommandsTest() override
    {
        // The effector is stopped and detached before the manager and screen are torn down, so it
        // no longer refers to the graph area while they go.
        effector.finish();
        effector.detach();
        manager.reset();
        screen->release();
    }

    Decoder& load() { return runner.load({ executor.get() }); }
    void start()
    {
        ASSERT_TRUE(load().start(0));
        runner.runPasses();
    }
    // Moves the fake clock, then runs one pass so timers due by now fire, then the remaining
    // passes so a resumed command can finish.
    void advance(uint32_t ms)
    {
        FakeClock::advanceMs(ms);
        runner.pass();
        runner.runPasses();
    }
    Decoder::State state() const { return runner.decoder->state(); }
    uint32_t shown(int32_t x, int32_t y)
    {
        // A fresh image each call, so nothing painted earlier carries over; the mask drops the top
        // 8 bits.
        std::shared_ptr<ruvo::image::Image> image = ruvo::image::createImageBRGB(kWidth, kHeight);
        ruvo::screen2d::Canvas canvas(image);
        screen->paintTree(canvas);
        return ruvo::image::getPixel(image.get(), x, y) & 0xFFFFFF;
    }
    // A colour layer under the graph area, made by 0xa1 (clearing the others) or 0xa3.
    static std::vector<Op::Operand> colorLayer(int32_t id, uint32_t color, int32_t effect, std::vector<Op::Operand> more = {})
    {
        std::vector<Op::Operand> operands { Op::intValue(5, id), Op::intValue(17, int32_t(color)), Op::intValue(1, effect) };
        operands.insert(operands.end(), more.begin(), more.end());
        return operands;
    }
    bool hasLayer(int32_t id) const { return manager->findLayer(id) != nullptr; }

    tyr::test::LayerCommandRunner runner;
    ImageEffector effector { kWidth, kHeight };
    std::shared_ptr<ExecSpeed> speed = std::make_shared<ExecSpeed>();
    std::shared_ptr<LayerManager> manager = std::make_shared<LayerManager>();
    ScreenArea* screen { nullptr };
    GraphArea* graph { nullptr };
    std::unique_ptr<GraphCmdExecutor> executor;
};

TEST_F(GraphCommandsTest, DurationsFollowTheTimeScaleInWrappingArithmetic)
{
    // At the default scale of 100, one unit is 10 ms: 100 gives 1000 and -50 gives -500.
    EXPECT_EQ(executor->toMilliseconds(100), 1000);
    EXPECT_EQ(executor->toMilliseconds(-50), -500);
    uint32_t wrapped = uint32_t(300000000) * 100u * 10u;
    // The expected value repeats the 32-bit wrap: 300000000 * 1000 mod 2^32 is 3647256576, or
    // -647710720 as int32. Dividing by 100 gives -6477107, times 100 gives -647710700, and
    // dividing by 100 again gives -6477107.
    EXPECT_EQ(executor->toMilliseconds(300000000), int32_t(uint32_t(int32_t(wrapped) / 100) * 100u) / 100);

    // Tag 4 of 0xa0 sets the time scale, so 100 units now take 500 ms.
    runner.c.command(0xa0, { Op::intValue(4, 50) });
    start();
    EXPECT_EQ(executor->getTimeScale(), 50);
    EXPECT_EQ(executor->toMilliseconds(100), 500);

    ruvo::io::ByteArrayOutputStream out;
    executor->save(out);
    std::vector<uint8_t> record(out.data(), out.data() + out.length());
    // The saved state is just the time scale as a 4-byte integer, low byte first.
    EXPECT_EQ(record, (std::vector<uint8_t> { 50, 0, 0, 0 }));
    // reset() restores the default scale of 100 until the record is loaded back.
    executor->reset();
    EXPECT_EQ(executor->toMilliseconds(100), 1000);
    ruvo::io::MemoryInputStream in(record.data(), record.data() + record.size());
    executor->load(in);
    EXPECT_EQ(executor->toMilliseconds(100), 500);
    // Three bytes cannot hold the 4-byte scale, so load throws.
    ruvo::io::MemoryInputStream shortIn(record.data(), record.data() + 3);
    EXPECT_THROW(executor->load(shortIn), ruvo::io::IOFormatException);
}

TEST_F(GraphCommandsTest, LayerTransitionWaitsAndResumesWhenTheEffectEnds)
{
    runner.c.command(0xa1, colorLayer(0, kRed, 0))
        .command(0xa1, colorLayer(1, kBlue, 4, { Op::intValue(6, 50) })); // cross-fade, 500 ms
    start();
    EXPECT_EQ(state(), Decoder::Executing);
    EXPECT_TRUE(executor->isWaiting());
    // 0xa1 clears the other layers, so layer 0 is already gone although red is still on screen.
    EXPECT_FALSE(hasLayer(0));
    EXPECT_EQ(shown(3, 3), kRed) << "the effect starts from the old picture";
    advance(248);
    uint32_t half = shown(3, 3);
    EXPECT_NE(half, kRed);
    EXPECT_NE(half, kBlue);
    // 248 + 248 = 496 ms keeps the decoder waiting; the next 4 ms reach the 500 ms end.
    advance(248);
    EXPECT_EQ(state(), Decoder::Executing);
    advance(4);
    EXPECT_EQ(state(), Decoder::Stopped);
    EXPECT_FALSE(executor->isWaiting());
    EXPECT_EQ(shown(3, 3), kBlue);
    EXPECT_EQ(shown(15, 7), kBlue);
    // When the effect ends, the effector lets go of its target.
    EXPECT_EQ(effector.getTarget(), nullptr);
}

TEST_F(GraphCommandsTest, CutsAndDisabledEffectsChangeAtOnce)
{
    struct Case {
        const char* name;
        int32_t effect;
        bool played, skippable, fastForward;
        bool waits;
    } cases[] = {
        { "default effect of 0xa2 is a cut", -1000, true, true, false, false },
        { "effects switched off", 4, false, true, false, false },
        { "fast forward with skippable effects", 4, true, true, true, false },
        { "fast forward without skipping", 4, true, false, true, true },
        { "a plain cross-fade", 4, true, true, false, true },
    };
    // Each case uses a fresh runner against the shared executor, and the settings are changed on
    // the executor and speed before the case loads.
    for (const Case& k : cases) {
        tyr::test::LayerCommandRunner local;
        executor->setEffectsPlayed(k.played);
        executor->setSkippable(k.skippable);
        speed->setFastForwardMode(k.fastForward ? 1 : 0);
        local.c.command(0xa1, colorLayer(0, kRed, 0));
        // -1000 is only a marker in the table meaning that 0xa2 is sent with no operands.
        if (k.effect == -1000)
            local.c.command(0xa2);
        else
            local.c.command(0xa2, { Op::intValue(0, k.effect) });
        ASSERT_TRUE(local.load({ executor.get() }).start(0));
        local.runPasses();
        EXPECT_EQ(local.decoder->state() == Decoder::Executing, k.waits) << k.name;
        EXPECT_FALSE(hasLayer(0)) << k.name;
        if (!k.waits) {
            // Only the graph area's layers are removed at once, so nothing red remains and the
            // pixel reads 0.
            EXPECT_EQ(shown(2, 2), 0u) << k.name << ": cleared at once";
            EXPECT_FALSE(effector.isFrozen()) << k.name;
        }
        // Forcing any effect to finish and draining the passes lets a waiting case stop, so the
        // next case starts from an idle effector.
        effector.finish();
        local.runPasses();
    }
}

TEST_F(GraphCommandsTest, NegativeEffectSetsUpAndALaterCommandRunsFromTheKeptPicture)
{
    // Effect -1 removes the layers without transitioning and without waiting; the effector keeps
    // showing the red picture from before.
    runner.c.command(0xa1, colorLayer(0, kRed, 0)).command(0xa2, { Op::intValue(0, -1) });
    start();
    EXPECT_EQ(state(), Decoder::Stopped);
    EXPECT_TRUE(graph->isSetUpPending());
    EXPECT_FALSE(hasLayer(0));
    EXPECT_EQ(shown(4, 4), kRed) << "frozen on the picture before the change";

    // Layers made by other commands stay invisible until the next graph command runs.
    ColorLayerCmdExecutor colors(manager);
    tyr::test::LayerCommandRunner next;
    // 0x190 from the colour executor makes layer 3 blue. The 0xa8 then plays the pending change
    // from the kept red picture to the new blue one.
    next.c.command(0x190, { Op::intValue(0, 3), Op::intValue(2, int32_t(kBlue)) }).command(0xa8, { Op::intValue(0, 0) });
    ASSERT_TRUE(next.load({ executor.get(), &colors }).start(0));
    next.runPasses();
    EXPECT_EQ(next.decoder->state(), Decoder::Executing) << "0xa8 runs effect 200 and waits";
    EXPECT_EQ(effector.getEffectId(), 200);
    EXPECT_EQ(ruvo::image::getPixel(effector.getFromPicture().get(), 4, 4) & 0xFFFFFF, kRed);
    EXPECT_EQ(ruvo::image::getPixel(effector.getToPicture().get(), 4, 4) & 0xFFFFFF, kBlue);
    // 1000 ms is past the end of effect 200, so one pass resumes the decoder and it stops.
    FakeClock::advanceMs(1000);
    next.pass();
    next.runPasses();
    EXPECT_EQ(next.decoder->state(), Decoder::Stopped);
    EXPECT_EQ(shown(4, 4), kBlue);
}

TEST_F(GraphCommandsTest, AddAndRemoveChooseTheirLayerIds)
{
    // Going by the assertions, the bare 0xa3 made layer 6 (above the highest, 5). 0xa4 given 120
    // found no such layer, the one given 0 removed layer 0, and the bare 0xa4 removed layer 6.
    runner.c.command(0xa3, colorLayer(0, kRed, 0))
        .command(0xa3, colorLayer(5, kRed, 0))
        .command(0xa3, { Op::intValue(17, int32_t(kBlue)) })
        .command(0xa4, { Op::intValue(1, 120) })
        .command(0xa4, { Op::intValue(1, 0) })
        .command(0xa4);
    start();
    EXPECT_EQ(state(), Decoder::Stopped);
    EXPECT_FALSE(hasLayer(0));
    EXPECT_TRUE(hasLayer(5));
    EXPECT_FALSE(hasLayer(6)) << "0xa4 without an id removes the highest";
    EXPECT_EQ(executor->highestGraphLayerId(), 5);
}

TEST_F(GraphCommandsTest, AddAboveLayer99CreatesNothingButStillRunsTheTransition)
{
    // A layer at 99 leaves no higher id for the bare 0xa3, so it adds nothing. Its effect 4 still
    // plays, and the decoder waits for it.
    runner.c.command(0xa3, colorLayer(99, kRed, 0)).command(0xa3, { Op::intValue(17, int32_t(kBlue)), Op::intValue(1, 4) });
    start();
    EXPECT_EQ(state(), Decoder::Executing);
    // The one local layer is 99; nothing was added above it.
    EXPECT_EQ(manager->countLocalLayers(), 1u);
    advance(1000);
    EXPECT_EQ(state(), Decoder::Stopped);
}

TEST_F(GraphCommandsTest, ChangeWithoutForceActsOnlyOnARealChange)
{
    // Of the three 0xa5 commands, only the last, with tag 18 set, leaves the decoder waiting; the
    // one repeating the layer's current values with effect 4 does not. The layer's target ends at
    // x = 4.
    runner.c.command(0xa1, colorLayer(2, kRed, 0, { Op::intValue(3, 4), Op::intValue(4, 0) }))
        .command(0xa5, { Op::intValue(5, 2), Op::intValue(3, 4), Op::intValue(4, 0), Op::intValue(1, 4), Op::intValue(17, int32_t(kRed)) })
        .command(0xa5, { Op::intValue(5, 2), Op::intValue(3, 6), Op::intValue(1, 4), Op::boolValue(131, true) })
        .command(0xa5, { Op::intValue(5, 2), Op::intValue(3, 4), Op::intValue(1, 4), Op::boolValue(18, true) });
    ASSERT_TRUE(load().start(0));
    runner.runPasses();
    EXPECT_EQ(state(), Decoder::Executing) << "only the forced change transitions";
    EXPECT_EQ(manager->findLayerAnimationTarget(2)->get(A::X), 4);
    advance(1000);
    EXPECT_EQ(state(), Decoder::Stopped);

    tyr::test::LayerCommandRunner moving;
    // This change moves the layer with a duration of 10 units, 100 ms at scale 100, so the decoder
    // waits for exactly that long.
    moving.c.command(0xa5, { Op::intValue(5, 2), Op::intValue(3, 9), Op::intValue(1, 4), Op::intValue(6, 10) });
    ASSERT_TRUE(moving.load({ executor.get() }).start(0));
    moving.runPasses();
    EXPECT_EQ(moving.decoder->state(), Decoder::Executing);
    EXPECT_EQ(manager->findLayerAnimationTarget(2)->get(A::X), 9);
    advance(100);
    moving.runPasses();
    EXPECT_EQ(moving.decoder->state(), Decoder::Stopped);
}

TEST_F(GraphCommandsTest, WaitCommandWaitsForANoWaitTransition)
{
    // 0xa2 with tag 2 set starts the effect and moves on at once; 0xa7 is the command the decoder
    // then waits in.
    runner.c.command(0xa2, { Op::intValue(0, 4), Op::boolValue(2, true) }).command(0xa7);
    start();
    EXPECT_EQ(state(), Decoder::Executing);
    EXPECT_EQ(runner.decoder->currentCommandCode(), 0xa7);
    advance(1000);
    EXPECT_EQ(state(), Decoder::Stopped);

    tyr::test::LayerCommandRunner skipping;
    // With tag 0 set, 0xa7 ends the running effect instead of waiting: the decoder stops and the
    // effector is idle.
    skipping.c.command(0xa2, { Op::intValue(0, 4), Op::boolValue(2, true) }).command(0xa7, { Op::boolValue(0, true) });
    ASSERT_TRUE(skipping.load({ executor.get() }).start(0));
    skipping.runPasses();
    EXPECT_EQ(skipping.decoder->state(), Decoder::Stopped);
    EXPECT_FALSE(effector.isRunning());
}

TEST_F(GraphCommandsTest, SaveWhileASetUpIsPendingLoadsFrozenOnBlack)
{
    runner.c.command(0xa1, colorLayer(0, kRed, 0)).command(0xa2, { Op::intValue(0, -1) });
    start();
    ASSERT_TRUE(graph->isSetUpPending());
    ruvo::io::ByteArrayOutputStream out;
    graph->saveRecord(out);
    std::vector<uint8_t> record(out.data(), out.data() + out.length());
    // The record holds a four-byte marker, then 0, 0, 16, 8 as 4-byte little-endian integers, with
    // the last two matching the area's width and height. It ends with a byte that is 1 while this
    // set-up is pending.
    EXPECT_EQ(record, (std::vector<uint8_t> { 'G', 'r', 'p', 'h', 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 8, 0, 0, 0, 1 }));

    graph->reset();
    // reset() drops the pending set-up and empties the rectangle, so width 16 after the load comes
    // only from the record.
    EXPECT_EQ(effector.getTarget(), nullptr) << "the set-up is abandoned";
    EXPECT_EQ(graph->getRect().width, 0);
    ruvo::io::MemoryInputStream in(record.data(), record.data() + record.size());
    ASSERT_TRUE(graph->load(in));
    EXPECT_EQ(graph->getRect().width, 16);
    EXPECT_TRUE(effector.isFrozen());
    EXPECT_EQ(effector.getTarget(), graph);
    // Restoring a pending set-up freezes the effector on the graph area, but the old picture was
    // not saved, so it shows black.
    EXPECT_EQ(shown(5, 5), 0u) << "frozen on black";

    std::vector<uint8_t> foreign = record;
    // A different marker makes load return false instead of throwing.
    foreign[0] = 'g';
    ruvo::io::MemoryInputStream foreignIn(foreign.data(), foreign.data() + foreign.size());
    EXPECT_FALSE(graph->load(foreignIn));
    // The cuts fall inside the marker, inside the rectangle and just before the last byte; each
    // one throws.
    for (size_t size : { size_t(2), size_t(10), size_t(20) }) {
        ruvo::io::MemoryInputStream cut(record.data(), record.data() + size);
        EXPECT_THROW(graph->load(cut), ruvo::io::IOFormatException) << size;
    }
}

TEST_F(GraphCommandsTest, OnlyThePositionOfTheGraphAreaTakesEffect)
{
    runner.c.command(0xa1, colorLayer(0, kRed, 0));
    start();
    graph->set(A::X, 10.7);
    graph->set(A::Opacity, 0.25);
    EXPECT_EQ(graph->get(A::Opacity), 0.25) << "pending";
    graph->apply();
    // 10.7 becomes 10, and the opacity and image attributes snap back to 1 and -1 on apply, so
    // only the position has any effect.
    EXPECT_EQ(graph->get(A::X), 10);
    EXPECT_EQ(graph->get(A::Opacity), 1);
    EXPECT_EQ(graph->get(A::Image), -1);
    EXPECT_EQ(shown(9, 2), 0u);
    // Column 9 is now empty while column 10 is red, so the red layer moved right by 10 pixels.
    EXPECT_EQ(shown(10, 2), kRed) << "every graph layer moved 10 pixels";
}

}
