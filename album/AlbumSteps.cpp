/*
 * Registers the album's two start-up steps on the init chain. Step 91 creates the separate-window
 * manager and the model executor, then the window executor over the model's root, and registers
 * both. It adds the window's check and seen state holders to the container and installs two
 * shutdown hooks. Step 101 loads the album settings, and only when step 91 left a window executor
 * in the container.
 */
#include "album/AlbumSteps.h"

#include "album/AlbumModelCmdExecutor.h"
#include "album/AlbumOtherWindow.h"
#include "album/AlbumWindowCmdExecutor.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "layers/LayerManager.h"
#include "ui/ScreenInputComponent.h"

namespace tyr {

void contributeAlbumSteps(InitChain& chain)
{
    chain.add(91, [](SystemContainer& c) {
        c.albumOtherWindowManager = std::make_shared<tyr5album::AlbumOtherWindowManager>();
        // The model comes first because the window executor is built over model->root().
        auto model = std::make_shared<tyr5album::AlbumModelCmdExecutor>(c.reader.get());
        c.albumModelCmdExecutor = model;
        registerExecutor(c, *model);
        auto window = std::make_shared<tyr5album::AlbumWindowCmdExecutor>(model->root(), c.readCheckList.get(),
            c.reader.get(), c.screenInput.get(), c.albumOtherWindowManager.get(), c.layerManager.get());
        c.albumWindowCmdExecutor = window;
        registerExecutor(c, *window);
        c.addSystemHolder(window->getCheckStateHolder());
        c.addSystemHolder(window->getSeenStateHolder());
        // Shutdown runs with the container still filled; the hook reaches the executor through it.
        SystemContainer* container = &c;
        // The hooks capture the container rather than the executors, so at shutdown they use
        // whatever the container then holds and do nothing once that member is null.
        c.hooks.saveAlbumSettings = [container] {
            if (container->albumWindowCmdExecutor)
                container->albumWindowCmdExecutor->saveSettings(container->reader.get());
        };
        c.hooks.closeAlbumWindows = [container] {
            if (container->albumOtherWindowManager)
                container->albumOtherWindowManager->closeAll();
        };
        return true;
    });
    chain.add(101, [](SystemContainer& c) {
        if (c.albumWindowCmdExecutor)
            c.albumWindowCmdExecutor->loadSettings(c.reader.get());
        return true;
    });
}

}
