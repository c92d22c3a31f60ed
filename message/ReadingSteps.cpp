/*
 * Registers seven numbered start-up steps on an InitChain that build the reading aids into the
 * SystemContainer and wire them to the scenario, the user commands and the settings. Later steps
 * read fields that earlier ones fill: 24 needs cpmCheckList from 23, and 25 to 27, 41 and 56 use
 * execSpeed or objects other steps create. Each step returns true, and a step skips its optional
 * parts when userCmdManager, natives, layerManager or userSettingManager is null instead of
 * failing the chain.
 */
#include "message/ReadingSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "input/usercmd/UserCmdManager.h"
#include "message/AutoClickCmdExecutor.h"
#include "message/AutoClickManager.h"
#include "message/AutoClickSettingItems.h"
#include "app/settings/UserSettingManager.h"
#include "message/CpmCheckList.h"
#include "message/ExecSpeedCmdExecutor.h"
#include "message/FrameHider.h"
#include "message/FrameHiderCmdExecutor.h"
#include "message/UserCmdHideFrames.h"
#include "layers/LayerManager.h"
#include "scenario/VyrReader.h"
#include "ui/ScreenInputComponent.h"
#include "message/UserCmdAutoClick.h"
#include "message/UserCmdFastForward.h"
#include "scenario/Decoder.h"
#include "scenario/ExecSpeed.h"
#include "scenario/NativeFunctionManager.h"

namespace tyr {

void contributeReadingSteps(InitChain& chain)
{
    // Only this object is registered with addSystemHolder; the later steps register theirs with
    // addGameHolder.
    chain.add(23, [](SystemContainer& c) {
        c.cpmCheckList = std::make_shared<CpmCheckList>(c.reader.get());
        c.addSystemHolder(c.cpmCheckList.get());
        return true;
    });
    chain.add(24, [](SystemContainer& c) {
        // ExecSpeed gets a raw CpmCheckList pointer, so step 23 must already have run; the
        // container's shared_ptr keeps the list alive.
        c.execSpeed = std::make_shared<ExecSpeed>(c.cpmCheckList.get());
        c.addGameHolder(c.execSpeed.get());
        return true;
    });
    chain.add(25, [](SystemContainer& c) {
        // The executor shares ownership of execSpeed, so the executor keeps it alive.
        c.execSpeedCmdExecutor = std::make_shared<ExecSpeedCmdExecutor>(c.execSpeed);
        registerExecutor(c, *c.execSpeedCmdExecutor);
        return true;
    });
    chain.add(26, [](SystemContainer& c) {
        // Without a native function manager the scenario gets no fast-forward functions, and
        // start-up still goes on.
        if (c.natives)
            initExecSpeedFunctions(*c.natives, c.execSpeed);
        return true;
    });
    chain.add(27, [](SystemContainer& c) {
        // Without a user command manager none of the six fast-forward commands exist, and the
        // chain still goes on.
        if (!c.userCmdManager)
            return true;
        // The three On commands and the toggle receive the decoder pointer; the two Off commands
        // come from factory functions that take only execSpeed.
        Decoder* decoder = c.decoder.get();
        UserCmdManager& commands = *c.userCmdManager;
        commands.add(std::make_shared<UserCmdFastForwardOn>(c.execSpeed, decoder));
        commands.add(std::make_shared<UserCmdFastForwardOnForced>(c.execSpeed, decoder));
        commands.add(std::make_shared<UserCmdFastForwardOnFastest>(c.execSpeed, decoder));
        commands.add(createUserCmdFastForwardOff(c.execSpeed));
        commands.add(createUserCmdFastForwardOffExclusive(c.execSpeed));
        commands.add(std::make_shared<UserCmdFastForwardToggle>(c.execSpeed, decoder));
        return true;
    });
    chain.add(41, [](SystemContainer& c) {
        c.frameHider = std::make_shared<TyrFrameHider>();
        // The option defaults to 1, and any non-zero value shows the hint.
        bool showHint = VyrReader::getOptionInt(c.reader.get(), "FrameHiderMessageVisible", 1) != 0;
        auto hideFrames = std::make_shared<UserCmdHideFrames>(*c.frameHider, c.screenInput.get(), c.pauseState.get(),
            showHint);
        // The command is added before the layer manager check, so without a layer manager it
        // exists while no executor, holder or natives are set up for it.
        if (c.userCmdManager)
            c.userCmdManager->add(hideFrames);
        if (!c.layerManager)
            return true;
        c.frameHiderCmdExecutor = std::make_shared<FrameHiderCmdExecutor>(*c.frameHider, hideFrames, c.execSpeed.get(),
            *c.layerManager);
        registerExecutor(c, *c.frameHiderCmdExecutor);
        c.addGameHolder(c.frameHiderCmdExecutor.get());
        if (c.natives)
            initFrameHiderFunctions(*c.natives, c.frameHiderCmdExecutor);
        return true;
    });
    chain.add(56, [](SystemContainer& c) {
        // Each setter receives a raw pointer from the container, and that pointer is null when an
        // earlier step did not build the service.
        auto manager = std::make_shared<AutoClickManager>(c.reader.get());
        manager->setAudioManager(c.audioManager.get());
        manager->setLayerManager(c.layerManager.get());
        manager->setClickCmdExecutor(c.clickCmdExecutor.get());
        manager->setTextWaitMarkManager(c.textWaitMarkManager.get());
        c.autoClickManager = manager;
        c.addGameHolder(manager.get());
        c.autoClickCmdExecutor = std::make_shared<AutoClickCmdExecutor>(manager);
        registerExecutor(c, *c.autoClickCmdExecutor);
        if (c.userCmdManager) {
            c.userCmdManager->add(std::make_shared<UserCmdAutoClickOn>(manager));
            c.userCmdManager->add(createUserCmdAutoClickOff(manager));
            c.userCmdManager->add(createUserCmdAutoClickOffExclusive(manager));
            c.userCmdManager->add(std::make_shared<UserCmdAutoClickToggle>(manager));
        }
        if (c.userSettingManager) {
            // The slider's end is the scenario's "AutoClick" map value "MaxWaitTimePerChar".
            int32_t maxWait = 400;
            if (c.reader) {
                if (VyrOptionMapPtr options = c.reader->getOptionMap("AutoClick")) {
                    // dynamic_pointer_cast yields null for an entry that is not an integer option,
                    // so maxWait keeps 400 in that case.
                    if (auto value = std::dynamic_pointer_cast<VyrOptionInteger>(options->find("MaxWaitTimePerChar")))
                        maxWait = value->value;
                }
            }
            c.userSettingManager->addItem(std::make_shared<SettingItemAutoClickWaitPerChar>(manager, maxWait));
            c.userSettingManager->addItem(std::make_shared<SettingItemAutoClickVoiceEnabled>(manager));
        }
        return true;
    });
}

}
