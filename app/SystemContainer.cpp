/*
 * Keeps the running game's objects and the procedures that write back what start-up loaded. The
 * save procedures call only hooks filled by later libraries, each gated by its set-up flag and the
 * members it needs. saveSystemContext remembers whether the player has already been told of a
 * failed write, so repeated failures reach only the log. tearDown clears the hooks and holder
 * lists, then drops each member in a fixed order, reporting its index to teardownObserver, and
 * finally forgets the application pointer. The destructor calls tearDown first, so the implicit
 * member destruction afterwards finds them empty.
 */
#include "app/SystemContainer.h"

#include "app/InitChain.h"
#include "core/App.h"
#include "core/Log.h"

#include <optional>

namespace tyr {

namespace {

// An empty member is skipped, so the observer hears only of members that were set. reset only lets
// go of this container's share.
template<typename T>
void drop(std::shared_ptr<T>& member, int index, const std::function<void(int)>& observer)
{
    if (!member)
        return;
    member.reset();
    if (observer)
        observer(index);
}

}

SystemContainer::SystemContainer() = default;

SystemContainer::~SystemContainer()
{
    tearDown();
}

std::shared_ptr<ruvo::core::Window> SystemContainer::mainWindow() const
{
    // Null without an application object.
    return app ? app->getMainWindow() : nullptr;
}

void SystemContainer::addGameHolder(ContextHolder* holder)
{
    // Null holders are ignored, so the lists hold only real holders in registration order.
    if (holder)
        m_gameHolders.push_back(holder);
}

void SystemContainer::addSystemHolder(ContextHolder* holder)
{
    if (holder)
        m_systemHolders.push_back(holder);
}

bool SystemContainer::initSystem(InitChain& chain)
{
    return chain.run(*this);
}

void SystemContainer::runExitProcedure()
{
    // Order: latest slot id, resume file, save on exit, then the user settings and the system
    // context file.
    if (latestSlotIdLoaded && reader && hooks.writeLatestSlotId)
        hooks.writeLatestSlotId();
    if (resumeArmed && hooks.writeResumeFile)
        hooks.writeResumeFile();
    if (startupCompleted && hooks.saveOnExit)
        hooks.saveOnExit();
    saveSettingsAndSystemContext();
}

void SystemContainer::saveLastingData()
{
    // The album settings also need the album window executor.
    if (albumSettingsLoaded && reader && albumWindowCmdExecutor && hooks.saveAlbumSettings)
        hooks.saveAlbumSettings();
    if (latestSlotIdLoaded && reader && hooks.writeLatestSlotId)
        hooks.writeLatestSlotId();
    saveSettingsAndSystemContext();
}

void SystemContainer::saveSettingsAndSystemContext()
{
    // Key bindings are saved under the same gate as the user settings, so both are skipped
    // together when the settings never loaded.
    if (userSettingsLoaded && reader && userSettingManager) {
        if (hooks.saveUserSettings)
            hooks.saveUserSettings();
        if (hooks.saveKeyBindings)
            hooks.saveKeyBindings();
    }
    saveSystemContext();
}

bool SystemContainer::saveSystemContext()
{
    if (!systemContextLoaded || !contextManager || !hooks.saveSystemContext)
        return false;
    // After a failure the player was told of, a log-only guard lives through the hook call, so the
    // reports of this attempt reach only the log; the optional builds it only then.
    std::optional<ruvo::core::ErrorReportsToLogOnly> toLogOnly;
    if (m_systemContextFailureTold)
        toLogOnly.emplace();
    // A failed write counts as told only when the error report count rose during the hook;
    // otherwise the flag keeps its value. Any success clears it, so the next failure shows its box
    // again.
    const uint64_t errorsBefore = ruvo::core::errorReportCount();
    bool written = hooks.saveSystemContext();
    if (written)
        m_systemContextFailureTold = false;
    else if (ruvo::core::errorReportCount() != errorsBefore)
        m_systemContextFailureTold = true;
    return written;
}

void SystemContainer::tearDown()
{
    // The holder lists point into the members and hooks may share them: forget both first, so that
    // the members alone decide the order.
    hooks = SystemHooks();
    m_gameHolders.clear();
    m_systemHolders.clear();
    // Indices run from 103 down to 2 in the order below; changing the order changes what
    // teardownObserver sees.
    const auto& o = teardownObserver;
    drop(albumOtherWindowManager, 103, o);
    drop(albumWindowCmdExecutor, 102, o);
    drop(albumModelCmdExecutor, 101, o);
    drop(clipboardCmdExecutor, 99, o);
    drop(externalCommandReceiver, 98, o);
    drop(virtualFontMapper, 97, o);
    drop(mainMenuCmd, 94, o);
    drop(keyCmdSender, 93, o);
    drop(messageBoxFactory, 92, o);
    drop(resumeOnStartupSetting, 90, o);
    drop(contextCmdExecutor, 88, o);
    drop(userSaveLoadProxy, 87, o);
    drop(textAreaSummarizer, 86, o);
    drop(thumbnailSummarizer, 85, o);
    drop(dateSummarizer, 84, o);
    drop(commentSummarizer, 83, o);
    drop(chapterSummarizer, 82, o);
    drop(timerFunctionalEventHandlerType, 81, o);
    drop(timerEventCmdExecutor, 80, o);
    drop(layerCmdKeyFunctionalEventHandlerType, 79, o);
    drop(layerKeyFunctionalEventHandlerType, 78, o);
    drop(layerMouseFunctionalEventHandlerType, 77, o);
    drop(layerEventCmdExecutor, 76, o);
    drop(layerKeyEventSource, 75, o);
    drop(layerMouseEventSource, 74, o);
    drop(functionalEventHandlerManager, 73, o);
    drop(eventManagerCmdExecutor, 72, o);
    drop(eventManager, 71, o);
    drop(timerEventSource, 70, o);
    drop(timerManager, 69, o);
    drop(waitCmdExecutor, 68, o);
    drop(inputStringCmdExecutor, 67, o);
    drop(autoClickCmdExecutor, 66, o);
    drop(autoClickManager, 65, o);
    drop(clickCmdExecutor, 64, o);
    drop(layerCursorCmdExecutor, 63, o);
    drop(layerCursorManager, 62, o);
    drop(dynamicLayerControllerCmdExecutor, 61, o);
    drop(dynamicLayerController, 60, o);
    drop(audioLayerCmdExecutor, 59, o);
    drop(cameraLayerCmdExecutor, 58, o);
    drop(meshLayerCmdExecutor, 57, o);
    drop(userCmdLayerCmdExecutor, 56, o);
    drop(compositeLayerCmdExecutor, 55, o);
    drop(selectCmdExecutor, 54, o);
    drop(textAreaLayerCmdExecutor, 53, o);
    drop(textWaitMarkManager, 52, o);
    drop(textAreaLayerSelector, 51, o);
    drop(messageWindowLayer, 50, o);
    drop(textLayerCmdExecutor, 49, o);
    drop(adjustmentLayerCmdExecutor, 48, o);
    drop(colorLayerCmdExecutor, 47, o);
    drop(imageLayerCmdExecutor, 46, o);
    drop(userLayerAttributeCmdExecutor, 45, o);
    drop(userLayerAttributeManager, 44, o);
    drop(frameHiderCmdExecutor, 43, o);
    drop(frameHider, 42, o);
    drop(graphCmdExecutor, 41, o);
    drop(screenCmdExecutor, 40, o);
    drop(graphArea, 39, o);
    drop(screenArea, 38, o);
    drop(screenFlipper, 37, o);
    drop(screenInput, 36, o);
    drop(imageEffector, 35, o);
    drop(layerManagerCmdExecutor, 34, o);
    drop(layerManager, 33, o);
    drop(cameraCmdExecutor, 32, o);
    drop(cameraManager, 31, o);
    drop(virtualFontNameTable, 30, o);
    drop(messageSpeedValue, 29, o);
    drop(audioCmdExecutor, 28, o);
    drop(audioManager, 27, o);
    drop(audioPlayer, 26, o);
    drop(execSpeedCmdExecutor, 25, o);
    drop(cpmCheckList, 24, o);
    drop(execSpeed, 23, o);
    drop(userSettingCmdExecutor, 22, o);
    drop(userSettingManager, 20, o);
    drop(userCmdCmdExecutor, 19, o);
    drop(userCmdManager, 18, o);
    drop(messageHistoryCmdExecutor, 17, o);
    drop(messageHistory, 16, o);
    drop(imageResourceCmdExecutor, 15, o);
    drop(resourceCmdExecutor, 14, o);
    drop(calcCmdExecutor, 13, o);
    drop(random, 12, o);
    drop(screen, 11, o);
    drop(decoderCmdExecutor, 9, o);
    drop(readCheckList, 8, o);
    drop(decoder, 7, o);
    drop(natives, 6, o);
    drop(variables, 5, o);
    drop(pauseState, 4, o);
    drop(contextManager, 3, o);
    // The reader goes last; the application pointer is not owned and is only cleared.
    drop(reader, 2, o);
    app = nullptr;
}

}
