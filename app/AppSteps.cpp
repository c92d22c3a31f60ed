/*
 * Registers the engine's start-up steps on an InitChain. Each step is a numbered function that
 * creates one service in the SystemContainer, wires it to services made before it and returns
 * whether start-up may go on. The numbers leave gaps. Later steps read fields that earlier ones
 * set, such as variables, natives, decoder and userCmdManager, so each step needs the
 * lower-numbered steps it uses to have run first. applyStoredFullscreenMode copies the stored
 * fullscreen mode into the display settings before the screen is built.
 */
#include "app/AppSteps.h"

#include "app/AppExternalCommandReceiver.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/context/SourceFileOpener.h"
#include "app/settings/AppSettingsBase.h"
#include "app/settings/KeyBindingStorage.h"
#include "core/App.h"
#include "core/FramePacer.h"
#include "core/Window.h"
#include "platform/WindowSdlRaw.h"
#include "input/usercmd/UserCmdCmdExecutor.h"
#include "input/usercmd/UserCmdManager.h"
#include "scenario/CalcCmdExecutor.h"
#include "scenario/ClipboardCmdExecutor.h"
#include "scenario/Decoder.h"
#include "scenario/DecoderCmdExecutor.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/PauseState.h"
#include "scenario/RandomGenerator.h"
#include "scenario/ResourceCmdExecutor.h"
#include "scenario/ResourceReadCheckList.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrReader.h"
#include "scenario/WaitCmdExecutor.h"
#include "ui/DisplaySettings.h"
#include "ui/KeyCommandMap.h"
#include "ui/Screen2DByWindow.h"
#include "ui/ScreenComponentFliper.h"
#include "ui/ScreenInputComponent.h"

