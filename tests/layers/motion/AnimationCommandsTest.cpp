#include "core/AnimationTask.h"
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "core/MessagePump.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"
#include "layers/LayerAttributes.h"
#include "layers/motion/DynamicLayerController.h"
#include "layers/motion/DynamicLayerControllerCmdExecutor.h"
#include "raster3d/Canvas.h"
#include "scenario/Decoder.h"
#include "scenario/ExecSpeed.h"
#include "tests/layers/kinds/LayerCommandFixture.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/image/PngWriter.h"
#include "ui/Component.h"

#include <gtest/gtest.h>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;
using ruvo::animation::AnimationTask;
using ruvo::animation::AnimationTaskParams;
using ruvo::test::FakeClock;

namespace {

constexpr int64_t Ms = 1000000;

constexpr uint8_t Attr(int id)
{
    return static_cast<uint8_t>(16 + id);
}

// Image layers (from the layer command fixture) with the animation commands, a controller and a
// fast-forward switch. Tests assemble commands into c, start() the decoder and pump().
class AnimationCommands : public LayerCommandFixture {
protected:
    ~AnimationCommands() override
    {
        // The controller listens to the layer manager: the layers go while it is still there.
        layers.reset();
        if (controller)
            controller->reset();
        ruvo::core::MessagePump::getInstance().process();
    }

    void start()
    {
        load();
        controller = std::make_unique<DynamicLayerController>(layers, scenario->reader);
        layers.addDeleteListener(controller.get());
        commands = std::make_unique<DynamicLayerControllerCmdExecutor>(*controller, speed, scenario->reader);
        decoder->registerExecutor(commands.get());
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
        ASSERT_TRUE(decoder->start(0));
    }
    // Runs the timer queue and the posted messages, moving the clock one millisecond at a time, until
    // the decoder stops or ms milliseconds have passed.
    void pump(uint32_t ms = 5000)
    {
        auto& queue = ruvo::core::GlobalTimerTaskManager::getInstance();
        for (uint32_t t = 0; t <= ms; ++t) {
            for (int n = 0; n < 1000 && decoder->isScheduled(); ++n) {
                queue.process();
                ruvo::core::MessagePump::getInstance().process();
            }
            queue.process();
            ruvo::core::MessagePump::getInstance().process();
            if (decoder->state() == Decoder::Stopped)
                return;
            if (t < ms)
                FakeClock::advanceMs(1);
        }
    }
    const AnimationTaskParams& params(int32_t id)
    {
        static const AnimationTaskParams none;
        auto task = controller->findAnimation(id);
        return task ? task->getParams() : none;
    }
    double value(int32_t layer, int attribute)
    {
        return layers.findLayerAnimationTarget(layer)->get(attribute);
    }
    void createPicture(int32_t id)
    {
        c.command(0x180, { Op::intValue(0, id), Op::doubleValue(Attr(LayerAttr::Image), LayerTestScenario::Pic) });
    }

    std::shared_ptr<ExecSpeed> speed = std::make_shared<ExecSpeed>();
    std::unique_ptr<DynamicLayerController> controller;
    std::unique_ptr<DynamicLayerControllerCmdExecutor> commands;
};

std::vector<int64_t> inMs(const std::vector<int64_t>& times)
{
    std::vector<int64_t> out;
    for (int64_t t : times)
        out.push_back(t / Ms);
    return out;
}

}

