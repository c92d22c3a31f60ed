/*
 * Checks that the message and reading init steps, run on a container that already holds a reader,
 * natives, a layer manager with a global layer at -1, a message speed, a decoder and a user
 * command manager, fill in the message-side members and wire them together. After the chain runs,
 * the test checks which executor the decoder gives each code, which natives and user commands were
 * registered, and the order of the system and game context holders. It then checks that the
 * message window sits at layer -2 under the screen, counts as a frame, and writes its text into
 * the history.
 */
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "message/ClickCmdExecutor.h"
#include "message/MessageHistoryBuffer.h"
#include "message/MessageHistoryCmdExecutor.h"
#include "message/SelectCmdExecutor.h"
#include "message/MessageSteps.h"
#include "message/AutoClickCmdExecutor.h"
#include "message/AutoClickManager.h"
#include "message/CpmCheckList.h"
#include "message/FrameHider.h"
#include "message/FrameHiderCmdExecutor.h"
#include "message/ExecSpeedCmdExecutor.h"
#include "message/ReadingSteps.h"
#include "input/usercmd/UserCmdManager.h"
#include "message/TextAreaLayer.h"
#include "message/TextAreaLayerCmdExecutor.h"
#include "message/TextAreaLayerSelector.h"
#include "message/TextWaitMark.h"
#include "scenario/Decoder.h"
#include "scenario/ExecSpeed.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/core/FakeClock.h"
#include "ui/Component.h"
#include "ui/ComponentHandle.h"

#include <gtest/gtest.h>

using namespace tyr;