namespace tyr {

void applyStoredFullscreenMode(const VyrReader* reader)
{
    AppSettingsReader settings(reader);
    if (!settings.isOpen())
        return;
    // Starts from the settings in force, so a key that is missing or stored as 0 keeps the current
    // value.
    ruvo::screen2d::sdl::DisplaySettings display = ruvo::screen2d::sdl::getDisplaySettings();
    const int32_t width = settings.readInt("FullscreenWidth", 0);
    const int32_t height = settings.readInt("FullscreenHeight", 0);
    // Width and height are taken only together: a stored width with a height of 0 changes neither.
    if (width != 0 && height != 0) {
        display.fullscreenWidth = width;
        display.fullscreenHeight = height;
    }
    if (int32_t bits = settings.readInt("FullscreenBits", 0); bits != 0)
        display.fullscreenBits = bits;
    if (int32_t frequency = settings.readInt("FullscreenFreq", 0); frequency != 0)
        display.fullscreenFrequency = frequency;
    // The default is -1 rather than 0 because a stored 0 is a method that is applied.
    if (int32_t method = settings.readInt("FullscreenStretchMethod", -1); method >= 0)
        display.fullscreenStretchMethod = method;
    ruvo::screen2d::sdl::setDisplaySettings(display);
}

void contributeAppSteps(InitChain& chain)
{
    chain.add(2, [](SystemContainer& c) {
        c.pauseState = std::make_shared<PauseState>();
        return true;
    });
    chain.add(3, [](SystemContainer& c) {
        c.variables = std::make_shared<VariableManager>(*c.reader);
        c.addGameHolder(&c.variables->gameContextHolder());
        c.addSystemHolder(&c.variables->systemContextHolder());
        return true;
    });
    chain.add(4, [](SystemContainer& c) {
        c.natives = std::make_shared<NativeFunctionManager>();
        return true;
    });
    chain.add(5, [](SystemContainer& c) {
        // Uses the pause state, variables and natives of steps 2 to 4, and is added as a listener
        // of the pause state from here on.
        c.decoder = std::make_shared<Decoder>(c.variables.get(), c.natives.get(), *c.reader);
        c.pauseState->addListener(c.decoder.get());
        c.addGameHolder(c.decoder.get());
        return true;
    });
    chain.add(6, [](SystemContainer& c) {
        c.readCheckList = std::make_shared<ResourceReadCheckList>(*c.reader);
        c.addSystemHolder(c.readCheckList.get());
        // The reader is given a raw pointer; the shared_ptr in the container owns the list.
        c.reader->attachReadCheckList(c.readCheckList.get());
        return true;
    });
    chain.add(7, [](SystemContainer& c) {
        c.decoderCmdExecutor = std::make_shared<DecoderCmdExecutor>();
        registerExecutor(c, *c.decoderCmdExecutor);
        return true;
    });
    chain.add(8, [](SystemContainer& c) {
        // The stored fullscreen mode is already in the display settings when the screen is made
        // over the main window.
        applyStoredFullscreenMode(c.reader.get());
        c.screen = std::make_shared<ruvo::screen2d::Screen2DByWindow>(c.mainWindow());
        return true;
    });
    chain.add(9, [](SystemContainer& c) {
        c.random = std::make_shared<RandomGenerator>();
        c.addGameHolder(c.random.get());
        return true;
    });
    chain.add(10, [](SystemContainer& c) {
        c.calcCmdExecutor = std::make_shared<CalcCmdExecutor>(*c.variables, *c.random, *c.natives);
        registerExecutor(c, *c.calcCmdExecutor);
        return true;
    });
    chain.add(11, [](SystemContainer& c) {
        c.resourceCmdExecutor = std::make_shared<ResourceCmdExecutor>(*c.variables, *c.readCheckList);
        // The resource functions go onto the native function manager of step 4, together with the
        // check list of step 6.
        initResourceFunctions(*c.natives, *c.readCheckList);
        registerExecutor(c, *c.resourceCmdExecutor);
        return true;
    });
    chain.add(12, [](SystemContainer& c) {
        c.imageResourceCmdExecutor = std::make_shared<ImageResourceCmdExecutor>(*c.reader, *c.variables);
        initImageResourceFunctions(*c.natives, *c.reader);
        registerExecutor(c, *c.imageResourceCmdExecutor);
        return true;
    });
    chain.add(14, [](SystemContainer& c) {
        c.userCmdManager = std::make_shared<UserCmdManager>();
        return true;
    });
    chain.add(15, [](SystemContainer& c) {
        c.userCmdCmdExecutor = std::make_shared<UserCmdCmdExecutor>(*c.natives, *c.reader, c.userCmdManager);
        registerExecutor(c, *c.userCmdCmdExecutor);
        c.addGameHolder(c.userCmdCmdExecutor.get());
        return true;
    });
    chain.add(38, [](SystemContainer& c) {
        // Components are counted intrusively; the member holds the creator's reference.
        auto* input = new ruvo::imagecompo::ScreenInputComponent(c.screen);
        // The deleter calls release instead of delete, so dropping the last shared_ptr gives back
        // the creator's reference.
        c.screenInput = std::shared_ptr<ruvo::imagecompo::ScreenInputComponent>(input,
            [](ruvo::imagecompo::ScreenInputComponent* component) { component->release(); });
        // The input root takes the keys (they reach its key listeners, the waits and choices, through it).
        input->setFocusable(true);
        c.screenFlipper = std::make_shared<ruvo::imagecompo::ScreenComponentFliper>(input);
        // A screen over a window presents at most once per frame of its display.
        std::shared_ptr<ruvo::core::Window> window = c.mainWindow();
        // With no main window, or no raw window under it, the flipper gets no pacer.
        if (ruvo::core::WindowSdlRaw* raw = window ? ruvo::core::findRawWindow(*window) : nullptr) {
            ruvo::core::FramePacer& pacer = ruvo::core::screenFramePacer();
            pacer.setPeriodNs(ruvo::core::displayFramePeriodNs(raw->displayRefreshRate()));
            c.screenFlipper->setFramePacer(&pacer);
        }
        // The flipper becomes a wait object of the main loop only when the container has an
        // application.
        if (c.app)
            c.app->getMainLoop().addWaitObject(c.screenFlipper.get());
        return true;
    });
    chain.add(58, [](SystemContainer& c) {
        c.waitCmdExecutor = std::make_shared<WaitCmdExecutor>(c.execSpeed);
        registerExecutor(c, *c.waitCmdExecutor);
        return true;
    });
    chain.add(88, [](SystemContainer& c) {
        // A missing manager, reader or decoder skips the source-file commands but still returns
        // true, so start-up goes on.
        if (!c.userCmdManager || !c.reader || !c.decoder)
            return true;
        auto opener = std::make_shared<SourceFileOpener>(c.reader, c.decoder);
        // Choices -1 to 3 give five commands that share one opener.
        for (int32_t choice = -1; choice <= 3; ++choice)
            c.userCmdManager->add(std::make_shared<UserCmdOpenSourceFile>(opener, choice));
        return true;
    });
    chain.add(89, [](SystemContainer& c) {
        // The receiver keeps shared references to both the main window and the user command
        // manager of step 14.
        c.externalCommandReceiver = std::make_shared<AppExternalCommandReceiver>(c.mainWindow(), c.userCmdManager);
        return true;
    });
    chain.add(90, [](SystemContainer& c) {
        c.clipboardCmdExecutor = std::make_shared<ClipboardCmdExecutor>(*c.variables);
        registerExecutor(c, *c.clipboardCmdExecutor);
        return true;
    });
    chain.add(92, [](SystemContainer& c) {
        // The step's result is the result of binding the scenario's "IMPORT_FUNS" tuple, which
        // makes it the only step here that can return false.
        return c.natives->bindScenarioFunctions(c.reader->getOptionTuple("IMPORT_FUNS"));
    });
    // The key-binding half of the stored settings: the stored map replaces the one in force; with
    // nothing stored the defaults, which now hold the scenario's "InitialKeyMap" too, are in force.
    chain.add(95, [](SystemContainer& c) {
        using ruvo::qiv::KeyCommandMap;
        KeyCommandMap stored = loadKeyBindings(c.reader.get(), KeyCommandMap::getDefault());
        KeyCommandMap::setCurrent(stored.getCommandNames().empty() ? KeyCommandMap::getDefault() : stored);
        // A save hook that is already set is kept. The new one captures the container by
        // reference, so it must not run after the container is gone.
        if (!c.hooks.saveKeyBindings)
            c.hooks.saveKeyBindings = [&c] { saveKeyBindings(c.reader.get(), KeyCommandMap::getCurrent()); };
        return true;
    });
}

}