TEST_F(AnimationCommands, ScriptMovesAndFadesALayerAndWaitsForIt)
{
    FakeClock::install();
    createPicture(5);
    // X from 0 to 100 over 1000 ms; wait; read X into R0.
    c.command(0xe0, { Op::intValue(0, 1), Op::intValue(1, 5), Op::intValue(7, LayerAttr::X), Op::intValue(3, 1000),
                        Op::doubleValue(8, 0), Op::doubleValue(8, 100) });
    c.command(0xe2, { Op::intValue(0, 1) });
    c.command(0xe4, { Op::intValue(0, 1) });
    c.command(0x173, { Op::intValue(0, 5), Op::intValue(2, LayerAttr::X), var(5, R0) });
    // OPACITY from where it is (1) to 0 over 500 ms; wait; read it into R1.
    c.command(0xe0, { Op::intValue(0, 2), Op::intValue(1, 5), Op::intValue(7, LayerAttr::Opacity), Op::intValue(3, 500),
                        Op::doubleValue(15, 0) });
    c.command(0xe2, { Op::intValue(0, 2) });
    c.command(0xe4, { Op::intValue(0, 2) });
    c.command(0x173, { Op::intValue(0, 5), Op::intValue(2, LayerAttr::Opacity), var(5, R1) });
    start();

    pump(500);
    EXPECT_EQ(decoder->state(), Decoder::Executing);
    EXPECT_TRUE(commands->isWaiting());
    double halfway = value(5, LayerAttr::X);
    EXPECT_GT(halfway, 40);
    EXPECT_LT(halfway, 60);
    pump(2000);
    EXPECT_EQ(decoder->state(), Decoder::Stopped);
    EXPECT_EQ(realAt(R0), 100);
    EXPECT_EQ(realAt(R1), 0);
    EXPECT_TRUE(controller->findAnimation(2)->startsFromCurrentValue());
    EXPECT_FALSE(commands->isWaiting());
}

