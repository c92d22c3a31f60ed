/*
 * Tests hiding of the message frames: TyrFrameHider keeps the frames and a hide count,
 * FrameHiderCmdExecutor changes them from script commands and natives, and UserCmdHideFrames hides
 * them until the player clicks. The FrameHiding fixture puts a full-screen picture under a
 * ScreenInputComponent root so mouse and key input reach it, registers the global message window
 * as a frame, and makes the probe record that window's visibility. The user command pauses the
 * game through PauseState and shows a ClickWaitWindow with a fading hint; the tests drive the fake
 * clock, input and save records through these.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "core/MessageCatalog.h"
#include "image/TextRasterizer.h"
#include "input/usercmd/UserCmdManager.h"
#include "layers/LayerManager.h"
#include "message/FrameHider.h"
#include "message/FrameHiderCmdExecutor.h"
#include "message/UserCmdHideFrames.h"
#include "scenario/ExecutionContext.h"
#include "scenario/PauseState.h"
#include "scenario/VMException.h"
#include "tests/message/TextAreaCommandFixture.h"
#include "tests/support/image/PngWriter.h"
#include "tests/support/ui/ScreenFakes.h"
#include "ui/ScreenInputComponent.h"

#include <cstring>
#include <string>
#include <vector>

using namespace tyr;
using namespace tyr::test;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::ScreenInputComponent;

namespace {

// The message window -2 is a frame; "HideFrames" catches clicks over the screen's input root.
class FrameHiding : public TextAreaCommandFixture {
protected:
    FrameHiding()
    {
        // The root must be visible, focusable and sized to the 800 by 600 screen to receive the
        // mouse and key events the tests send.
        root->setVisible(true);
        root->setFocusable(true);
        root->setRect({ 0, 0, 800, 600 });
        // A picture over the whole screen that takes the pointer, as the graph area does.
        picture->setRect({ 0, 0, 800, 600 });
        picture->setVisible(true);
        // Added first with z order -1000; the click-wait window must end up after it in the root's
        // child list.
        picture->setZOrder(-1000);
        root->addChild(picture.get());
        // The global message window is the first frame; the layer tests count frames from it.
        hider.add(global.get());
        // Each probe appends whether that frame is visible at that moment.
        probe.probe = [this] { shown.push_back(global->isVisible()); };
    }
    ~FrameHiding() override
    {
        // The command's window may not exist yet or may already be detached after a click, so it
        // is removed only when present and attached.
        if (hideFrames->window() && hideFrames->window()->getParent())
            root->removeChild(hideFrames->window());
    }

    void clickAt(int x = 10, int y = 10)
    {
        // A press and a release at the same point, then settle before the test checks.
        root->leftDown(x, y, 1, false);
        root->leftUp(x, y, 0);
        settle();
    }
    void key(int vk, bool pressed)
    {
        bool handled = false;
        // handled is an out value the tests do not look at.
        root->key(handled, vk, pressed, false);
        settle();
    }
    std::shared_ptr<UserCmdHideFrames> makeCommand(bool hint)
    {
        // hint decides whether the click-wait window gets a ClickWaitMessage; with false its
        // hint() is null.
        return std::make_shared<UserCmdHideFrames>(hider, root.get(), &pause, hint);
    }

    std::shared_ptr<ruvo::test::FakeScreen2D> screen2d = std::make_shared<ruvo::test::FakeScreen2D>(800, 600);
    ComponentPtr<ScreenInputComponent> root = makeComponent<ScreenInputComponent>(screen2d);
    ComponentPtr<ruvo::test::ColorComponent> picture = makeComponent<ruvo::test::ColorComponent>("picture", 0xFF000000);
    TyrFrameHider hider;
    PauseState pause;
    std::shared_ptr<UserCmdHideFrames> hideFrames = makeCommand(true);
    std::shared_ptr<FrameHiderCmdExecutor> executor
        = std::make_shared<FrameHiderCmdExecutor>(hider, hideFrames, &execSpeed, layers);
    std::vector<bool> shown;
};

}

TEST_F(FrameHiding, TheScriptsFlagDecides)
{
    // Each command ends in a probe, so shown gets one visibility per command; the run ends visible
    // with a hide count of 0, so every hide here was undone.
    c.command(0x52).command(ProbeCmdExecutor::Code);
    c.command(0x52).command(ProbeCmdExecutor::Code);
    c.command(0x51).command(ProbeCmdExecutor::Code);
    c.command(0x50, { boolean(0, false), boolean(1, false) }).command(ProbeCmdExecutor::Code);
    c.command(0x50, { boolean(0, false) }).command(ProbeCmdExecutor::Code);
    c.command(0x50, { boolean(0, true), boolean(1, true) }).command(ProbeCmdExecutor::Code);
    load({ executor.get() });
    ASSERT_TRUE(decoder->start(0));
    settle();
    EXPECT_TRUE(stopped());
    EXPECT_EQ(shown, (std::vector<bool> { false, false, true, false, false, true }));
    EXPECT_EQ(hider.hideCount(), 0);
    EXPECT_TRUE(hideFrames->isEnabled());
}

TEST_F(FrameHiding, HideFramesWaitsForAClickWithThePausedGame)
{
    // start hides the frames, pauses the game once and puts the click-wait window on the root with
    // its hint fading in.
    ASSERT_TRUE(hideFrames->start(nullptr));
    EXPECT_FALSE(global->isVisible());
    EXPECT_EQ(pause.count(), 1);
    EXPECT_TRUE(hideFrames->isRunning());
    EXPECT_EQ(hideFrames->state(), UserCmdHideFrames::Waiting);
    ClickWaitWindow* window = hideFrames->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getParent(), root.get());
    EXPECT_EQ(root->getChildren().back(), window); // in front of the picture
    EXPECT_EQ(window->getRect().width, 800);
    EXPECT_EQ(window->hint()->state(), ClickWaitMessage::FadingIn);

    key(13, false); // a release is no click
    // This key press leaves the command running; the press that follows ends it.
    key(0x41, true);
    EXPECT_TRUE(hideFrames->isRunning());
    key(13, true);
    // Ending the wait undoes all of start: the frame is shown, the pause count is back at 0, the
    // window is detached and its hint is off and unscheduled.
    EXPECT_FALSE(hideFrames->isRunning());
    EXPECT_TRUE(global->isVisible());
    EXPECT_EQ(pause.count(), 0);
    EXPECT_EQ(window->getParent(), nullptr);
    EXPECT_EQ(window->hint()->state(), ClickWaitMessage::Off);
    EXPECT_FALSE(window->hint()->isScheduled());

    // The window is reused; a right click ends the wait too.
    ASSERT_TRUE(hideFrames->start(nullptr));
    EXPECT_EQ(hideFrames->window(), window);
    EXPECT_EQ(window->hint()->state(), ClickWaitMessage::FadingIn);
    root->rightDown(10, 10, 2, false);
    root->rightUp(10, 10, 0);
    settle();
    EXPECT_FALSE(hideFrames->isRunning());
    EXPECT_TRUE(global->isVisible());
}

TEST_F(FrameHiding, HideFramesOverFramesTheScriptHid)
{
    load({ executor.get() });
    // The script's hide makes the count 1; the command's start adds its own on top, making 2.
    executor->setFramesVisible(false);
    EXPECT_EQ(hider.hideCount(), 1);
    ASSERT_TRUE(hideFrames->start(nullptr));
    EXPECT_EQ(hider.hideCount(), 2);
    EXPECT_EQ(hideFrames->state(), UserCmdHideFrames::Waiting);
    EXPECT_EQ(hideFrames->window()->hint()->state(), ClickWaitMessage::FadingIn);
    clickAt();
    // The click removes only the command's hide, so the frame stays hidden under the script's
    // hide, while the pause is released.
    EXPECT_EQ(hider.hideCount(), 1);
    EXPECT_FALSE(global->isVisible());
    EXPECT_EQ(pause.count(), 0);
    EXPECT_FALSE(hideFrames->isRunning());
    clickAt(); // disarmed: nothing
    EXPECT_EQ(hider.hideCount(), 1);

    // Without the hint the click still ends the wait.
    auto plain = makeCommand(false);
    ASSERT_TRUE(plain->start(nullptr));
    EXPECT_EQ(plain->window()->hint(), nullptr);
    // This key press ends the wait of the hintless command.
    key(32, true);
    EXPECT_FALSE(plain->isRunning());
}

TEST_F(FrameHiding, TheHintFadesInStaysAndFadesOut)
{
    ASSERT_TRUE(hideFrames->start(nullptr));
    ClickWaitMessage& hint = *hideFrames->window()->hint();
    std::vector<std::pair<int, int>> samples; // ms, alpha
    // Steps the fake clock one millisecond at a time and runs pass after each step, so the alpha
    // can be sampled at exact times over 3.3 seconds.
    for (int ms = 1; ms <= 3300; ++ms) {
        ruvo::test::FakeClock::advanceMs(1);
        pass();
        // At 230 ms the hint has just reached full alpha; the picture is checked at that moment.
        if (ms == 230) {
            // Fully faded in: the text is drawn inside its rectangle and nowhere else.
            std::shared_ptr<ruvo::image::Image> picture = solidImage(800, 600, 0xFF203040);
            hint.paint(picture.get());
            ruvo::imagecompo::Rect text = hint.textRect();
            int inside = 0;
            int outside = 0;
            for (int32_t y = 0; y < 600; ++y) {
                for (int32_t x = 0; x < 800; ++x) {
                    // A pixel counts as changed when its four bytes differ from pixel (0, 0),
                    // which the hint leaves at the fill colour.
                    bool changed = std::memcmp(picture->pixelAddress(x, y), picture->pixelAddress(0, 0), 4) != 0;
                    // Half-open bounds: x runs from text.x up to but not including text.x plus
                    // text.width, y likewise.
                    bool in = x >= text.x && x < text.x + text.width && y >= text.y && y < text.y + text.height;
                    (in ? inside : outside) += changed ? 1 : 0;
                }
            }
            EXPECT_GT(inside, 100);
            EXPECT_EQ(outside, 0);
            // The letters are sharp and have no shadow: the same text drawn plainly, white at alpha
            // 150 without blur, gives the same picture, strokes at the body colour and open counters.
            ruvo::image::TextRasterizer plain;
            ASSERT_TRUE(plain.setFontParams(u"sans-serif", 20, 0, 400, false, false, false));
            plain.setBodyColor(0x96FFFFFF);
            // The measured box gives the ink's offset from the drawing origin, so drawing at
            // text.x minus box.x puts the plain text where the hint put it.
            ruvo::imagecompo::Rect box = plain.measureTextForPaint(hint.text().c_str(), 0, 0);
            std::shared_ptr<ruvo::image::Image> expected = solidImage(800, 600, 0xFF203040);
            plain.drawText(expected.get(), text.x - box.x, text.y - box.y, hint.text().c_str(), 0, 0);
            int differing = 0;
            for (int32_t y = 0; y < 600; ++y)
                for (int32_t x = 0; x < 800; ++x)
                    differing += std::memcmp(picture->pixelAddress(x, y), expected->pixelAddress(x, y), 4) != 0;
            EXPECT_EQ(differing, 0);
            ruvo::test::savePictureIfAsked(*picture, "hide-frames-hint");
        }
        if (ms == 19 || ms == 20 || ms == 30 || ms == 229 || ms == 230 || ms == 1729 || ms == 1730 || ms == 3220 || ms == 3230)
            samples.emplace_back(ms, hint.alpha());
    }
    // Alpha is 0 until 20 ms, rises about 7 per 10 ms to 150 at 230 ms, holds 150 until 1729 ms,
    // and falls from 149 at 1730 ms to 0 by 3220 ms.
    EXPECT_EQ(samples, (std::vector<std::pair<int, int>> { { 19, 0 }, { 20, 7 }, { 30, 14 }, { 229, 147 }, { 230, 150 },
                           { 1729, 150 }, { 1730, 149 }, { 3220, 0 }, { 3230, 0 } }));
    EXPECT_EQ(hint.state(), ClickWaitMessage::Done);
    EXPECT_TRUE(hint.isScheduled()); // runs on until the click
    // The text ends 8 pixels from the window's right and bottom edges.
    ruvo::imagecompo::Rect text = hint.textRect();
    EXPECT_GT(text.width, 0);
    EXPECT_EQ(text.x + text.width, 800 - 8);
    EXPECT_EQ(text.y + text.height, 600 - 8);
    clickAt();
    // The click that ends the wait also unschedules the hint.
    EXPECT_FALSE(hint.isScheduled());
}

TEST_F(FrameHiding, LayersJoinAndLeaveTheFrames)
{
    auto other = layers.createLayer("TextAreaLayer");
    ASSERT_TRUE(other);
    // Layer 7 exists so the script can make it a frame; 99 does not.
    ASSERT_TRUE(layers.addLayer(7, other));
    c.command(0x50, { integer(2, 7), integer(2, 7), integer(2, 99), integer(0, false) });
    c.command(0x50, { integer(3, 7), integer(2, 7), integer(1, false) });
    load({ executor.get() });
    ASSERT_TRUE(decoder->start(0));
    settle();
    // Layer 7 given twice and the missing layer 99 leave the single id 7; after both commands
    // layer 7 is hidden and the user command is disabled.
    EXPECT_EQ(executor->layerIds(), (std::vector<int32_t> { 7 }));
    EXPECT_FALSE(other->getComponent()->isVisible());
    EXPECT_FALSE(hideFrames->isEnabled());

    // The record, then a fresh executor over the same layers.
    ruvo::io::ByteArrayOutputStream out;
    executor->save(out);
    std::vector<uint8_t> bytes(out.data(), out.data() + out.length());
    EXPECT_EQ(bytes, (std::vector<uint8_t> { 0, 0, 1, 0, 0, 0, 7, 0, 0, 0 }));
    // reset shows the frames, enables the user command again and takes out the layers the executor
    // had added.
    EXPECT_TRUE(executor->reset());
    EXPECT_TRUE(global->isVisible());
    EXPECT_TRUE(hideFrames->isEnabled());
    EXPECT_EQ(hider.frames().size(), 1u); // the layers it added left the frames
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    // Loading brings back the hidden state and puts layer 7 among the frames again, hence two.
    ASSERT_TRUE(executor->load(in));
    EXPECT_FALSE(executor->isVisible());
    EXPECT_FALSE(global->isVisible());
    EXPECT_FALSE(hideFrames->isEnabled());
    EXPECT_EQ(hider.frames().size(), 2u);
    // Every strict prefix of the record must make load throw IOFormatException.
    for (size_t n = 0; n < bytes.size(); ++n) {
        ruvo::io::MemoryInputStream part(bytes.data(), bytes.data() + n);
        EXPECT_THROW(executor->load(part), ruvo::io::IOFormatException);
    }

    // A deleted layer leaves the frames.
    layers.eraseLayer(7);
    EXPECT_TRUE(executor->layerIds().empty());
    EXPECT_EQ(hider.frames().size(), 1u);
}

TEST_F(FrameHiding, Natives)
{
    NativeFunctionManager own;
    initFrameHiderFunctions(own, executor);
    // Pushes each cell as a double or an int32 by its tag, and returns the VM exception text, or
    // an empty string when the native returned normally.
    auto call = [&](uint64_t native, std::vector<ketvm::Value> cells) {
        ketvm::ExecutionContext context(nullptr, nullptr);
        for (const ketvm::Value& cell : cells) {
            if (cell.tag == ketvm::ValueTag::Double)
                context.pushDouble(cell.f64);
            else
                context.pushInt32(cell.i32);
        }
        try {
            own.callNative(context, NativeFunctionManager::kCallEntry, native);
        } catch (const ketvm::VMException& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    auto integerCell = [](int32_t v) {
        ketvm::Value value;
        value.setInt32(v);
        return value;
    };
    // A double where the native expects an integer, to hit the type check.
    ketvm::Value real;
    real.setDouble(1.0);
    auto other = layers.createLayer("TextAreaLayer");
    ASSERT_TRUE(layers.addLayer(8, other));
    // Native 1 adds layer 8 as a frame, native 2 removes it, and native 3 hides the frames when
    // its first cell is 0 and shows them when it is 1.
    EXPECT_EQ(call(1, { integerCell(8), integerCell(0) }), "");
    EXPECT_EQ(executor->layerIds(), (std::vector<int32_t> { 8 }));
    EXPECT_EQ(call(3, { integerCell(0), integerCell(0) }), "");
    EXPECT_FALSE(other->getComponent()->isVisible());
    EXPECT_FALSE(global->isVisible());
    EXPECT_EQ(call(2, { integerCell(8), integerCell(0) }), "");
    EXPECT_TRUE(executor->layerIds().empty());
    EXPECT_EQ(call(3, { integerCell(1), integerCell(0) }), "");
    EXPECT_TRUE(global->isVisible());
    // Layer 8 left the frames while they were hidden, so showing them leaves it hidden.
    EXPECT_FALSE(other->getComponent()->isVisible()); // no longer a frame
    // One cell where native 1 needs two gives the stack error; a double first cell for native 3
    // gives the type error.
    EXPECT_EQ(call(1, { integerCell(0) }), "Short stack size.");
    EXPECT_EQ(call(3, { real, integerCell(0) }), "Type mismatch.");
}

TEST_F(FrameHiding, TheHintComesFromTheMessageCatalog)
{
    // The catalog is loaded and selected before start, so the hint shows the catalog's text.
    ASSERT_TRUE(ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"));
    ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
    ASSERT_TRUE(hideFrames->start(nullptr));
    ClickWaitMessage& hint = *hideFrames->window()->hint();
    EXPECT_EQ(hint.text(), u"クリックすると元に戻ります...");
    // Measured and placed as the translated text.
    ruvo::imagecompo::Rect text = hint.textRect();
    EXPECT_GT(text.width, 0);
    EXPECT_EQ(text.x + text.width, 800 - 8);
    clickAt();
}
