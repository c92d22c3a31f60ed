/*
 * Registers the user-setting startup steps on the init chain as lambdas over the SystemContainer,
 * and every step returns true. The manager is created at step 16, the script command executor at
 * 17, and the scenario-declared items at 18. Built-in display, input, fast-forward, message-speed
 * and virtual-font items follow at 19 to 35, the font mapper at 86, the loading of stored settings
 * at 95 and the remap items at 96. Items are added through addSetting, which drops them when no
 * manager exists, and steps whose dependencies are absent skip their work.
 */
#include "app/settings/SettingSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/settings/BuiltInSettingItems.h"
#include "app/settings/FastForwardSettingItems.h"
#include "app/settings/QivVirtualFontMapper.h"
#include "app/settings/ScenarioSettingItems.h"
#include "app/settings/SettingItemVirtualFontName.h"
#include "app/settings/UserSettingCmdExecutor.h"
#include "app/settings/UserSettingManager.h"
#include "app/settings/VirtualFontNameTable.h"
#include "scenario/VyrOption.h"
#include "scenario/VyrReader.h"
#include "ui/ScreenInputComponent.h"

namespace tyr {

namespace {

// The message speed's percentage at start and the slider's maximum and steps.
constexpr int32_t kInitialMessageSpeed = 100;
constexpr int32_t kMessageSpeedMaximum = 200;
constexpr int32_t kMessageSpeedSteps = 20;

// The item is discarded silently when step 16 left no manager.
void addSetting(SystemContainer& c, SettingItemPtr item)
{
    if (c.userSettingManager)
        c.userSettingManager->addItem(std::move(item));
}

}

void contributeSettingSteps(InitChain& chain)
{
    chain.add(16, [](SystemContainer& c) {
        c.userSettingManager = std::make_shared<UserSettingManager>();
        // Run by the exit procedure only when step 95 loaded the stored settings.
        c.hooks.saveUserSettings = [&c] {
            if (c.userSettingManager)
                c.userSettingManager->saveStoredSettings(c.reader.get());
        };
        return true;
    });
    chain.add(17, [](SystemContainer& c) {
        // Without the variables store, neither the executor nor the native functions are created.
        if (!c.variables)
            return true;
        c.userSettingCmdExecutor = std::make_shared<UserSettingCmdExecutor>(c.userSettingManager, *c.variables);
        registerExecutor(c, *c.userSettingCmdExecutor);
        if (c.natives)
            initUserSettingFunctions(*c.natives, c.userSettingManager, *c.variables);
        return true;
    });
    chain.add(18, [](SystemContainer& c) {
        // Scenario-declared items are added before all built-in ones.
        if (c.userSettingManager && c.reader)
            addDeclaredSettingItems(*c.userSettingManager, *c.reader);
        return true;
    });
    chain.add(19, [](SystemContainer& c) {
        // The window is fetched once and shared by both items that take it.
        auto window = c.mainWindow();
        addSetting(c, std::make_shared<SettingItemNoChangeDisplayMode>());
        addSetting(c, std::make_shared<SettingItemFitScreenInFullscreenMode>(c.screen));
        addSetting(c, std::make_shared<SettingItemScreenMode>(window));
        addSetting(c, std::make_shared<SettingItemWindowResizable>(window, c.screen));
        return true;
    });
    chain.add(20, [](SystemContainer& c) {
        addSetting(c, std::make_shared<SettingItemGameController>(c.mainWindow()));
        return true;
    });
    chain.add(21, [](SystemContainer& c) {
        addSetting(c, std::make_shared<SettingItemMouseHiding>(c.mainWindow()));
        return true;
    });
    chain.add(22, [](SystemContainer& c) {
        addSetting(c, std::make_shared<SettingItemSuppressScreenSaver>(c.mainWindow()));
        return true;
    });
    chain.add(28, [](SystemContainer& c) {
        // Beside the fast-forward commands of the step before.
        if (!c.execSpeed)
            return true;
        addSetting(c, std::make_shared<SettingItemFastForwardAlways>(c.execSpeed));
        addSetting(c, std::make_shared<SettingItemFastForwardAuto>(c.execSpeed));
        addSetting(c, std::make_shared<SettingItemFastForwardSpeed>(c.execSpeed));
        return true;
    });
    chain.add(34, [](SystemContainer& c) {
        // Starts at 100 percent; the item gets the same shared value that the container keeps.
        c.messageSpeedValue = std::make_shared<int32_t>(kInitialMessageSpeed);
        addSetting(c, std::make_shared<SettingItemUserMessageSpeed>(c.messageSpeedValue, kMessageSpeedMaximum,
                          kMessageSpeedSteps));
        return true;
    });
    chain.add(35, [](SystemContainer& c) {
        // Created even when no mappings exist, so step 86 always receives a table.
        c.virtualFontNameTable = std::make_shared<VirtualFontNameTable>();
        VyrOptionTuplePtr mappings = c.reader ? c.reader->getOptionTuple("VirtualFontMappings") : nullptr;
        if (!mappings)
            return true;
        for (const VyrOptionPtr& node : mappings->items) {
            auto text = toVyrOptionString(node);
            VirtualFontNameTable::Entry entry;
            // Nodes that are not strings or fail to parse are skipped; each valid one adds a table
            // entry and a font-name item over the shared table.
            if (!text || !parseVirtualFontMapping(text->value, entry))
                continue;
            c.virtualFontNameTable->add(entry.id, entry.caption, entry.pitchFlags, entry.defaultFace);
            addSetting(c, std::make_shared<SettingItemVirtualFontName>(entry.id, c.virtualFontNameTable));
        }
        return true;
    });
    chain.add(86, [](SystemContainer& c) {
        // Runs after step 35, so it receives the table built there.
        c.virtualFontMapper = std::make_shared<QivVirtualFontMapper>(c.virtualFontNameTable, c.screenInput.get());
        if (c.reader)
            c.virtualFontMapper->readMappings(*c.reader);
        return true;
    });
    chain.add(95, [](SystemContainer& c) {
        // A null reader is passed through as it is.
        if (c.userSettingManager)
            c.userSettingManager->loadStoredSettings(c.reader.get());
        return true;
    });
    chain.add(96, [](SystemContainer& c) {
        // Runs after step 95, once the items a remap refers to by source have been added and the
        // stored settings loaded.
        if (c.userSettingManager && c.reader)
            addRemapSettingItems(*c.userSettingManager, *c.reader);
        return true;
    });
}

}