TEST_F(AnimationCommands, DefineBuildsTheRecordFromItsOperands)
{
    FakeClock::install();
    createPicture(5);
    auto define = [&](int32_t id, std::vector<Op::Operand> operands, int property = LayerAttr::X) {
        operands.insert(operands.begin(), { Op::intValue(0, id), Op::intValue(1, 5), Op::intValue(7, property) });
        c.command(0xe0, operands);
    };
    auto keys = [](std::vector<double> values, std::vector<int32_t> times) {
        std::vector<Op::Operand> out;
        for (double v : values)
            out.push_back(Op::doubleValue(8, v));
        for (int32_t t : times)
            out.push_back(Op::intValue(9, t));
        return out;
    };
    auto with = [](std::vector<Op::Operand> a, std::vector<Op::Operand> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The repeat example: the whole list twice more.
    define(1, with(keys({ 0, 100, 50 }, { 0, 500, 1000 }), { Op::intValue(6, 1), Op::intValue(20, 2) }));
    // A section of one key (index 1), twice.
    define(2, with(keys({ 0, 10, 20 }, { 0, 100, 200 }), { Op::intValue(18, 1), Op::intValue(19, 1), Op::intValue(20, 2) }));
    // from/to, from/by, by alone, to alone; keys win over them.
    define(3, { Op::intValue(3, 100), Op::doubleValue(14, 5), Op::doubleValue(15, 9), Op::intValue(9, 40) });
    define(4, { Op::intValue(3, 100), Op::doubleValue(14, 5), Op::doubleValue(16, 3) });
    define(5, { Op::intValue(3, 100), Op::doubleValue(16, 3) });
    define(6, { Op::intValue(3, 100), Op::doubleValue(15, 7), Op::intValue(5, 1) });
    define(7, with(keys({ 1, 2 }, {}), { Op::doubleValue(14, 5), Op::doubleValue(15, 9) }));
    // From alone defines nothing and leaves the task of the id as it was.
    define(8, keys({ 4, 6 }, {}));
    define(8, { Op::doubleValue(14, 5) });
    define(9, { Op::doubleValue(14, 5) });
    // Spline points: time fractions clamped, value fractions not; only complete points count; bad
    // kinds and negative durations are ignored; hold 0 reverts, relative 1 adds.
    define(10, with(keys({ 0, 1, 2 }, {}),
                   { Op::intValue(6, 2), Op::doubleValue(10, 1.5), Op::doubleValue(11, 2), Op::doubleValue(12, -0.5),
                       Op::doubleValue(13, -1), Op::doubleValue(10, 0.25), Op::intValue(6, 7), Op::intValue(3, 300),
                       Op::intValue(3, -5), Op::intValue(4, 0), Op::intValue(5, 1), Op::intValue(2, 40) }));
    // Without layer or property nothing is defined; an unknown operand is evaluated and ignored.
    c.command(0xe0, { Op::intValue(0, 11), Op::intValue(1, 5), Op::doubleValue(8, 1), Op::intValue(99, 0) });
    start();
    pump(0);

    EXPECT_EQ(params(1).keyValues, (std::vector<double> { 0, 100, 50, 0, 100, 50, 0, 100, 50 }));
    EXPECT_EQ(inMs(params(1).keyTimes), (std::vector<int64_t> { 0, 500, 1000, 1000, 1500, 2000, 2000, 2500, 3000 }));
    EXPECT_EQ(params(2).keyValues, (std::vector<double> { 0, 10, 20, 10, 10 }));
    EXPECT_EQ(inMs(params(2).keyTimes), (std::vector<int64_t> { 0, 100, 200, 300, 400 }));

    struct Expect {
        int32_t id;
        std::vector<double> values;
        std::vector<int64_t> timesMs;
        int absolute;
    };
    const Expect expected[] = {
        { 3, { 5, 9 }, { 0, 100 }, 1 },
        { 4, { 5, 8 }, { 0, 100 }, 1 },
        { 5, { 0, 3 }, { 0, 100 }, 0 },
        { 6, { 7 }, { 100 }, 1 },
        { 7, { 1, 2 }, { 0, 0 }, 1 },
        { 8, { 4, 6 }, { 0, 0 }, 1 },
    };
    for (const Expect& e : expected) {
        ASSERT_TRUE(controller->findAnimation(e.id)) << e.id;
        EXPECT_EQ(params(e.id).keyValues, e.values) << e.id;
        EXPECT_EQ(inMs(params(e.id).keyTimes), e.timesMs) << e.id;
        EXPECT_EQ(params(e.id).absolute, e.absolute) << e.id;
    }
    EXPECT_FALSE(controller->findAnimation(9));
    EXPECT_FALSE(controller->findAnimation(11));

    const AnimationTaskParams& spline = params(10);
    EXPECT_EQ(spline.kind, AnimationTaskParams::Spline);
    ASSERT_EQ(spline.controls.size(), 1u);
    EXPECT_EQ(spline.controls[0].x1, 1.0);
    EXPECT_EQ(spline.controls[0].y1, 2.0);
    EXPECT_EQ(spline.controls[0].x2, 0.0);
    EXPECT_EQ(spline.controls[0].y2, -1.0);
    EXPECT_EQ(spline.duration, 300 * Ms);
    EXPECT_EQ(spline.delay, 40 * Ms);
    EXPECT_EQ(spline.endMode, 1);
    EXPECT_EQ(spline.absolute, 0);
}

TEST_F(AnimationCommands, RepeatCountIsCutAtTheKeyLimitWithAWarning)
{
    FakeClock::install();
    createPicture(5);
    auto define = [&](int32_t id, std::vector<double> values, std::vector<Op::Operand> repeat) {
        std::vector<Op::Operand> operands { Op::intValue(0, id), Op::intValue(1, 5), Op::intValue(7, LayerAttr::X) };
        for (size_t i = 0; i < values.size(); ++i) {
            operands.push_back(Op::doubleValue(8, values[i]));
            operands.push_back(Op::intValue(9, int32_t(100 * i)));
        }
        operands.insert(operands.end(), repeat.begin(), repeat.end());
        c.command(0xe0, operands);
    };
    // Two billion rounds of three keys: cut to (65536 - 3) / 3 = 21844 rounds.
    define(1, { 0, 10, 20 }, { Op::intValue(20, 2000000000) });
    // A one-key section repeated exactly up to the limit is taken whole.
    define(2, { 0, 1 }, { Op::intValue(18, 1), Op::intValue(19, 1), Op::intValue(20, 65534) });
    tyr::testsupport::LogCapture log;
    start();
    pump(0);

    const auto keys = DynamicLayerControllerCmdExecutor::kMaxRepeatedKeyValues;
    ASSERT_EQ(params(1).keyValues.size(), keys - 1);
    ASSERT_EQ(params(1).keyTimes.size(), keys - 1);
    EXPECT_EQ(params(1).keyValues.back(), 20);
    EXPECT_EQ(params(1).keyTimes.back(), (200 + 21844 * 200) * Ms);
    EXPECT_EQ(params(2).keyValues.size(), keys);
    EXPECT_EQ(log.lines().size(), 1u) << "only the cut count is reported";
}

TEST_F(AnimationCommands, WaitCountsRunsAbsoluteOrRelative)
{
    FakeClock::install();
    createPicture(5);
    c.command(0xe0, { Op::intValue(0, 1), Op::intValue(1, 5), Op::intValue(7, LayerAttr::X), Op::intValue(3, 100),
                        Op::doubleValue(8, 0), Op::doubleValue(8, 10) });
    c.command(0xe4, { Op::intValue(0, 7) }); // no such task: goes on
    c.command(0xe2, { Op::intValue(0, 1) });
    c.command(0xe4, { Op::intValue(0, 1) });
    c.command(0xe4, { Op::intValue(0, 1), Op::intValue(1, 1) }); // one run done already: goes on
    c.command(0xe2, { Op::intValue(0, 1) });
    c.command(0xe4, { Op::intValue(0, 1), Op::intValue(1, 1), Op::intValue(4, 1) }); // one more run
    c.command(0xe4);
    start();
    pump(5000);
    EXPECT_EQ(decoder->state(), Decoder::Stopped);
    auto task = controller->findAnimation(1);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->getRunCount(), 2);
    EXPECT_EQ(task->getState(), AnimationTask::Stopped);
    EXPECT_EQ(value(5, LayerAttr::X), 10);
}