TEST(MessageSteps, HistoryAndTheGlobalMessageWindow)
{
    ruvo::test::FakeClock::install();
    InitChain chain;
    contributeMessageSteps(chain);
    contributeReadingSteps(chain);
    // Contributing the two step sets is enough for the chain to report these slots as filled,
    // before anything runs.
    EXPECT_TRUE(chain.isFilled(13));
    EXPECT_TRUE(chain.isFilled(24));
    EXPECT_TRUE(chain.isFilled(47));

    auto screen = ruvo::imagecompo::makeComponent<ruvo::imagecompo::Component>();
    SystemContainer c;
    c.reader = std::make_shared<VyrReader>();
    c.natives = std::make_shared<NativeFunctionManager>();
    c.layerManager = std::make_shared<LayerManager>();
    // The message window checked below expects this screen component as its parent.
    c.layerManager->addGlobalLayer(-1, std::make_shared<ManagedGlobalLayer>(screen.get()));
    c.messageSpeedValue = std::make_shared<int32_t>(100);
    // Built from the natives and reader set just above, so those members must be filled before the
    // decoder.
    c.decoder = std::make_shared<Decoder>(nullptr, c.natives.get(), *c.reader);
    c.userCmdManager = std::make_shared<UserCmdManager>();
    // Running the chain fills every member asserted below, and the test stops here if any step
    // fails.
    ASSERT_TRUE(chain.run(c));

    // The read marks and the fast-forward state with its executor, native and user commands.
    ASSERT_TRUE(c.cpmCheckList);
    // The equality also fixes the count: the read marks list is the only system holder.
    EXPECT_EQ(c.systemHolders(), (std::vector<ContextHolder*> { c.cpmCheckList.get() }));
    ASSERT_TRUE(c.execSpeed);
    ASSERT_TRUE(c.execSpeedCmdExecutor);
    // Both codes go to the same fast-forward executor.
    EXPECT_EQ(c.decoder->executorFor(0x38), c.execSpeedCmdExecutor.get());
    EXPECT_EQ(c.decoder->executorFor(0x3B), c.execSpeedCmdExecutor.get());
    EXPECT_TRUE(c.natives->isRegistered(NativeFunctionId::fromParts(0xB25A1C84, 0x8602, 0x4244,
        { 0xB8, 0x84, 0x79, 0x61, 0x12, 0x6A, 0x32, 0xA5 })));
    std::vector<std::u16string> names;
    for (const UserCmdPtr& command : c.userCmdManager->commands())
        names.push_back(command->getName());
    // The names are compared as an ordered list, so the fast-forward commands must be registered
    // before the frame hiding and auto-click ones.
    EXPECT_EQ(names, (std::vector<std::u16string> { u"FastForwardOn", u"FastForwardOnForced", u"FastForwardOnFastest",
                         u"FastForwardOff", u"FastForwardOffExclusive", u"FastForwardToggle", u"HideFrames", u"AutoClickOn",
                         u"AutoClickOff", u"AutoClickOffExclusive", u"AutoClickToggle" }));

    ASSERT_TRUE(c.messageHistory);
    EXPECT_EQ(c.messageHistory->capacity(), 32768u);
    ASSERT_TRUE(c.messageHistoryCmdExecutor);
    EXPECT_TRUE(c.natives->isRegistered(NativeFunctionId::fromParts(0x075B14BA, 0x5D68, 0x4205,
        { 0x85, 0x60, 0x16, 0xB6, 0xC4, 0x12, 0x50, 0xF2 })));

    ASSERT_TRUE(c.messageWindowLayer);
    // The window is registered under -2, beside the global layer at -1 that the test added.
    EXPECT_EQ(c.layerManager->findLayer(-2), c.messageWindowLayer);
    EXPECT_EQ(c.messageWindowLayer->getParent(), screen.get());
    EXPECT_EQ(c.messageWindowLayer->getValue(LayerAttr::Z), 0.0);
    EXPECT_TRUE(c.messageWindowLayer->isVisible());
    EXPECT_EQ(c.messageWindowLayer->getValue(LayerAttr::Opacity), 1.0);
    EXPECT_EQ(c.messageWindowLayer->getValue(LayerAttr::MouseEnabled), 1.0); // choices answer the pointer
    EXPECT_EQ(c.messageWindowLayer->getValue(LayerAttr::MouseTransparent), 0.0);
    // Once the steps have run, the manager can create a text area layer by its kind name.
    EXPECT_TRUE(c.layerManager->createLayer("TextAreaLayer"));
    ASSERT_TRUE(c.textAreaLayerSelector);
    // The selector starts on the global message window.
    EXPECT_EQ(c.textAreaLayerSelector->getCurrent(), c.messageWindowLayer);
    ASSERT_TRUE(c.textAreaLayerCmdExecutor);
    // Code -1 and 0x21A both go to the text area executor, while 0x1F2 has no executor at all.
    EXPECT_EQ(c.decoder->executorFor(-1), c.textAreaLayerCmdExecutor.get());
    EXPECT_EQ(c.decoder->executorFor(0x21A), c.textAreaLayerCmdExecutor.get());
    EXPECT_EQ(c.decoder->executorFor(0x1F2), nullptr);
    ASSERT_TRUE(c.textWaitMarkManager);
    ASSERT_TRUE(c.clickCmdExecutor);
    ASSERT_TRUE(c.selectCmdExecutor);
    EXPECT_EQ(c.decoder->executorFor(0x71), c.selectCmdExecutor.get());
    EXPECT_EQ(c.decoder->executorFor(0x60), c.clickCmdExecutor.get());
    EXPECT_TRUE(c.natives->isRegistered(NativeFunctionId::fromParts(0x99B8F473, 0x1955, 0x49B8,
        { 0x94, 0xA6, 0x56, 0x6C, 0xB9, 0x2E, 0xAC, 0xC6 })));
    // The holders are compared in order, so a step that registers its holder earlier or later
    // breaks this check.
    EXPECT_EQ(c.gameHolders(), (std::vector<ContextHolder*> { c.messageHistory.get(), c.execSpeed.get(),
                                   c.frameHiderCmdExecutor.get(), c.messageWindowLayer.get(), c.textAreaLayerSelector.get(),
                                   c.selectCmdExecutor.get(), c.clickCmdExecutor.get(), c.autoClickManager.get() }));
    // The message window is a frame; the frame hider's executor and auto mode take their commands.
    ASSERT_TRUE(c.frameHider);
    // The message window is the frame hider's only frame.
    EXPECT_EQ(c.frameHider->frames(), (std::vector<ruvo::imagecompo::Component*> { c.messageWindowLayer.get() }));
    EXPECT_EQ(c.decoder->executorFor(0x52), c.frameHiderCmdExecutor.get());
    EXPECT_EQ(c.decoder->executorFor(0x6A), c.autoClickCmdExecutor.get());

    // The window writes what it shows into the history.
    c.messageWindowLayer->addText(u"abc");
    // The history's head entry holds the text that the window just added.
    EXPECT_EQ(c.messageHistory->readText(c.messageHistory->head()), u"abc");
    c.tearDown();
}
