// The system windows' init-chain steps for the main menu, the history window and the voice
// replay, with their scenario options.
#include "app/AppSteps.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "core/MemoryInputStream.h"
#include "input/usercmd/UserCmdManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "windows/MainMenu.h"
#include "windows/MessageHistoryWindow.h"
#include "windows/ReplayLastVoice.h"
#include "windows/WindowSteps.h"

#include <gtest/gtest.h>

using namespace tyr;
using tyr::test::OptionNode;

namespace {

// Builds the smallest scenario used here: one record type "Game" with a single primitive field,
// its id passed twice to variables, and code that only ends. The options set by the caller ride
// along in the same bytes. Returns false when the reader rejects the bytes or the chain fails.
bool startWith(SystemContainer& c, test::ScenarioBuilder& builder)
{
    uint32_t game = builder.type("Game", test::TypeNode::record({ { "a", test::TypeNode::primitive(2) } }));
    builder.variables(int32_t(game), int32_t(game));
    builder.code().end();
    std::vector<uint8_t> bytes = builder.bytes();
    c.reader = std::make_shared<VyrReader>();
    // The stream reads straight from the local vector, which stays alive until readStream returns.
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    if (!c.reader->readStream(stream))
        return false;
    InitChain chain;
    // App steps go in before the window steps, so one run covers both.
    contributeAppSteps(chain);
    contributeWindowSteps(chain);
    return chain.run(c);
}

}

TEST(WindowSteps, MenuHistoryAndReplayCommandsTakeTheScenarioOptions)
{
    test::ScenarioBuilder builder;
    // Three ids are given, one of which names no command. The test expects only two items, with
    // MessageHistory first, so the unknown id is meant to be dropped.
    builder.option("MainMenu", OptionNode::map({ { "Items",
                                   OptionNode::tuple({ OptionNode::string(u"MessageHistory"),
                                       OptionNode::string(u"NoSuchCommand"), OptionNode::string(u"MainMenuCancel") }) } }));
    // One option section for the history window. Its three audio values are expected on the replay
    // command's voice settings as well.
    builder.option("UserCmdMsgHist", OptionNode::map({ { "CopyEnabled", OptionNode::integer(1) },
                                         { "AudioVolume", OptionNode::integer(5000) },
                                         { "AudioObjectId", OptionNode::integer(7) },
                                         { "AudioClassId", OptionNode::integer(2) } }));
    SystemContainer c;
    ASSERT_TRUE(startWith(c, builder));

    ASSERT_TRUE(c.mainMenuCmd);
    EXPECT_EQ(c.userCmdManager->find(u"MainMenu"), c.mainMenuCmd);
    ASSERT_EQ(c.mainMenuCmd->getItems().size(), 2u);
    EXPECT_EQ(c.mainMenuCmd->getItems()[0]->id, "MessageHistory");

    // dynamic_pointer_cast yields null when the command under that name has another type, so the
    // ASSERT also checks the type.
    auto history = std::dynamic_pointer_cast<UserCmdMsgHistQiv>(c.userCmdManager->find(u"MessageHistory"));
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->isCopyEnabled());
    EXPECT_EQ(history->getVoiceSettings().volume, 5000);
    EXPECT_EQ(history->getVoiceSettings().baseSoundId, 7);
    EXPECT_EQ(history->getVoiceSettings().defaultClass, 2);
    auto replay = std::dynamic_pointer_cast<UserCmdReplayLastVoice>(c.userCmdManager->find(u"ReplayLastVoice"));
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->getVoiceSettings().volume, 5000);
    EXPECT_EQ(replay->getVoiceSettings().baseSoundId, 7);
    EXPECT_EQ(replay->getVoiceSettings().defaultClass, 2);
}

// With no options the menu is empty, copying is off, and the voice settings are volume 10000, base
// sound 1 and class 0.
TEST(WindowSteps, WithoutOptionsTheDefaultsHold)
{
    test::ScenarioBuilder builder;
    SystemContainer c;
    ASSERT_TRUE(startWith(c, builder));
    ASSERT_TRUE(c.mainMenuCmd);
    EXPECT_TRUE(c.mainMenuCmd->getItems().empty());
    auto history = std::dynamic_pointer_cast<UserCmdMsgHistQiv>(c.userCmdManager->find(u"MessageHistory"));
    ASSERT_TRUE(history);
    EXPECT_FALSE(history->isCopyEnabled());
    EXPECT_EQ(history->getVoiceSettings().volume, 10000);
    EXPECT_EQ(history->getVoiceSettings().baseSoundId, 1);
    EXPECT_EQ(history->getVoiceSettings().defaultClass, 0);
    auto replay = std::dynamic_pointer_cast<UserCmdReplayLastVoice>(c.userCmdManager->find(u"ReplayLastVoice"));
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->getVoiceSettings().baseSoundId, 1);
}
