/*
 * Runs the whole application start-up over a built scenario that declares an album and opens it.
 * The test then closes the album by key and checks that the slide time chosen in the window
 * reaches the stored settings after exit. settle drives the global timer tasks and message pump
 * until the decoder has nothing scheduled.
 */
#include "album/AlbumWindow.h"
#include "album/AlbumWindowCmdExecutor.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MessagePump.h"
#include "app/settings/AppSettings.h"
#include "scenario/Decoder.h"
#include "scenario/VyrReader.h"
#include "tests/support/album/AlbumInterface.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "ui/ScreenInputComponent.h"

#include <gtest/gtest.h>

using namespace tyr;
using tyr::test::CommandAssembler;
using tyr::test::OptionNode;

namespace {

// Up to 1000 rounds of timers, then messages, stopping once the decoder is no longer scheduled.
// The final pump delivers messages posted during the last round.
void settle(SystemContainer& c)
{
    for (int n = 0; n < 1000; ++n) {
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
        ruvo::core::MessagePump::getInstance().process();
        if (!c.decoder->isScheduled())
            break;
    }
    ruvo::core::MessagePump::getInstance().process();
}

}

// The whole init chain over a scenario that declares an album and opens it; the interface file
// lies beside the scenario.
TEST(AlbumEngine, TheScenarioOpensTheAlbumAndItsSettingsAreWrittenAtExit)
{
    // The fake clock is installed before anything reads the time. The sandbox directory holds both
    // the scenario file and the album interface written beside it.
    ruvo::test::FakeClock::install();
    tyr::test::XdgSandbox sandbox;
    tyr::test::ScenarioBuilder builder;
    uint32_t game = builder.type("Game", tyr::test::TypeNode::record({ { "a", tyr::test::TypeNode::primitive(2) } }));
    uint32_t system = builder.type("System", tyr::test::TypeNode::record({ { "s", tyr::test::TypeNode::primitive(2) } }));
    uint32_t stringType = builder.type("int8", tyr::test::TypeNode::primitive(0));
    builder.variables(int32_t(game), int32_t(system));
    builder.option("CODE_CMD_SYSTEM_NAME", OptionNode::string(u"tyr5+album"));
    builder.option("CODE_CMD_COMPATIBLE_VER", OptionNode::integer(20));
    builder.option("CODE_CMD_EXTENSION_VER", OptionNode::integer(3));
    // These maker and title strings are the same ones AppSettings opens at the end to read the
    // stored value.
    builder.option("Registry", tyr::test::registryOption(u"Maker", u"Album"));
    // Each text argument is an expression that pushes an 8-bit string of the "int8" type under the
    // given tag.
    auto text = [stringType](uint8_t tag, const std::string& value) {
        return CommandAssembler::expression(tag,
            [stringType, value](tyr::test::ExpressionAssembler& e) { e.pushString8(stringType, value); });
    };
    CommandAssembler c(builder.code());
    // Directory /d with pictures /d/a and /d/b, then two further album commands; after them the
    // album is expected open with /d's two entries.
    c.command(0x300, { text(0, "/d"), text(1, "Pictures") });
    c.command(0x301, { text(0, "/d/a"), text(1, "A") });
    c.command(0x301, { text(0, "/d/b"), text(1, "B") });
    c.command(0x311, { CommandAssembler::intValue(1, 1) });
    c.command(0x310, { text(0, "/d") });
    c.end();
    std::vector<uint8_t> bytes = builder.bytes();
    std::string path = sandbox.dir().file("album.vyr5");
    testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
    tyr5album::test::writeAlbumInterface(sandbox.dir().path());

    InitChain chain;
    contributeAllSteps(chain);
    SystemContainer s;
    s.reader = std::make_shared<VyrReader>();
    ASSERT_TRUE(s.reader->readFile(std::u16string(path.begin(), path.end())));
    ASSERT_TRUE(s.initSystem(chain));
    ASSERT_TRUE(s.decoder->start(0));
    settle(s);

    tyr5album::AlbumWindowCmdExecutor& album = *s.albumWindowCmdExecutor;
    ASSERT_TRUE(album.isAlbumOpen());
    // The decoder stays Executing while the album is open.
    EXPECT_EQ(s.decoder->state(), Decoder::Executing);
    tyr5album::AlbumWindow* window = album.window();
    EXPECT_EQ(window->getParent(), s.screenInput.get());
    ASSERT_EQ(window->entries().size(), 2u);
    EXPECT_TRUE(window->entries()[1].seen);
    EXPECT_EQ(window->entries()[1].title, u"B");

    window->setSlideTime(3000);
    bool handled = false;
    // Key code 27 is pressed, after which the album is closed and the decoder Stopped.
    s.screenInput->key(handled, 27, true, false);
    settle(s);
    EXPECT_FALSE(album.isAlbumOpen());
    EXPECT_EQ(s.decoder->state(), Decoder::Stopped);
    EXPECT_EQ(album.settings().slideTime, 3000);

    // The settings are written only through this hook. Exit and tear-down happen before the
    // read-back, so the value comes from storage, not from the live executor.
    ASSERT_TRUE(s.hooks.saveAlbumSettings);
    s.hooks.saveAlbumSettings();
    s.runExitProcedure();
    s.tearDown();
    ruvo::util::AppSettings raw(u"Maker", u"Album");
    ASSERT_TRUE(raw.open({}, false));
    EXPECT_EQ(raw.readInt("AlbumAutoSlideTime", 0), 3000);
}