TEST_F(AnimationCommands, WaitEndsWhenItsTaskGoes)
{
    FakeClock::install();
    createPicture(5);
    for (int32_t id : { 1, 2 })
        c.command(0xe0, { Op::intValue(0, id), Op::intValue(1, 5), Op::intValue(7, LayerAttr::X), Op::intValue(3, 1000),
                            Op::doubleValue(8, 0), Op::doubleValue(8, 10) });
    c.command(0xe4, { Op::intValue(0, 1) });
    c.command(0xe4, { Op::intValue(0, 2) });
    start();
    pump(50);
    ASSERT_TRUE(commands->isWaiting());
    // Another task's removal leaves the wait; its own task's ends it.
    controller->removeAnimation(7);
    EXPECT_TRUE(commands->isWaiting());
    controller->removeAnimation(1);
    EXPECT_FALSE(commands->isWaiting());
    pump(50);
    ASSERT_TRUE(commands->isWaiting());
    // So does the deletion of the task's layer.
    layers.eraseLayer(5);
    EXPECT_FALSE(commands->isWaiting());
    pump(50);
    EXPECT_EQ(decoder->state(), Decoder::Stopped);
}

// A wait on a follow-up goes on while anything that may start it may still run, a merely stopped
// task included (the script may start it again); it ends once a handler's unchain or stop leaves
// only a failed task to start it.
TEST_F(AnimationCommands, WaitOnAFollowUpEndsWhenOnlyAFailedTaskWouldStartIt)
{
    FakeClock::install();
    createPicture(5);
    for (int32_t id = 1; id <= 4; ++id)
        c.command(0xe0, { Op::intValue(0, id), Op::intValue(1, 5), Op::intValue(7, LayerAttr::X), Op::intValue(3, 1000),
                            Op::doubleValue(8, 0), Op::doubleValue(8, 10) });
    for (auto [from, to] : { std::pair { 1, 2 }, { 2, 3 }, { 4, 3 } })
        c.command(0xe3, { Op::intValue(0, from), Op::intValue(1, to) });
    c.command(0xe4, { Op::intValue(0, 3) });
    start();
    pump(50);
    EXPECT_TRUE(commands->isWaiting()); // every task stopped: 1 and 4 may be started again

    controller->findAnimation(1)->setFailed();
    controller->restartAnimation(2);
    controller->unchainAnimations(4, 3);
    pump(50);
    EXPECT_TRUE(commands->isWaiting()); // 2 runs
    controller->stopAnimation(2, false, false);
    EXPECT_FALSE(commands->isWaiting()); // only the failed 1 would start 2 again
    pump(50);
    EXPECT_EQ(decoder->state(), Decoder::Stopped);
}

