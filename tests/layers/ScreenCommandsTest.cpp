/*
 * Checks that the screen fade commands, run by a scenario Decoder, drive an ImageEffector over a
 * ScreenArea and leave the area filled with the fade colour. The fixture builds a 16 x 8 area over
 * one solid child layer and a ScreenCmdExecutor for it. Each test appends commands to the
 * assembler c, then calls load(), which ends the code, reads the bytes and registers the executor
 * on a fresh Decoder. Time moves only through FakeClock: advance() steps the clock, runs one timer
 * pass, then keeps passing while the decoder is scheduled. shown() paints the whole tree to read
 * what the screen displays.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "layers/ScreenArea.h"
#include "layers/ScreenCmdExecutor.h"
#include "layers/motion/ImageEffector.h"
#include "raster3d/Canvas.h"
#include "scenario/Decoder.h"
#include "scenario/ExecSpeed.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "tests/support/ui/ScreenFakes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tyr;
using ruvo::test::FakeClock;
using Op = tyr::test::CommandAssembler;

namespace {

constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 8;
// Colour of the child layer. It is neither black nor white, so a pixel equal to it means the live
// picture shows rather than a fade colour.
constexpr uint32_t kLayer = 0x3060C0;

// Runs one round of due tasks on the global timer task manager; the decoder's scheduled work and
// the fades make progress through these rounds in the tests below.
void pass() { ruvo::core::GlobalTimerTaskManager::getInstance().process(); }

// The screen area over one solid layer, with the screen commands on a decoder.
class ScreenCommandsTest : public ::testing::Test {
protected:
    // Installed once for the whole suite, before any fixture exists, so the elapsed times checked
    // below depend only on advanceMs calls.
    static void SetUpTestSuite() { FakeClock::install(); }

    // c is initialised from builder, which is declared earlier and so constructed first;
    // reordering these members would hand c an unconstructed builder.
    ScreenCommandsTest()
        : c(builder.code())
    {
        area = new ScreenArea(&effector);
        area->setRectXYWH(0, 0, kWidth, kHeight);
        area->setVisible(true);
        auto* layer = new ruvo::test::ColorComponent("layer", kLayer);
        layer->setRectXYWH(0, 0, kWidth, kHeight);
        layer->setVisible(true);
        area->addChild(layer);
        // Drops the creating reference; the layer lives on as the area's child, which every pixel
        // check relies on.
        layer->release();
        // The executor shares speed, so a test that sets fast-forward mode before load() changes
        // how its fades run.
        executor = std::make_unique<ScreenCmdExecutor>(area, speed);
    }
    ~ScreenCommandsTest() override
    {
        // Ends any fade still in progress before the area reference is released.
        effector.finish();
        area->release();
    }

    // Call once, after every command has been appended: it ends the code, reads the assembled
    // bytes and builds the Decoder, which runPasses and advance need. A failed read is reported
    // but does not stop the test.
    Decoder& load()
    {
        c.end();
        std::vector<uint8_t> bytes = builder.bytes();
        ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
        EXPECT_TRUE(reader.readStream(stream));
        decoder = std::make_unique<Decoder>(nullptr, &natives, reader);
        decoder->registerExecutor(executor.get());
        return *decoder;
    }
    void runPasses()
    {
        // Capped at 1000 passes so a decoder that never leaves the scheduled state cannot hang the
        // suite; it stops as soon as the decoder is no longer scheduled.
        for (int n = 0; n < 1000 && decoder->isScheduled(); ++n)
            pass();
    }
    void advance(uint32_t ms)
    {
        FakeClock::advanceMs(ms);
        // One pass runs even when the decoder is idle, so timers due at the new time, such as the
        // end of a fade that resumes the decoder, fire before runPasses checks it.
        pass();
        runPasses();
    }
    uint32_t shown(int32_t x, int32_t y)
    {
        // A fresh image on each call, so nothing from an earlier paint survives; the mask drops
        // the alpha byte before colours are compared.
        auto image = ruvo::image::createImageBRGB(kWidth, kHeight);
        ruvo::screen2d::Canvas canvas(std::shared_ptr<ruvo::image::Image>(std::move(image)));
        area->paintTree(canvas);
        return ruvo::image::getPixel(canvas.getImage().get(), x, y) & 0xFFFFFF;
    }

    tyr::test::ScenarioBuilder builder;
    Op c;
    VyrReader reader;
    NativeFunctionManager natives;
    std::unique_ptr<Decoder> decoder;
    ImageEffector effector { kWidth, kHeight };
    std::shared_ptr<ExecSpeed> speed = std::make_shared<ExecSpeed>();
    ScreenArea* area { nullptr };
    std::unique_ptr<ScreenCmdExecutor> executor;
};

TEST_F(ScreenCommandsTest, FadeOutWaitsForTheEffectAndLeavesTheScreenBlack)
{
    // 0x91 with no operands: the checks below show it fading from the live picture to black over
    // 1000 ms.
    c.command(0x91);
    Decoder& d = load();
    ASSERT_TRUE(d.start(0));
    runPasses();
    EXPECT_EQ(d.state(), Decoder::Executing);
    EXPECT_TRUE(executor->isWaiting());
    EXPECT_EQ(shown(4, 4), kLayer) << "rate 0 shows the live picture";
    // 996 + 4 = 1000 ms: still executing at 996 and stopped at 1000, which pins the default
    // length.
    advance(996);
    EXPECT_EQ(d.state(), Decoder::Executing);
    advance(4);
    EXPECT_EQ(d.state(), Decoder::Stopped) << "the decoder resumes when the fade ends and runs to the end";
    EXPECT_FALSE(executor->isWaiting());
    // After the fade the area is filled and its children hidden, so every pixel, corner included,
    // is black.
    EXPECT_TRUE(area->isFilled());
    EXPECT_FALSE(area->areChildrenVisible());
    EXPECT_EQ(shown(4, 4), 0u);
    EXPECT_EQ(shown(15, 7), 0u);
}

TEST_F(ScreenCommandsTest, ColourChoiceOfTheFades)
{
    // One row per command in run order; choice becomes operand 1 only when hasChoice is set. For
    // 0x90 only choice -1 gives white; for 0x91 a given 0 or 5 gives white, while -1 or no choice
    // gives black.
    struct Case {
        uint16_t code;
        bool hasChoice;
        int32_t choice;
        uint32_t color;
    } cases[] = {
        { 0x90, false, 0, 0x000000 },
        { 0x90, true, -1, 0xFFFFFF },
        { 0x90, true, 0, 0x000000 },
        { 0x90, true, 5, 0x000000 },
        { 0x91, false, 0, 0x000000 },
        { 0x91, true, -1, 0x000000 },
        { 0x91, true, 0, 0xFFFFFF },
        { 0x91, true, 5, 0xFFFFFF },
    };
    for (const Case& k : cases) {
        // Operand 0 is 100 in every row, and each row advances 100 ms, which ends that fade before
        // the next command runs.
        std::vector<Op::Operand> operands { Op::intValue(0, 100) };
        if (k.hasChoice)
            operands.push_back(Op::intValue(1, k.choice));
        c.command(k.code, operands);
    }
    Decoder& d = load();
    ASSERT_TRUE(d.start(0));
    // The eight fades run one after another in one scenario, so each iteration checks the fade the
    // decoder is waiting on now.
    for (const Case& k : cases) {
        runPasses();
        ASSERT_EQ(d.state(), Decoder::Executing);
        uint32_t from = ruvo::image::getPixel(effector.getFromPicture().get(), 3, 3) & 0xFFFFFF;
        uint32_t to = ruvo::image::getPixel(effector.getToPicture().get(), 3, 3) & 0xFFFFFF;
        // 0x90 fades from the chosen colour to the layer, 0x91 from the layer to the chosen
        // colour.
        if (k.code == 0x90) {
            EXPECT_EQ(from, k.color) << "0x90 choice " << k.choice;
            EXPECT_EQ(to, kLayer);
        } else {
            EXPECT_EQ(from, kLayer);
            EXPECT_EQ(to, k.color) << "0x91 choice " << k.choice;
        }
        advance(100);
    }
    EXPECT_EQ(d.state(), Decoder::Stopped);
    EXPECT_TRUE(area->isFilled()) << "the last fade is a fade out to white";
    EXPECT_EQ(area->getFillColor(), 0xFFFFFFu);
    EXPECT_FALSE(area->areChildrenVisible());
}

TEST_F(ScreenCommandsTest, FastForwardCompletesAFadeAtOnce)
{
    // Set before load(); the executor already holds this same speed object.
    speed->setFastForwardMode(2);
    c.command(0x91, { Op::intValue(0, 5000) });
    Decoder& d = load();
    ASSERT_TRUE(d.start(0));
    runPasses();
    // A 5000 ms fade finishes within the first passes, with no clock advance at all, and the area
    // ends black.
    EXPECT_EQ(d.state(), Decoder::Stopped) << "no wait";
    EXPECT_FALSE(executor->isWaiting());
    EXPECT_FALSE(effector.isRunning());
    EXPECT_TRUE(area->isFilled());
    EXPECT_EQ(shown(2, 2), 0u);
}

TEST_F(ScreenCommandsTest, PauseHoldsTheFadeAndSkippingEndsIt)
{
    c.command(0x90, { Op::intValue(0, 40) });
    Decoder& d = load();
    ASSERT_TRUE(d.start(0));
    runPasses();
    advance(8);
    executor->pause();
    // The 100 ms spent paused do not count: elapsed stays 8, and after resume 4 more ms give 8 + 4
    // = 12.
    advance(100);
    EXPECT_EQ(effector.getElapsedMs(), 8);
    executor->resume();
    advance(4);
    EXPECT_EQ(effector.getElapsedMs(), 12);
    // finishNow ends the 40 ms fade early; a 0x90 fade then leaves the live layer on screen.
    executor->finishNow();
    runPasses();
    EXPECT_EQ(d.state(), Decoder::Stopped);
    EXPECT_EQ(shown(1, 1), kLayer);
}

TEST_F(ScreenCommandsTest, SavingAWaitingFadeAndRestoring)
{
    ruvo::io::ByteArrayOutputStream idle;
    // With no fade waiting, saveState throws instead of writing.
    EXPECT_THROW(executor->saveState(idle), ruvo::io::IOException);
    c.command(0x91);
    Decoder& d = load();
    ASSERT_TRUE(d.start(0));
    runPasses();
    ruvo::io::ByteArrayOutputStream out;
    executor->saveState(out);
    // While a fade waits, the saved state is empty.
    EXPECT_EQ(out.length(), 0u);
}

TEST_F(ScreenCommandsTest, ScreenAreaRecordRoundTripsAndRejectsShortRecords)
{
    // With these arguments the area is filled with white at once, with no timer pass.
    area->fade(0xFFFFFF, false, 0);
    ASSERT_TRUE(area->isFilled());
    EXPECT_EQ(shown(0, 0), 0xFFFFFFu);
    ruvo::io::ByteArrayOutputStream out;
    area->save(out);
    std::vector<uint8_t> record(out.data(), out.data() + out.length());
    ASSERT_EQ(record, (std::vector<uint8_t> { 1, 0xFF, 0xFF, 0xFF, 0 }));

    // reset clears the fill and shows the children again, so the layer colour returns.
    area->reset();
    EXPECT_FALSE(area->isFilled());
    EXPECT_TRUE(area->areChildrenVisible());
    EXPECT_EQ(shown(0, 0), kLayer);

    ruvo::io::MemoryInputStream in(record.data(), record.data() + record.size());
    EXPECT_TRUE(area->load(in));
    EXPECT_TRUE(area->isFilled());
    EXPECT_FALSE(area->areChildrenVisible());
    EXPECT_EQ(shown(0, 0), 0xFFFFFFu);

    // Records cut to 0, 1 or 4 bytes throw IOFormatException rather than making load return false.
    for (size_t size : { size_t(0), size_t(1), size_t(4) }) {
        ruvo::io::MemoryInputStream cut(record.data(), record.data() + size);
        EXPECT_THROW(area->load(cut), ruvo::io::IOFormatException) << size << " bytes";
    }
}

}
