#include "app/InitChain.h"
#include "app/StartupScreen.h"
#include "app/SystemContainer.h"
#include "core/AppSdl.h"
#include "layers/LayerAttributes.h"
#include "message/ClickCmdExecutor.h"
#include "platform/MessageBox.h"
#include "platform/WindowSdlRaw.h"
#include "scenario/CodeCmdExecutorImpl.h"
#include "tests/demo/DemoPlayer.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace tyr;
using tyr::test::CommandAssembler;
using tyr::test::DemoPlayer;
using tyr::test::OptionNode;
using Op = CommandAssembler;

namespace {

constexpr uint32_t kTitle = 0x3060A0; // the top half of the screen, once the scenario is ready
constexpr uint32_t kPart = 0xC03020; // a part of the picture the scenario draws first
constexpr int32_t kLoops = 2000;

// Command 0x7ff1: a millisecond of the game's own work (its clock moves on), so that a loop of them
// takes as long as the loop of a game that works.
class WorkExecutor final : public NoBlockCodeCmdExecutorImpl<WorkExecutor> {
public:
    static const CodeCmdTableRow<WorkExecutor>* commandTable()
    {
        static const CodeCmdTableRow<WorkExecutor> rows[] = { { 0x7ff1, 1, &WorkExecutor::work }, { 0, 0, nullptr } };
        return rows;
    }
    void work()
    {
        ruvo::test::FakeClock::advanceMs(1);
        finishCommand();
    }
};

// A colour layer at (x, y), width x height.
void colourBox(CommandAssembler& c, int32_t id, uint32_t colour, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const uint8_t attr = 16;
    c.command(0x190, { Op::intValue(0, id), Op::intValue(2, int32_t(colour)), Op::doubleValue(attr + LayerAttr::X, x),
                         Op::doubleValue(attr + LayerAttr::Y, y), Op::doubleValue(attr + 24, width),
                         Op::doubleValue(attr + 25, height) });
}

// An 800 x 600 game that works a long while before it first waits, as a game that builds its
// tables at start does: it draws a part of its picture (a red band at the bottom), writes its system
// data (which cannot be written: a box), works kLoops milliseconds without waiting, then draws
// its title (the blue top half) and waits for a click.
std::string writeLateGame(const tyr::test::XdgSandbox& folders)
{
    tyr::test::ScenarioBuilder game;
    tyr::test::beginSmallGame(game, u"LateStart");
    CommandAssembler c(game.code());
    colourBox(c, 8, kPart, 100, 400, 600, 150);
    c.command(0x45);
    auto loop = c.newLabel();
    c.bind(loop);
    c.command(0x7ff1);
    c.command(0x10, { Op::expression(1, [](tyr::test::ExpressionAssembler& e) {
        e.presetReference(0).member(0).presetReference(0).member(0).loadI32().pushInt(1).addI32().storeI32();
    }) });
    c.command(2, { Op::expression(0, [](tyr::test::ExpressionAssembler& e) {
        e.presetReference(0).member(0).loadI32().pushInt(kLoops).ltI32();
    }),
                     Op::codeAddress(1, loop) });
    colourBox(c, 7, kTitle, 0, 0, 800, 300);
    c.command(0x60);
    c.end();
    std::vector<uint8_t> bytes = game.bytes();
    std::string path = folders.dir().file("late.vyr5");
    testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

bool windowShown()
{
    ruvo::core::WindowSdlRaw* raw = ruvo::core::AppSdl::getInstance().getMainWindowHandle();
    return raw && raw->nativeWindow() && (SDL_GetWindowFlags(raw->nativeWindow()) & SDL_WINDOW_SHOWN) != 0;
}

}

// A start whose scenario works on before its first wait: the window appears after a moment with a
// drawn picture, the screen's plain background; the game's own picture comes at its first wait,
// whole, never the part drawn before it. The box of the start (the system data) comes over that
// picture. Every frame the window shows is captured.
TEST(StartPlayTest, AStartThatWaitsLateShowsThePlainBackgroundThenItsPicture)
{
    tyr::test::XdgSandbox folders;
    std::filesystem::create_directories(folders.dataHome() + "/Tyr5/LateStart/persists.cfg/kept");
    const std::string path = writeLateGame(folders);
    constexpr size_t kTop = 0, kBottom = 1;
    tyr::test::FrameRecorder recorder({ { 400, 150 }, { 400, 475 } });
    recorder.saveNext({ "late-start-first", "late-start-second" });
    struct Box {
        size_t frames;
        bool clickWait;
    };
    std::vector<Box> boxes;
    DemoPlayer player;
    WorkExecutor work;
    player.setUpChain = [&work](InitChain& chain) {
        chain.add(7, [&work](SystemContainer& c) {
            registerExecutor(c, work);
            return true;
        });
    };
    auto previous = ruvo::platform::setMessageBoxHandler([&](const std::string&, const std::string&) {
        boxes.push_back({ recorder.frames().size(), player.system().clickCmdExecutor->state() == ClickCmdExecutor::ClickWait });
    });
    uint32_t shownAt = 0;
    bool shownWithoutPicture = false;
    int exitCode = player.play(path, [&](DemoPlayer& p) {
        const uint32_t start = p.nowMs();
        ASSERT_TRUE(p.waitUntil("the click wait", [&] {
            if (windowShown()) {
                if (shownAt == 0)
                    shownAt = p.nowMs() - start;
                shownWithoutPicture = shownWithoutPicture || recorder.frames().empty();
            }
            return p.system().clickCmdExecutor->state() == ClickCmdExecutor::ClickWait;
        }));
        EXPECT_GE(p.nowMs() - start, uint32_t(kLoops)) << "the scenario worked less long than meant";
        ASSERT_TRUE(p.waitUntil("the picture", [&] { return p.pixel(400, 150) == kTitle; }, 1000));
        p.savePicture("late-start-title");
    });
    ruvo::platform::setMessageBoxHandler(previous);
    EXPECT_EQ(exitCode, 0);

    EXPECT_FALSE(shownWithoutPicture);
    EXPECT_GE(shownAt, StartupScreen::kPlainAfterMs);
    EXPECT_LT(shownAt, StartupScreen::kPlainAfterMs + 50);
    const auto& frames = recorder.frames();
    ASSERT_GE(frames.size(), 2u);
    // The first frame: the plain background, in a shown window.
    EXPECT_EQ(frames[0].colours[kTop], 0u);
    EXPECT_EQ(frames[0].colours[kBottom], 0u);
    size_t firstPicture = frames.size();
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_TRUE(frames[i].windowShown);
        const bool title = frames[i].colours[kTop] == kTitle;
        if (title && firstPicture == frames.size())
            firstPicture = i;
        // Never the part without the title: either plain black or the whole picture.
        if (!title) {
            EXPECT_EQ(frames[i].colours[kBottom], 0u) << std::hex << frames[i].colours[kBottom];
        }
    }
    ASSERT_LT(firstPicture, frames.size());
    EXPECT_EQ(frames.back().colours[kTop], kTitle);
    EXPECT_EQ(frames.back().colours[kBottom], kPart);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].clickWait);
    EXPECT_GT(boxes[0].frames, firstPicture);
}