TEST_F(AnimationCommands, SkippableWaitsUnderFastForwardAndTheSkipCommand)
{
    FakeClock::install();
    createPicture(5);
    auto skip = c.newLabel();
    auto next = c.newLabel();
    c.command(0xe0, { Op::intValue(0, 1), Op::intValue(1, 5), Op::intValue(7, LayerAttr::X), Op::intValue(3, 1000),
                        Op::doubleValue(8, 0), Op::doubleValue(8, 10) });
    c.command(0xe2, { Op::intValue(0, 1) });
    // Fast forward: jumps to the skip address at once, over the marker.
    c.command(0xe4, { Op::intValue(0, 1), Op::codeAddress(2, skip) });
    c.command(0x181, { Op::intValue(0, 5), Op::doubleValue(Attr(LayerAttr::Y), 1) });
    c.bind(skip);
    // Not skippable: finishNow leaves it waiting; then a skippable one with an address.
    c.command(0xe4, { Op::intValue(0, 1) });
    c.command(0xe4, { Op::intValue(0, 1), Op::intValue(1, 2), Op::codeAddress(2, next) });
    c.command(0x181, { Op::intValue(0, 5), Op::doubleValue(Attr(LayerAttr::Y), 2) });
    c.bind(next);
    c.command(0x181, { Op::intValue(0, 5), Op::doubleValue(Attr(LayerAttr::Z), 3) });
    speed->setFastForwardMode(1);
    start();
    pump(0);
    EXPECT_EQ(value(5, LayerAttr::Y), 0);
    EXPECT_TRUE(commands->isWaiting()); // the second wait is not skippable
    speed->setFastForwardMode(0);
    commands->finishNow();
    pump(100);
    EXPECT_TRUE(commands->isWaiting());
    EXPECT_EQ(controller->findAnimation(1)->getRunCount(), 0);

    // The first wait ends with the run; the player skips the next one to its address.
    pump(1000);
    EXPECT_EQ(controller->findAnimation(1)->getRunCount(), 1);
    controller->restartAnimation(1);
    pump(100);
    EXPECT_TRUE(commands->isWaiting());
    commands->finishNow();
    pump(0);
    EXPECT_EQ(decoder->state(), Decoder::Stopped);
    EXPECT_EQ(value(5, LayerAttr::Y), 0);
    EXPECT_EQ(value(5, LayerAttr::Z), 3);
}

