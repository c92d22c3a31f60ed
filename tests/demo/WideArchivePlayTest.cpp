#include "app/SystemContainer.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "layers/LayerAttributes.h"
#include "layers/motion/ImageEffector.h"
#include "message/ClickCmdExecutor.h"
#include "tests/demo/DemoPlayer.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tyr;
using tyr::test::CommandAssembler;
using tyr::test::DemoPlayer;
using tyr::test::OptionNode;
using Op = CommandAssembler;

namespace {

constexpr int32_t kWidest = 131071; // the widest entry the archive format allows
constexpr int32_t kPastHalf = 65537;
constexpr uint32_t kGreen = 0x00C000;
constexpr uint32_t kRed = 0xC00000;

// An 800 x 600 game whose pictures come from its own archive "img/wide.iar":
//   0 a 131,071 x 4 picture, green but for its last column, which is red;
//   1 a 65,537 x 8 rule picture, 0 (changes first) left of x 400, 255 from there on;
//   2 a 70,000 x 600 entry, past the format's pixel bound.
// The code keeps the empty screen, then shows picture 0 as layer 1 at the top, its last column at the
// screen's right edge, through a rule transition with rule 1; after a click, a rule transition with
// rule 2 (refused: an immediate change) and another click wait; then it ends.
std::string writeWideGame(const tyr::test::XdgSandbox& folders)
{
    tyr::test::ScenarioBuilder game;
    tyr::test::beginSmallGame(game, u"WideArchiveTest");
    for (int32_t i = 0; i < 3; ++i)
        game.resources().add("pic" + std::to_string(i), "image", "file-iar",
            { { "path", std::string("img\\wide.iar") }, { "arc-index", i } });
    CommandAssembler c(game.code());
    const uint8_t attr = 16;
    c.command(0xa2, { Op::intValue(0, -1) }); // the screen is kept until the next transition
    c.command(0x180, { Op::intValue(0, 1), Op::doubleValue(attr + LayerAttr::Image, 0),
                         Op::doubleValue(attr + LayerAttr::X, -(kWidest - 800)), Op::doubleValue(attr + LayerAttr::Y, 0) });
    c.command(0xa6, { Op::intValue(2, 1), Op::intValue(5, 400) });
    c.command(0x60); // a click wait
    c.command(0xa6, { Op::intValue(2, 2), Op::intValue(5, 400) });
    c.command(0x60);
    c.end();
    std::vector<uint8_t> bytes = game.bytes();
    const tyr::testsupport::TempDir& dir = folders.dir();
    std::string path = dir.file("wide.vyr5");
    testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));

    auto wide = ruvo::image::createImageBRGB(kWidest, 4);
    ruvo::image::setRect(wide.get(), 0, 0, kWidest, 4, 0xFF000000u | kGreen);
    ruvo::image::setRect(wide.get(), kWidest - 1, 0, 1, 4, 0xFF000000u | kRed);
    auto rule = ruvo::image::createImageBS(kPastHalf, 8);
    ruvo::image::setRect(rule.get(), 400, 0, kPastHalf - 400, 8, 0xFFFFFFFFu);
    ruvo::test::IarArchive archive;
    archive.entries = { ruvo::test::makePlainEntry(*wide, true), ruvo::test::makePlainEntry(*rule, true),
        ruvo::test::makeRunLengthEntry(false, { 0, 0, 0, 0 }, 70000, 600) };
    std::vector<uint8_t> iar = ruvo::test::writeIar(archive);
    std::filesystem::create_directory(dir.file("img"));
    testsupport::writeWholeFile(dir.file("img/wide.iar"), std::string(iar.begin(), iar.end()));
    return path;
}

bool ruleTransitionRuns(DemoPlayer& p)
{
    const ImageEffector* effector = p.system().imageEffector.get();
    return effector && effector->isRunning() && effector->getEffectId() == 300;
}

}

// Archive entries as wide as the format allows serve as a layer picture and as a rule picture: the
// layer's last column shows at the screen's edge, and the rule's dark half changes first. An entry
// past the format's bounds is refused with a warning naming the archive; the transition that wanted it
// changes at once instead of blanking the screen, and the game goes on to its end.
TEST(WideArchivePlayTest, WideEntriesServeAsLayerAndRulePictures)
{
    tyr::test::XdgSandbox folders;
    const std::string path = writeWideGame(folders);
    tyr::testsupport::LogCapture log;
    DemoPlayer player;
    int exitCode = player.play(path, [&](DemoPlayer& p) {
        ASSERT_TRUE(p.waitUntil("the first rule transition", [&p] { return ruleTransitionRuns(p); }));
        p.runFor(200);
        ASSERT_TRUE(ruleTransitionRuns(p));
        p.savePicture("wide-rule-halfway");
        EXPECT_EQ(p.pixel(100, 1), kGreen) << "the rule's dark half shows the new picture";
        EXPECT_NE(p.pixel(700, 1), kGreen) << "the rule's light half still shows the old screen";

        ASSERT_TRUE(p.waitUntil("the click wait", [&p] {
            return p.system().clickCmdExecutor->state() == ClickCmdExecutor::ClickWait;
        }));
        p.savePicture("wide-layer");
        EXPECT_EQ(p.pixel(0, 1), kGreen);
        EXPECT_EQ(p.pixel(798, 3), kGreen);
        EXPECT_EQ(p.pixel(799, 0), kRed) << "the picture's last column";
        EXPECT_EQ(p.pixel(799, 3), kRed);
        p.click();
        p.runFor(100);
        EXPECT_FALSE(ruleTransitionRuns(p)) << "a rule transition without its rule picture is an immediate change";
        ASSERT_TRUE(p.waitUntil("the last click wait", [&p] {
            return p.system().clickCmdExecutor->state() == ClickCmdExecutor::ClickWait;
        }));
        EXPECT_EQ(p.pixel(100, 1), kGreen) << "the screen stays as it was, not blank";
        p.click();
        EXPECT_TRUE(p.waitForEnd());
    });
    EXPECT_EQ(exitCode, 0);
    const std::string text = log.text();
    EXPECT_NE(text.find("wide.iar"), std::string::npos) << text;
    EXPECT_NE(text.find("70000x600"), std::string::npos) << text;
}
