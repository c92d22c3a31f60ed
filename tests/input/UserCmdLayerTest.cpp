/*
 * Tests the button layer kind UserCmdLayer, which runs named user commands when it is pressed or
 * released. The fixture assembles scenario code that creates buttons with command 0x140 and
 * removes layers with 0x141, writes it to a temporary folder with six pictures stored in one IAR
 * archive, and runs it through a decoder whose executor works on the layer world. Tests then feed
 * raw pointer input to the root component and pump messages and timer tasks, so hover, press,
 * tooltip delay and command state show up in the button's source image. Later tests save buttons
 * to records and load them back, both intact and damaged.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "core/MessagePump.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageBARGB.h"
#include "image/ImageFactories.h"
#include "input/ToolTip.h"
#include "input/UserCmdLayer.h"
#include "input/UserCmdLayerCmdExecutor.h"
#include "input/usercmd/UserCmdManager.h"
#include "layers/LayerManager.h"
#include "raster3d/Canvas.h"
#include "scenario/Decoder.h"
#include "scenario/DecoderListener.h"
#include "scenario/ImageResource.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/image/PngWriter.h"
#include "tests/support/input/LayerWorld.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;
using State = UserCmdLayer::State;

namespace {

// Resource ids of the scenario's images: five state images and a tooltip image.
enum Picture : int32_t { Normal, Pressed, Rollover, PresRoll, Disabled, Tip, PictureCount };
// Both tables are indexed by Picture, so resource id p has the name PictureNames[p] and is filled
// with PictureColors[p].
constexpr const char* PictureNames[PictureCount] = { "normal", "pressed", "rollover", "presroll", "disabled", "tip" };
constexpr uint32_t PictureColors[PictureCount] = { 0xFF808080u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u,
    0xFFFFFF00u };
// The tooltip image is 20 x 10 with its origin at (5, 10): its bottom edge sits on the tip's position.
constexpr int32_t TipOriginX = 5;
constexpr int32_t TipOriginY = 10;

// Attribute operands carry the attribute id plus 16, so Attr(1) is tag 17 and Attr(72) is tag 88.
constexpr uint8_t Attr(int id)
{
    return static_cast<uint8_t>(16 + id);
}

// A command that records its runs; with finishAtOnce false it stays running until finish.
class SpyCmd final : public UserCmd {
public:
    explicit SpyCmd(std::u16string name, bool finishAtOnce = true)
        : UserCmd(std::move(name))
        , m_finishAtOnce(finishAtOnce)
    {
    }
    void execute() override
    {
        ++runs;
        if (m_finishAtOnce)
            finish(true);
    }
    int runs { 0 };

private:
    bool m_finishAtOnce;
};

// Counts the left presses that reach the root; a count of 0 after a click means the button
// consumed the press.
struct RootPresses final : ruvo::imagecompo::RoutedMouseEventListener {
    void leftPressed(ruvo::imagecompo::RoutedEventArgs&) override { ++count; }
    int count { 0 };
};

struct StopRecorder final : DecoderListener {
    void stopped(Decoder&, int32_t reason) override { reasons.push_back(reason); }
    std::vector<int32_t> reasons;
};

// A 200 x 150 screen whose root is layer -3, with a message-window stand-in -2 covering it; a
// scenario holding the six pictures; the button layer kind and its commands on a decoder. Tests
// assemble commands into c and call run().
class UserCmdLayerTest : public ::testing::Test {
protected:
    // The image resource cache is cleared so that images are loaded from this test's reader. The
    // int8 type carries string operands, and the Game and System records give the variable manager
    // its two variables.
    UserCmdLayerTest()
        : c(builder.code())
    {
        ruvo::test::FakeClock::install();
        clearImageResourceCache();
        int8Type = builder.type("int8", TypeNode::primitive(0));
        uint32_t game = builder.type("Game", TypeNode::record({ { "i", TypeNode::primitive(2) } }));
        uint32_t system = builder.type("System", TypeNode::record({ { "s", TypeNode::primitive(2) } }));
        builder.variables(int32_t(game), int32_t(system));
        world.addBox(-2, 0, 0, 200, 150);
        // The spies are fixture members, so the manager gets pointers with a no-op deleter and
        // never frees them.
        world.root->insertRoutedListenerFirst(ruvo::imagecompo::InputableComponent::LeftPressList, &rootPresses);
        for (SpyCmd* spy : { &config, &on, &off, &push })
            commands.add(UserCmdPtr(spy, [](UserCmd*) {}));
    }
    // rootPresses is declared after world and is destroyed first, so the listener has to be
    // removed here, while both are still alive.
    ~UserCmdLayerTest() override
    {
        world.root->removeRoutedListener(ruvo::imagecompo::InputableComponent::LeftPressList, &rootPresses);
        world.layers->reset();
    }

    // The order matters: the code must end before the scenario is written and read, and the
    // variable manager must exist before the decoder that uses it. withType false leaves the layer
    // kind out for the test that needs it missing.
    void run()
    {
        c.end();
        writeScenario();
        variables = std::make_unique<VariableManager>(reader);
        decoder = std::make_unique<Decoder>(variables.get(), &natives, reader);
        decoder->addListener(&stops);
        type = std::make_shared<UserCmdLayerType>(&reader, nullptr, commands);
        if (withType)
            world.layers->addLayerType(type);
        executor = std::make_unique<UserCmdLayerCmdExecutor>(*world.layers);
        decoder->registerExecutor(executor.get());
        ASSERT_TRUE(decoder->start(0));
        // Timer passes are capped at 10000, so a decoder that never stops cannot hang the test.
        for (int n = 0; n < 10000 && decoder->isScheduled(); ++n)
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
    }

    Op::Operand name(uint8_t tag, const std::string& text) const
    {
        uint32_t t = int8Type;
        // The command name is pushed as an int8 string expression under the given operand tag.
        return Op::expression(tag, [t, text](ExpressionAssembler& e) { e.pushString8(t, text); });
    }
    // 0x140 for a 40 x 30 button at (50, 40) with every state image and the tooltip.
    void createButton(int32_t id, std::vector<Op::Operand> more)
    {
        // Tag 0 is the id, x and y are 50 and 40, tag 5 names Tip as the tooltip image, and tags 6
        // and 7 are the tooltip offsets 3 and -2. Attrs 72 to 76 give the five state images their
        // Picture ids 0 to 4, so the button covers x 50 to 89 and y 40 to 69.
        std::vector<Op::Operand> operands { Op::intValue(0, id), Op::doubleValue(Attr(1), 50),
            Op::doubleValue(Attr(2), 40), Op::intValue(5, Tip), Op::intValue(6, 3), Op::intValue(7, -2) };
        for (int s = 0; s < 5; ++s)
            operands.push_back(Op::doubleValue(Attr(72 + s), s));
        operands.insert(operands.end(), more.begin(), more.end());
        c.command(0x140, operands);
    }
    // Null when no layer has the id or when that layer is of another kind.
    UserCmdLayer* button(int32_t id) { return dynamic_cast<UserCmdLayer*>(world.layers->findLayer(id).get()); }
    std::shared_ptr<ruvo::image::Image> picture(Picture p) { return getImageResource(&reader, p); }

    // Raw pointer input as the window delivers it, then the posted events.
    void move(int32_t x, int32_t y, int buttons = 0)
    {
        world.root->mouseMove(x, y, buttons);
        pump();
    }
    void down(int32_t x, int32_t y)
    {
        world.root->leftDown(x, y, 1, false);
        pump();
    }
    void up(int32_t x, int32_t y)
    {
        world.root->leftUp(x, y, 0);
        pump();
    }
    void click(int32_t x, int32_t y)
    {
        down(x, y);
        up(x, y);
    }
    static void pump()
    {
        // Messages are processed before timer tasks, so events posted by the input are handled
        // before any timer they start.
        ruvo::core::MessagePump::getInstance().process();
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
    }
    static void advance(uint32_t ms)
    {
        ruvo::test::FakeClock::advanceMs(ms);
        pump();
    }

    ScenarioBuilder builder;
    CommandAssembler c;
    uint32_t int8Type { 0 };
    tyr::testsupport::TempDir dir;
    VyrReader reader;
    NativeFunctionManager natives;
    std::unique_ptr<VariableManager> variables;
    std::unique_ptr<Decoder> decoder;
    StopRecorder stops;
    LayerWorld world;
    RootPresses rootPresses;
    UserCmdManager commands;
    SpyCmd config { u"Config", false };
    SpyCmd on { u"FastForwardOn" };
    SpyCmd off { u"FastForwardOff" };
    SpyCmd push { u"Push" };
    bool withType { true };
    std::shared_ptr<UserCmdLayerType> type;
    std::unique_ptr<UserCmdLayerCmdExecutor> executor;

private:
    void writeScenario()
    {
        // All six resources point at the same archive and differ only in arc-index, which equals
        // their Picture id.
        for (int p = 0; p < PictureCount; ++p)
            builder.resources().add(PictureNames[p], "image", "file-iar",
                { { "path", std::string("img\\buttons.iar") }, { "arc-index", p } });
        std::vector<uint8_t> bytes = builder.bytes();
        tyr::testsupport::writeWholeFile(dir.file("game.vyr5"), std::string(bytes.begin(), bytes.end()));
        ruvo::test::IarArchive archive;
        for (int p = 0; p < PictureCount; ++p) {
            bool tip = p == Tip;
            // The button images are 40 x 30; only the tooltip image is 20 x 10 and gets its origin
            // set.
            auto image = ruvo::image::createImageBARGB(tip ? 20 : 40, tip ? 10 : 30, true);
            ruvo::image::setRect(image.get(), 0, 0, image->width(), image->height(), PictureColors[p]);
            if (tip)
                image->setOrigin(TipOriginX, TipOriginY);
            archive.entries.push_back(ruvo::test::makePlainEntry(*image));
        }
        std::filesystem::create_directory(dir.file("img"));
        std::vector<uint8_t> iar = ruvo::test::writeIar(archive);
        tyr::testsupport::writeWholeFile(dir.file("img/buttons.iar"), std::string(iar.begin(), iar.end()));
        ASSERT_TRUE(reader.readFile(dir.wideFile("game.vyr5")));
    }
};

}

TEST_F(UserCmdLayerTest, PushButtonRunsItsReleaseCommandOnReleaseOverIt)
{
    createButton(10, { name(2, "Push") });
    run();
    UserCmdLayer* b = button(10);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->isToggle());
    EXPECT_EQ(b->getSourceImage(), picture(Normal));

    // Hover shows Rollover, and pressing while hovered shows PresRoll; the release command runs
    // only on the release.
    move(60, 50);
    EXPECT_EQ(b->getSourceImage(), picture(Rollover));
    down(60, 50);
    EXPECT_EQ(b->getSourceImage(), picture(PresRoll));
    EXPECT_EQ(push.runs, 0);
    up(60, 50);
    EXPECT_EQ(push.runs, 1);
    EXPECT_EQ(b->getSourceImage(), picture(Rollover));
    EXPECT_EQ(rootPresses.count, 0); // the button consumed the press

    // Pressed, then the pointer leaves with the button held: cancelled.
    down(60, 50);
    move(150, 120, 1);
    EXPECT_FALSE(b->isPressed());
    EXPECT_EQ(b->getSourceImage(), picture(Normal));
    up(150, 120);
    // Returning and releasing over the button after the cancel does not run the command.
    move(60, 50);
    up(60, 50);
    EXPECT_EQ(push.runs, 1);
}

TEST_F(UserCmdLayerTest, RunningCommandDisablesTheButtonWhichStillSwallowsClicks)
{
    createButton(10, { name(2, "Config") });
    run();
    UserCmdLayer* b = button(10);
    ASSERT_NE(b, nullptr);
    move(60, 50);
    // Config stays running after its click, and a running command disables its button.
    click(60, 50);
    EXPECT_EQ(config.runs, 1);
    ASSERT_TRUE(config.isRunning());
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(b->getSourceImage(), picture(Disabled));

    // The disabled button still consumes the press, so nothing reaches the root and the command
    // does not run twice.
    click(60, 50);
    EXPECT_EQ(config.runs, 1);
    EXPECT_EQ(rootPresses.count, 0);
    EXPECT_EQ(b->getSourceImage(), picture(Disabled));

    // The pointer is still over the button, so re-enabling it shows Rollover. Disabling and
    // enabling the command changes the image at once, without any input.
    config.finish(true);
    EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(b->getSourceImage(), picture(Rollover));
    config.disable();
    EXPECT_EQ(b->getSourceImage(), picture(Disabled));
    config.enable();
    EXPECT_EQ(b->getSourceImage(), picture(Rollover));
}

TEST_F(UserCmdLayerTest, ToggleShowsPressedWhileOnlyItsReleaseCommandCanRun)
{
    off.disable();
    // Tag 3 is the press command and tag 2 the release command; having both makes the button a
    // toggle.
    createButton(10, { name(3, "FastForwardOn"), name(2, "FastForwardOff") });
    run();
    UserCmdLayer* b = button(10);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isToggle());
    EXPECT_FALSE(b->isPressed());

    move(60, 50);
    click(60, 50); // the press flips the state and runs the press command
    EXPECT_EQ(on.runs, 1);
    EXPECT_EQ(off.runs, 0);
    // Fast forward is now on: only the second command can run.
    on.disable();
    off.enable();
    EXPECT_TRUE(b->isPressed());
    EXPECT_EQ(b->getSourceImage(), picture(PresRoll));
    click(60, 50);
    EXPECT_EQ(on.runs, 1);
    EXPECT_EQ(off.runs, 1);
    on.enable();
    off.disable();
    EXPECT_FALSE(b->isPressed());
    EXPECT_EQ(b->getSourceImage(), picture(Rollover));
    // With both commands disabled, nothing can run, so the button is disabled.
    on.disable();
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(b->getSourceImage(), picture(Disabled));
}

TEST_F(UserCmdLayerTest, TooltipAppearsAfterTheDelayAndGoesOnLeaveOrClick)
{
    createButton(10, { name(2, "Push") });
    run();
    ToolTip& tip = type->getToolTip();
    move(60, 50);
    EXPECT_EQ(tip.getParent(), world.root.get());
    EXPECT_FALSE(tip.isVisible());
    // The tooltip is still hidden at DelayMs - 1 and appears exactly at DelayMs.
    advance(ToolTip::DelayMs - 1);
    EXPECT_FALSE(tip.isVisible());
    advance(1);
    ASSERT_TRUE(tip.isVisible());
    // The tooltip image's origin lies on the button's position plus the offsets (3, -2).
    EXPECT_EQ(tip.getX(), 53);
    EXPECT_EQ(tip.getY(), 38);
    EXPECT_EQ(tip.getRect(), (ruvo::imagecompo::Rect { -TipOriginX, -TipOriginY, 20, 10 }));
    EXPECT_EQ(tip.getZOrder(), -1);

    std::shared_ptr<ruvo::image::Image> frame = ruvo::image::createImageBARGB(200, 150, true);
    ruvo::screen2d::Canvas canvas(frame);
    world.root->paintTree(canvas);
    ruvo::test::savePictureIfAsked(*frame, "button_tooltip");
    auto at = [&](int32_t x, int32_t y) {
        uint32_t v;
        std::memcpy(&v, frame->pixelAddress(x, y), 4);
        return v;
    };
    // The corner (48, 28) and the point (67, 37) are painted with the tip color, (60, 45) lies on
    // the hovered button below it, and x 47 lies just left of the tooltip.
    EXPECT_EQ(at(53 - TipOriginX, 38 - TipOriginY), PictureColors[Tip]);
    EXPECT_EQ(at(53 + 14, 37), PictureColors[Tip]);
    EXPECT_EQ(at(60, 45), PictureColors[Rollover]);
    EXPECT_NE(at(53 - TipOriginX - 1, 30), PictureColors[Tip]);

    // Leaving the button hides the tooltip and drops its image.
    move(150, 120);
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(tip.getImage(), nullptr);
    move(60, 50);
    down(60, 50);
    advance(ToolTip::DelayMs);
    EXPECT_FALSE(tip.isVisible()); // the press hid it before it appeared
}

TEST_F(UserCmdLayerTest, CreateAndRemoveCommands)
{
    world.addBox(20, 0, 0, 10, 10, -3);
    // Box 20 sits under the root, layer -3, so 0x141 can remove a layer of another kind.
    createButton(10, { name(2, "Push") });                              // under -2 by default
    createButton(11, { Op::intValue(1, -3), name(4, "Missing") });     // tag 4 names the release command too
    // Button 12 sits at x 120 and has only a press command, so it is not a toggle; Attr(3) sets
    // its z order to 7.
    createButton(12, { Op::doubleValue(Attr(1), 120), Op::doubleValue(Attr(3), 7), name(3, "Push") }); // no toggle
    c.command(0x140, { Op::intValue(1, -3) });                          // no id: nothing
    c.command(0x141, { Op::intValue(0, 20) });                          // any kind of layer goes
    c.command(0x141, { Op::boolValue(1, false) });
    run();
    EXPECT_EQ(world.layers->findLayer(20), nullptr);
    ASSERT_NE(button(10), nullptr);
    ASSERT_NE(button(11), nullptr);
    ASSERT_NE(button(12), nullptr);
    EXPECT_EQ(button(10)->getParent(), world.layers->findLayerComponent(-2));
    EXPECT_EQ(button(10)->getZOrder(), -10);
    EXPECT_EQ(button(11)->getParent(), world.root.get());
    EXPECT_EQ(button(11)->getReleaseCommandName(), u"Missing"); // kept, though no such command exists
    EXPECT_TRUE(button(11)->isEnabled());
    EXPECT_FALSE(button(12)->isToggle());
    EXPECT_EQ(button(12)->getZOrder(), 7);
    EXPECT_EQ(button(12)->getTooltipX(), 3);
    EXPECT_EQ(button(12)->getTooltipY(), -2);
    EXPECT_EQ(button(12)->getTooltipZOrder(), -1);
    EXPECT_EQ(world.layers->countLocalLayers(), 4u);
    // The only stop is reason 1, at the end of the code; the 0x140 without an id creates nothing
    // and does not stop the scenario.
    EXPECT_EQ(stops.reasons, (std::vector<int32_t> { 1 })); // the end of the code

    // A push button with only a press command runs it on the press.
    move(130, 50);
    down(130, 50);
    EXPECT_EQ(push.runs, 1);
    up(130, 50);
    EXPECT_EQ(push.runs, 1);
}

TEST_F(UserCmdLayerTest, RemoveAllTakesOnlyButtonLayers)
{
    world.addBox(20, 0, 0, 10, 10, -3);
    createButton(10, {});
    createButton(11, {});
    // The true flag removes every button layer, while box 20, which is of another kind, stays.
    c.command(0x141, { Op::boolValue(1, true) });
    run();
    EXPECT_EQ(world.layers->findLayer(10), nullptr);
    EXPECT_EQ(world.layers->findLayer(11), nullptr);
    EXPECT_NE(world.layers->findLayer(20), nullptr);
}

// Without the layer kind registered, the first 0x140 stops the decoder with reason 0, so the
// second 0x140 never runs.
TEST_F(UserCmdLayerTest, CreationWithoutTheLayerKindStopsTheScenario)
{
    withType = false;
    createButton(10, {});
    c.command(0x140, { Op::intValue(0, 11) });
    run();
    EXPECT_EQ(stops.reasons, (std::vector<int32_t> { 0 }));
    EXPECT_EQ(world.layers->findLayer(10), nullptr);
}

TEST_F(UserCmdLayerTest, RecordRoundTrip)
{
    off.disable();
    // Button 10 is a toggle with tooltip z order 4 from tag 8 and a value set through Attr(10);
    // button 11 has a release command that no command carries.
    createButton(10, { name(3, "FastForwardOn"), name(2, "FastForwardOff"), Op::intValue(8, 4),
                         Op::doubleValue(Attr(10), 0.5) });
    createButton(11, { name(2, "Missing") });
    run();
    for (int32_t id : { 10, 11 }) {
        UserCmdLayer* original = button(id);
        ASSERT_NE(original, nullptr);
        // The pressed state is left out of the record, so the copy loads unpressed and shows
        // Normal. The bytes saved from the copy match the original's bytes exactly.
        original->setPressed(true); // pressed and hover are not saved
        ruvo::io::ByteArrayOutputStream out;
        original->save(out);
        std::vector<uint8_t> bytes(out.data(), out.data() + out.length());
        ASSERT_EQ(std::memcmp(bytes.data(), "UCLy", 4), 0);

        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        std::shared_ptr<ManagedLayer> loaded = type->createFromStream(in);
        auto* copy = dynamic_cast<UserCmdLayer*>(loaded.get());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->isToggle(), original->isToggle());
        EXPECT_EQ(copy->getPressCommandName(), original->getPressCommandName());
        EXPECT_EQ(copy->getReleaseCommandName(), original->getReleaseCommandName());
        EXPECT_EQ(copy->getTooltipImageId(), Tip);
        EXPECT_EQ(copy->getTooltipZOrder(), original->getTooltipZOrder());
        for (int s = 0; s < UserCmdLayer::StateCount; ++s)
            EXPECT_EQ(copy->getStateImage(State(s)), picture(Picture(s)));
        EXPECT_FALSE(copy->isPressed());
        EXPECT_EQ(copy->getSourceImage(), picture(Normal));
        EXPECT_EQ(copy->getValue(LayerAttr::Opacity), original->getValue(LayerAttr::Opacity));
        EXPECT_EQ(copy->getX(), 50);

        original->setPressed(false);
        ruvo::io::ByteArrayOutputStream again;
        copy->save(again);
        EXPECT_EQ(std::vector<uint8_t>(again.data(), again.data() + again.length()), bytes);
    }
    EXPECT_EQ(button(10)->getTooltipZOrder(), 4);
    // The one run comes from setPressed(true) on the toggle button; loading records runs no
    // command.
    EXPECT_EQ(on.runs, 1); // the test's own press of the toggle
}

TEST_F(UserCmdLayerTest, MalformedRecordsThrow)
{
    createButton(10, { name(2, "Push") });
    run();
    ruvo::io::ByteArrayOutputStream out;
    button(10)->save(out);
    const std::vector<uint8_t> good(out.data(), out.data() + out.length());
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each case damages one part of a good record: a byte of the tag, the version byte, the name
    // data, the four length bytes of the press name, or the trailing values. Each damaged record
    // must make loading throw a format exception rather than build a layer.
    const Case cases[] = {
        { "tag", [](std::vector<uint8_t>& b) { b[3] = 'Y'; } },
        { "version", [](std::vector<uint8_t>& b) { b[4] = 1; } },
        { "truncated names", [](std::vector<uint8_t>& b) { b.resize(20); } },
        // The press name's length becomes 1048577 units.
        { "over-long name", [](std::vector<uint8_t>& b) { b[12] = 0x01; b[13] = 0; b[14] = 0x10; b[15] = 0; } },
        { "truncated values", [](std::vector<uint8_t>& b) { b.resize(b.size() - 6); } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<uint8_t> bytes = good;
        k.damage(bytes);
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        EXPECT_THROW(type->createFromStream(in), ruvo::io::IOFormatException);
    }
}
