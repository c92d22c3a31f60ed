/*
 * Adds numbered start-up steps that make the input-string executor, message box factory, main
 * menu, save and load windows, quick save and load, message history and voice replay commands, and
 * then read the latest slot. Each step checks the parts of the SystemContainer it needs and
 * returns true even when it skips, so a missing part only leaves its command out. The save, load
 * and quick commands take the factory made at step 70 and carry higher numbers, as do the main
 * menu items (99) after the menu (72).
 */
#include "windows/WindowSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/context/ContextCmdExecutor.h"
#include "app/context/ContextManager.h"
#include "app/context/UserSaveLoadProxy.h"
#include "input/usercmd/UserCmdManager.h"
#include "scenario/VyrOption.h"
#include "scenario/VyrReader.h"
#include "ui/ScreenInputComponent.h"
#include "windows/InputStringWindow.h"
#include "windows/MainMenu.h"
#include "windows/MessageBox.h"
#include "windows/MessageHistoryWindow.h"
#include "windows/QuickSaveLoad.h"
#include "windows/ReplayLastVoice.h"
#include "windows/SaveWindow.h"

namespace tyr {

void contributeWindowSteps(InitChain& chain)
{
    chain.add(57, [](SystemContainer& c) {
        // Without variables no executor is made, and the step still reports success.
        if (!c.variables)
            return true;
        c.inputStringCmdExecutor = std::make_shared<InputStringCmdExecutorQiv>(*c.variables, c.screenInput.get());
        registerExecutor(c, *c.inputStringCmdExecutor);
        return true;
    });

    chain.add(70, [](SystemContainer& c) {
        // Made with no precondition, so later steps get a factory pointer whenever a screen input
        // exists.
        c.messageBoxFactory = std::make_shared<MessageBoxFactoryQiv>(c.screenInput.get());
        // The script's loads tell the player when they fail, as the load window does.
        if (c.contextCmdExecutor)
            c.contextCmdExecutor->setMessageBoxFactory(c.messageBoxFactory.get());
        return true;
    });

    chain.add(72, [](SystemContainer& c) {
        if (!c.userCmdManager)
            return true;
        auto command =
            std::make_shared<UserCmdMainMenuQiv>(c.screenInput.get(), c.pauseState, c.userCmdManager.get(), c.reader.get());
        c.userCmdManager->add(command);
        c.mainMenuCmd = command;
        return true;
    });

    chain.add(79, [](SystemContainer& c) {
        if (!c.contextManager || !c.userSaveLoadProxy || !c.userCmdManager)
            return true;
        std::u16string onExit;
        // The button is offered only when SaveOnExitEnabled is non-zero; the default file name is
        // "onexit" plus the context extension, and an empty name means no save-on-exit button.
        if (c.reader && c.reader->getOptionInt("SaveOnExitEnabled", 0) != 0)
            onExit = c.reader->getOptionString("SaveOnExitFileName", u"onexit" + c.contextManager->getExtension());
        // One save and one load command with the same settings, each registered with the proxy by
        // its kind.
        for (bool save : { true, false }) {
            auto command = std::make_shared<UserCmdSaveLoadQiv>(save, c.contextManager, c.userSaveLoadProxy.get(),
                c.screenInput.get(), c.pauseState, c.messageBoxFactory.get(), onExit);
            c.userCmdManager->add(command);
            if (save)
                c.userSaveLoadProxy->addSaveCommand(command);
            else
                c.userSaveLoadProxy->addLoadCommand(command);
        }
        return true;
    });

    chain.add(80, [](SystemContainer& c) {
        if (!c.contextManager || !c.userSaveLoadProxy || !c.userCmdManager)
            return true;
        auto quickSave = std::make_shared<UserCmdQuickSaveQiv>(c.contextManager, c.userSaveLoadProxy.get(),
            c.screenInput.get(), c.pauseState, c.messageBoxFactory.get());
        // A scenario option replaces the default comment only when present (an empty one too).
        const std::u16string absent(1, u'\xFFFF');
        std::u16string comment = VyrReader::getOptionString(c.reader.get(), "UserCmdQuickSaveDefaultComment", absent);
        if (comment != absent)
            quickSave->setDefaultComment(comment);
        auto quickLoad = std::make_shared<UserCmdQuickLoadQiv>(c.contextManager, c.userSaveLoadProxy.get(),
            c.screenInput.get(), c.pauseState, c.messageBoxFactory.get());
        c.userCmdManager->add(quickSave);
        c.userCmdManager->add(quickLoad);
        c.userSaveLoadProxy->addSaveCommand(quickSave);
        c.userSaveLoadProxy->addLoadCommand(quickLoad);
        return true;
    });

    chain.add(82, [](SystemContainer& c) {
        if (!c.userCmdManager)
            return true;
        // Without a reader the options pointer is null; the defaults read here are copy off, class
        // 0, object 1, volume 10000.
        VyrOptionMapPtr options = c.reader ? c.reader->getOptionMap("UserCmdMsgHist") : nullptr;
        auto command = std::make_shared<UserCmdMsgHistQiv>(c.messageHistory, c.screenInput.get(), c.pauseState);
        command->setCopyEnabled(getVyrOptionInt(options, "CopyEnabled", 0) != 0);
        command->setVoiceSettings({ c.audioManager.get(), getVyrOptionInt(options, "AudioClassId", 0),
            getVyrOptionInt(options, "AudioObjectId", 1), getVyrOptionInt(options, "AudioVolume", 10000) });
        c.userCmdManager->add(command);
        return true;
    });

    chain.add(83, [](SystemContainer& c) {
        if (!c.userCmdManager)
            return true;
        VyrOptionMapPtr options = c.reader ? c.reader->getOptionMap("UserCmdMsgHist") : nullptr;
        auto command = std::make_shared<UserCmdReplayLastVoice>(c.messageHistory, c.audioManager.get());
        c.userCmdManager->add(command);
        // Takes the same three options in a different order: volume, object id, class id.
        command->setPlaybackParameters(getVyrOptionInt(options, "AudioVolume", 10000),
            getVyrOptionInt(options, "AudioObjectId", 1), getVyrOptionInt(options, "AudioClassId", 0));
        return true;
    });

    chain.add(99, [](SystemContainer& c) {
        if (!c.mainMenuCmd || !c.reader)
            return true;
        VyrOptionTuplePtr items = getVyrOptionTuple(c.reader->getOptionMap("MainMenu"), "Items");
        // Items are set only when the MainMenu option has an Items tuple.
        if (items)
            c.mainMenuCmd->setItems(readMainMenuItems(items, c.userCmdManager.get()));
        return true;
    });

    chain.add(100, [](SystemContainer& c) {
        readLatestSlotId(c.reader.get());
        if (!c.hooks.writeLatestSlotId)
            c.hooks.writeLatestSlotId = [&c] { writeLatestSlotId(c.reader.get()); };
        return true;
    });
}

}
