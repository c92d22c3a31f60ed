#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "input/LayerCursorManager.h"
#include "layers/LayerAttributes.h"
#include "message/ClickCmdExecutor.h"
#include "tests/demo/DemoPlayer.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/input/RecordingCursorBackend.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

using namespace tyr;
using tyr::test::CommandAssembler;
using tyr::test::DemoPlayer;
using tyr::test::OptionNode;
using Op = CommandAssembler;

namespace {

constexpr int32_t kBoxLayer = 7;
constexpr int32_t kCross = 1; // the box's cursor index
constexpr int32_t kMessageWindow = -2;
constexpr int32_t kHelp = 5; // the message window's cursor index

// An 800 x 600 game with one mouse-taking colour box, layer 7 at (450, 300), 200 x 100, whose
// cursor is the cross; then it waits for a click. The message window keeps its place, 400 x 200 at
// the top left corner, and its cursor is the help cursor.
std::string writeCursorGame(const tyr::test::XdgSandbox& folders)
{
    tyr::test::ScenarioBuilder game;
    tyr::test::beginSmallGame(game, u"CursorTest");
    CommandAssembler c(game.code());
    const uint8_t attr = 16;
    c.command(0x190, { Op::intValue(0, kBoxLayer), Op::intValue(2, 0x3060A0), Op::doubleValue(attr + LayerAttr::X, 450),
                         Op::doubleValue(attr + LayerAttr::Y, 300), Op::doubleValue(attr + 24, 200),
                         Op::doubleValue(attr + 25, 100), Op::doubleValue(attr + LayerAttr::MouseEnabled, 1),
                         Op::doubleValue(attr + LayerAttr::MouseTransparent, 0) });
    c.command(0x1a0, { Op::intValue(0, kBoxLayer), Op::intValue(4, kCross) });
    c.command(0x1a0, { Op::intValue(0, kMessageWindow), Op::intValue(4, kHelp) });
    c.command(0x60);
    c.end();
    std::vector<uint8_t> bytes = game.bytes();
    std::string path = folders.dir().file("cursors.vyr5");
    testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

}

// The cursor follows the pointer over a screen the engine built itself (screen area, graph area and
// message window are its own global layers): each row is one move, and the cursor shown right after
// it is that of the component now under the pointer. The screen and graph areas are empty screen;
// the message window is a layer like the box.
TEST(LayerCursorPlayTest, TheCursorFollowsThePointerAtOnce)
{
    tyr::test::XdgSandbox folders;
    const std::string path = writeCursorGame(folders);
    auto cursors = std::make_shared<tyr::test::RecordingCursorBackend>();
    DemoPlayer player;
    player.setUpChain = [cursors](InitChain& chain) {
        chain.add(InitChain::kFirstStep, [cursors](SystemContainer& c) {
            c.cursorBackend = cursors;
            return true;
        });
    };
    const std::string cursor0 = "system:0", cross = "system:1", iBeam = "system:3", help = "system:5",
                      byDefault = "program:ID_CURSOR_DEFAULT";
    enum class Before { Nothing, UnassignMessageWindow, ForceIBeam };
    struct Row {
        const char* what;
        Before before;
        int32_t x, y;
        std::string shown;
    };
    const Row rows[] = {
        { "over the box", Before::Nothing, 500, 350, cross },
        { "over empty background", Before::Nothing, 700, 500, byDefault },
        { "over the message window", Before::Nothing, 50, 50, help },
        { "over the message window's other corner", Before::Nothing, 390, 190, help },
        { "back over empty background", Before::Nothing, 600, 250, byDefault },
        { "over the message window once unassigned", Before::UnassignMessageWindow, 60, 60, cursor0 },
        { "forced, over the box", Before::ForceIBeam, 640, 390, iBeam },
        { "forced, over empty background", Before::ForceIBeam, 50, 550, byDefault },
        { "forced, back over the box", Before::ForceIBeam, 460, 310, iBeam },
        { "forced, over the message window", Before::ForceIBeam, 50, 50, iBeam },
        { "forced, from the message window to empty background", Before::ForceIBeam, 700, 100, byDefault },
    };
    int exitCode = player.play(path, [&](DemoPlayer& p) {
        ASSERT_TRUE(p.waitUntil("the click wait", [&p] {
            return p.system().clickCmdExecutor->state() == ClickCmdExecutor::ClickWait;
        }));
        LayerCursorManager& manager = *p.system().layerCursorManager;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            if (row.before == Before::UnassignMessageWindow)
                manager.removeLayerCursor(kMessageWindow);
            if (row.before == Before::ForceIBeam && !manager.isForced())
                manager.forceCursor(3);
            p.moveTo(row.x, row.y);
            EXPECT_EQ(cursors->last(), row.shown);
        }
    });
    EXPECT_EQ(exitCode, 0);
}