TEST_F(AnimationCommands, PendingWaitIsSavedAndRestored)
{
    FakeClock::install();
    createPicture(5);
    c.command(0xe0, { Op::intValue(0, 1), Op::intValue(1, 5), Op::intValue(7, LayerAttr::X), Op::intValue(3, 200),
                        Op::doubleValue(8, 0), Op::doubleValue(8, 10) });
    c.command(0xe2, { Op::intValue(0, 1) });
    c.command(0xe4, { Op::intValue(0, 1), Op::intValue(1, 2), Op::intValue(3, 1) });
    start();
    pump(50);
    ASSERT_TRUE(commands->isWaiting());

    ruvo::io::ByteArrayOutputStream out;
    commands->saveState(out);
    std::vector<uint8_t> bytes(out.data(), out.data() + out.length());
    EXPECT_EQ(bytes.size(), 4u + 4u + 1u + 5u); // id, target runs, skippable, code position "none"
    auto restore = [&](const std::vector<uint8_t>& data) {
        ruvo::io::MemoryInputStream in(data.data(), data.data() + data.size());
        commands->restoreState(in, 0xe4, &decoder->codeReader(), decoder.get(), false);
    };
    std::vector<uint8_t> damaged = bytes;
    damaged[8] = 2;
    EXPECT_THROW(restore(damaged), ruvo::io::IOFormatException);
    EXPECT_THROW(restore(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6)), ruvo::io::IOFormatException);

    // Through the decoder's own save, reset and load.
    ruvo::io::ByteArrayOutputStream context;
    decoder->save(context);
    decoder->reset();
    EXPECT_FALSE(commands->isWaiting());
    ruvo::io::ByteArrayOutputStream none;
    EXPECT_THROW(commands->saveState(none), ruvo::io::IOException);
    ruvo::io::MemoryInputStream in(context.data(), context.data() + context.length());
    ASSERT_TRUE(decoder->load(in));
    ASSERT_TRUE(decoder->postLoad());
    EXPECT_TRUE(commands->isWaiting());
    ruvo::io::ByteArrayOutputStream again;
    commands->saveState(again);
    EXPECT_EQ(std::vector<uint8_t>(again.data(), again.data() + again.length()), bytes);
    // The target is absolute: two runs.
    pump(300);
    EXPECT_EQ(controller->findAnimation(1)->getRunCount(), 1);
    EXPECT_TRUE(commands->isWaiting());
    controller->restartAnimation(1);
    pump(300);
    EXPECT_FALSE(commands->isWaiting());
    EXPECT_EQ(decoder->state(), Decoder::Stopped);
}

TEST_F(AnimationCommands, ChainStopUnchainAndRemove)
{
    FakeClock::install();
    createPicture(5);
    createPicture(6);
    for (int32_t id = 1; id <= 6; ++id)
        c.command(0xe0, { Op::intValue(0, id), Op::intValue(1, id == 6 ? 6 : 5), Op::intValue(7, LayerAttr::X),
                            Op::intValue(3, 1000), Op::doubleValue(8, 0), Op::doubleValue(8, 10 * id) });
    c.command(0xe3, { Op::intValue(0, 1), Op::intValue(1, 2) });
    c.command(0xe3, { Op::intValue(0, 3), Op::intValue(1, 4) });
    c.command(0xe3, { Op::intValue(0, 3), Op::intValue(1, 5) });
    c.command(0xe3, { Op::intValue(0, 3) }); // one id: nothing
    c.command(0xe2, { Op::intValue(0, 1), Op::intValue(1, 3), Op::intValue(2, 3) });
    // Tag 1 before tag 0 stops 1 without followers; the later tag 1 uses the tag 0 value.
    c.command(0xe6, { Op::intValue(1, 1), Op::boolValue(0, true), Op::intValue(1, 3) });
    start();
    pump(0);
    EXPECT_EQ(controller->findAnimation(1)->getRunCount(), 1);
    EXPECT_EQ(controller->findAnimation(2)->getState(), AnimationTask::Stopped);
    EXPECT_EQ(controller->findAnimation(4)->getState(), AnimationTask::Waiting);
    EXPECT_EQ(controller->findAnimation(5)->getState(), AnimationTask::Waiting);
    EXPECT_EQ(value(5, LayerAttr::X), 30); // 3 jumped to its end; 1's end was written before
}

