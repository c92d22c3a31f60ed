/*
 * Adds the input system's start-up steps to an InitChain; each step is a numbered lambda that
 * receives the SystemContainer. The steps create the user-command layer type, the layer cursor,
 * timers, the event manager, functional event handlers, and the layer and timer event sources.
 * They store these in the container and register them as game holders, command executors and
 * native functions. Steps with higher numbers read members that lower-numbered steps set, such as
 * eventManager from 60, which steps 62 and 63 use. A step whose required members are null does
 * nothing, and every step returns true either way.
 */
#include "input/InputSteps.h"

#include "app/settings/UserSettingManager.h"
#include "input/LayerCursorSettingItem.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "input/events/EventManager.h"
#include "input/events/FunctionalEventHandlers.h"
#include "input/events/LayerEventSources.h"
#include "input/timers/TimerEvents.h"
#include "input/timers/TimerManager.h"
#include "input/LayerCursorCmdExecutor.h"
#include "input/LayerCursorManager.h"
#include "input/UserCmdLayer.h"
#include "input/UserCmdLayerCmdExecutor.h"
#include "layers/LayerManager.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/PauseState.h"

#include <memory>

namespace tyr {

void contributeInputSteps(InitChain& chain)
{
    // Needs both managers; the reader and camera manager are passed as raw pointers, which may be
    // null.
    chain.add(49, [](SystemContainer& c) {
        if (!c.layerManager || !c.userCmdManager)
            return true;
        c.layerManager->addLayerType(
            std::make_shared<UserCmdLayerType>(c.reader.get(), c.cameraManager.get(), *c.userCmdManager));
        c.userCmdLayerCmdExecutor = std::make_shared<UserCmdLayerCmdExecutor>(*c.layerManager);
        registerExecutor(c, *c.userCmdLayerCmdExecutor);
        return true;
    });
    chain.add(54, [](SystemContainer& c) {
        if (!c.layerManager)
            return true;
        // The cursor manager needs only a layer manager; its native functions and setting item are
        // added only when natives and the setting manager exist.
        c.layerCursorManager =
            std::make_shared<LayerCursorManager>(c.mainWindow(), c.screenInput.get(), *c.layerManager, c.cursorBackend);
        c.addGameHolder(c.layerCursorManager.get());
        c.layerCursorCmdExecutor = std::make_shared<LayerCursorCmdExecutor>(*c.layerCursorManager);
        registerExecutor(c, *c.layerCursorCmdExecutor);
        if (c.natives)
            initLayerCursorFunctions(*c.natives, *c.layerCursorManager);
        // The setting item receives the shared pointer to the cursor manager itself.
        if (c.userSettingManager)
            c.userSettingManager->addItem(std::make_shared<SettingItemLayerCursorEnabled>(c.layerCursorManager));
        return true;
    });
    chain.add(59, [](SystemContainer& c) {
        // The timer manager is always created here, but the timer event source only when a reader
        // exists; without that source the first step numbered 63 does nothing.
        c.timerManager = std::make_shared<TimerManager>();
        if (c.pauseState)
            c.pauseState->addListener(c.timerManager.get());
        c.addGameHolder(c.timerManager.get());
        if (c.reader) {
            c.timerEventSource = std::make_shared<TimerEventSource>(*c.reader, c.timerManager);
            c.addGameHolder(c.timerEventSource.get());
        }
        if (c.natives)
            initTimerFunctions(*c.natives, *c.timerManager);
        return true;
    });
    chain.add(60, [](SystemContainer& c) {
        // The event manager needs variables, reader and decoder; without it the layer event
        // sources at 62 and the timer event wiring at 63 are skipped.
        if (!c.variables || !c.reader || !c.decoder)
            return true;
        c.eventManager = std::make_shared<EventManager>(*c.variables, *c.reader, *c.decoder);
        c.addGameHolder(c.eventManager.get());
        c.eventManagerCmdExecutor = std::make_shared<EventManagerCmdExecutor>(*c.eventManager);
        registerExecutor(c, *c.eventManagerCmdExecutor);
        if (c.natives)
            initEventManagerFunctions(*c.natives, *c.eventManager);
        return true;
    });
    chain.add(61, [](SystemContainer& c) {
        // Always created, so the functional handler steps at 62 and 63 are stopped only by their
        // other checks.
        c.functionalEventHandlerManager = std::make_shared<FunctionalEventHandlerManager>();
        c.addGameHolder(c.functionalEventHandlerManager.get());
        if (c.natives)
            initFunctionalEventHandlerFunctions(*c.natives, *c.functionalEventHandlerManager);
        return true;
    });
    chain.add(62, [](SystemContainer& c) {
        // This step registers the mouse and key sources as event types of the event manager, and
        // the layer event executor takes both.
        if (!c.eventManager || !c.layerManager || !c.reader)
            return true;
        c.layerMouseEventSource =
            std::make_shared<LayerMouseEventSource>(*c.eventManager, *c.layerManager, *c.reader, c.pauseState);
        c.layerKeyEventSource = std::make_shared<LayerKeyEventSource>(*c.eventManager, *c.layerManager, *c.reader);
        c.eventManager->registerEventType(c.layerMouseEventSource);
        c.eventManager->registerEventType(c.layerKeyEventSource);
        c.layerEventCmdExecutor = std::make_shared<LayerEventCmdExecutor>(*c.eventManager, *c.layerMouseEventSource,
            *c.layerKeyEventSource);
        registerExecutor(c, *c.layerEventCmdExecutor);
        if (c.natives)
            initLayerEventFunctions(*c.natives, *c.eventManager, *c.layerMouseEventSource, *c.layerKeyEventSource,
                *c.reader);
        return true;
    });
    chain.add(62, [](SystemContainer& c) {
        FunctionalEventHandlerManager* manager = c.functionalEventHandlerManager.get();
        // The second step numbered 62 uses the manager from step 61. It creates three handler
        // types in turn and registers each one before adding its native functions, which it can
        // always add because natives were checked.
        if (!manager || !c.variables || !c.natives || !c.reader || !c.layerManager)
            return true;
        c.layerMouseFunctionalEventHandlerType = std::make_shared<LayerMouseFunctionalEventHandlerType>(*c.variables,
            *c.natives, *c.reader, *c.layerManager);
        manager->registerType(c.layerMouseFunctionalEventHandlerType);
        initLayerMouseFunctionalEventHandlerFunctions(*c.natives, *manager, *c.layerMouseFunctionalEventHandlerType,
            *c.layerManager, c.screenInput.get());
        c.layerKeyFunctionalEventHandlerType = std::make_shared<LayerKeyFunctionalEventHandlerType>(*c.variables,
            *c.natives, *c.reader, *c.layerManager);
        manager->registerType(c.layerKeyFunctionalEventHandlerType);
        initLayerKeyFunctionalEventHandlerFunctions(*c.natives, *manager, *c.layerKeyFunctionalEventHandlerType);
        c.layerCmdKeyFunctionalEventHandlerType = std::make_shared<LayerCmdKeyFunctionalEventHandlerType>(*c.variables,
            *c.natives, *c.reader, *c.layerManager);
        manager->registerType(c.layerCmdKeyFunctionalEventHandlerType);
        initLayerCmdKeyFunctionalEventHandlerFunctions(*c.natives, *manager, *c.layerCmdKeyFunctionalEventHandlerType,
            *c.reader);
        return true;
    });
    chain.add(63, [](SystemContainer& c) {
        if (!c.eventManager || !c.timerEventSource || !c.timerManager)
            return true;
        // The timer source is given the event manager before it is registered as one of that
        // manager's event types.
        c.timerEventSource->setEventManager(c.eventManager.get());
        c.eventManager->registerEventType(c.timerEventSource);
        c.timerEventCmdExecutor =
            std::make_shared<TimerEventCmdExecutor>(*c.eventManager, *c.timerEventSource, *c.timerManager);
        registerExecutor(c, *c.timerEventCmdExecutor);
        if (c.natives)
            initTimerEventFunctions(*c.natives, *c.eventManager, *c.timerEventSource);
        return true;
    });
    chain.add(63, [](SystemContainer& c) {
        FunctionalEventHandlerManager* manager = c.functionalEventHandlerManager.get();
        if (!manager || !c.variables || !c.natives || !c.reader || !c.timerManager)
            return true;
        // Registers the timer handler type with the manager from step 61, built on the timer
        // manager from step 59.
        c.timerFunctionalEventHandlerType = std::make_shared<TimerFunctionalEventHandlerType>(*c.variables, *c.natives,
            *c.reader, *c.timerManager);
        manager->registerType(c.timerFunctionalEventHandlerType);
        initTimerFunctionalEventHandlerFunctions(*c.natives, *manager, *c.timerFunctionalEventHandlerType);
        return true;
    });
}

}