TEST_F(AnimationCommands, StopUnchainAndRemoveCommands)
{
    FakeClock::install();
    createPicture(5);
    createPicture(6);
    for (int32_t id = 1; id <= 6; ++id)
        c.command(0xe0, { Op::intValue(0, id), Op::intValue(1, id == 6 ? 6 : 5), Op::intValue(7, LayerAttr::Y),
                            Op::intValue(3, 1000), Op::doubleValue(8, 0), Op::doubleValue(8, 10 * id) });
    for (int32_t next : { 2, 3, 4 })
        c.command(0xe3, { Op::intValue(0, 1), Op::intValue(1, next) });
    // Pairs (1, 2) and (1, 4); the unmatched 3 stays chained.
    c.command(0xe7, { Op::intValue(0, 1), Op::intValue(0, 1), Op::intValue(0, 1), Op::intValue(1, 2), Op::intValue(1, 4) });
    c.command(0xe2, { Op::intValue(0, 1) });
    c.command(0xe5, { Op::intValue(0, 1), Op::boolValue(1, false), Op::boolValue(2, true) });
    // Remove: id 5; the range needs its first id; the layer 6's tasks.
    c.command(0xe1, { Op::intValue(0, 5), Op::intValue(3, 2), Op::intValue(4, 6) });
    start();
    pump(0);
    EXPECT_EQ(controller->findAnimation(1)->getNextTasks().size(), 1u);
    EXPECT_EQ(controller->findAnimation(1)->getRunCount(), 1);
    EXPECT_EQ(value(5, LayerAttr::Y), 0);
    EXPECT_EQ(controller->findAnimation(3)->getState(), AnimationTask::Waiting);
    EXPECT_EQ(controller->findAnimation(2)->getState(), AnimationTask::Stopped);
    EXPECT_FALSE(controller->findAnimation(5));
    EXPECT_FALSE(controller->findAnimation(6));
    EXPECT_TRUE(controller->findAnimation(4));
}

// Draws a picture that moves right and fades out over 500 ms, five frames 125 ms apart (saved as PNG
// files when TYR5_PICTURES names a folder).
TEST_F(AnimationCommands, AnimatedFramesShowThePictureMovingAndFading)
{
    FakeClock::install();
    c.command(0x180, { Op::intValue(0, 5), Op::doubleValue(Attr(LayerAttr::Image), LayerTestScenario::Pic),
                         Op::doubleValue(Attr(LayerAttr::Y), 20), Op::doubleValue(Attr(LayerAttr::SX), 2),
                         Op::doubleValue(Attr(LayerAttr::SY), 2) });
    c.command(0xe0, { Op::intValue(0, 1), Op::intValue(1, 5), Op::intValue(7, LayerAttr::X), Op::intValue(3, 500),
                        Op::doubleValue(14, 0), Op::doubleValue(16, 40) });
    c.command(0xe0, { Op::intValue(0, 2), Op::intValue(1, 5), Op::intValue(7, LayerAttr::Opacity), Op::intValue(3, 500),
                        Op::doubleValue(15, 0.25) });
    c.command(0xe2, { Op::intValue(1, 1), Op::intValue(2, 2) });
    c.command(0xe4, { Op::intValue(0, 2) });
    start();
    std::vector<double> lefts;
    std::vector<uint32_t> reds;
    pump(0);
    for (int frame = 0; frame < 5; ++frame) {
        if (frame > 0)
            pump(frame < 4 ? 125 : 145);
        std::shared_ptr<ruvo::image::Image> target = ruvo::image::createImageBRGB(64, 48);
        ruvo::image::setRect(target.get(), 0, 0, 64, 48, 0xFF000000);
        ruvo::screen2d::Canvas canvas(target);
        graphArea->paintTree(canvas);
        ruvo::test::savePictureIfAsked(*target, "animation-move-fade-" + std::to_string(frame));
        // The leftmost column with any red, and the red a few pixels inside the picture.
        int32_t left = -1;
        for (int32_t x = 0; x < 64 && left < 0; ++x)
            if (target->pixelAddress(x, 24)[2] != 0)
                left = x;
        ASSERT_GE(left, 0) << frame;
        lefts.push_back(left);
        reds.push_back(target->pixelAddress(left + 3, 24)[2]);
    }
    EXPECT_EQ(lefts.front(), 0);
    EXPECT_EQ(lefts.back(), 40);
    for (size_t i = 1; i < lefts.size(); ++i) {
        EXPECT_GT(lefts[i], lefts[i - 1]);
        EXPECT_LT(reds[i], reds[i - 1]);
    }
    EXPECT_NEAR(reds.back(), reds.front() * 0.25, 2.0);
    EXPECT_EQ(decoder->state(), Decoder::Stopped);
}
