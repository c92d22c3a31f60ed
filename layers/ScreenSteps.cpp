/*
 * Builds the game picture during init. Step 38 creates the image effector at the window's size,
 * the screen area and the graph area as its child, and hooks them into screen input, the layer
 * manager and the game holders. Step 39 creates and registers their command executors. It reads
 * c.screenArea and c.graphArea, so it depends on step 38. Step 44 adds the colour layer type and
 * its executor.
 */
#include "layers/ScreenSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "layers/GraphArea.h"
#include "layers/GraphCmdExecutor.h"
#include "layers/LayerManager.h"
#include "layers/ScreenArea.h"
#include "layers/ScreenCmdExecutor.h"
#include "layers/kinds/ColorLayer.h"
#include "layers/motion/ImageEffector.h"
#include "ui/Screen2DByWindow.h"
#include "ui/ScreenInputComponent.h"

namespace tyr {

namespace {

constexpr int32_t kScreenAreaId = -1;
constexpr int32_t kGraphAreaId = -3;

// Components are counted intrusively; the container member holds the creator's reference.
template<typename T>
std::shared_ptr<T> holdComponent(T* component)
{
    // The deleter calls release instead of delete, so dropping the last shared_ptr gives back the
    // reference that new created.
    return std::shared_ptr<T>(component, [](T* c) { c->release(); });
}

bool createAreas(SystemContainer& c)
{
    // Without a screen both sizes are 0, and the effector and both areas start at 0 x 0.
    int32_t width = c.screen ? c.screen->getWidth() : 0;
    int32_t height = c.screen ? c.screen->getHeight() : 0;
    c.imageEffector = std::make_shared<ImageEffector>(width, height);

    c.screenArea = holdComponent(new ScreenArea(c.imageEffector.get()));
    c.screenArea->setRectXYWH(0, 0, width, height);
    c.screenArea->setVisible(true);
    // The graph area starts with the screen's size so that transitions work before the script
    // sizes it with 0xa0; a reset makes it 0 x 0, as the saved record expects.
    c.graphArea = holdComponent(new GraphArea(c.imageEffector.get()));
    c.graphArea->setRectXYWH(0, 0, width, height);
    c.graphArea->setVisible(true);
    // As a child of the screen area, the graph area is hidden along with the other children while
    // the screen area is filled.
    c.screenArea->addChild(c.graphArea.get());
    if (c.screenInput) {
        c.screenInput->setVisible(true);
        c.screenInput->addChild(c.screenArea.get());
        // Focus goes to the screen area so that it gets key input, but only when an input
        // component exists.
        c.screenArea->requestFocus();
    }
    if (c.layerManager) {
        // The screen area is wrapped in a new ManagedGlobalLayer. The graph area is itself the
        // ManagedLayer, held by an aliasing pointer that shares ownership with c.graphArea.
        c.layerManager->addGlobalLayer(kScreenAreaId, std::make_shared<ManagedGlobalLayer>(c.screenArea.get()));
        c.layerManager->addGlobalLayer(kGraphAreaId, std::shared_ptr<ManagedLayer>(c.graphArea, c.graphArea.get()));
    }
    c.addGameHolder(c.screenArea.get());
    c.addGameHolder(c.graphArea.get());
    // The hook captures the container by reference and does nothing once the screen area is gone.
    c.hooks.veilGamePicture = [&c](bool veiled) {
        if (c.screenArea)
            c.screenArea->setVeiled(veiled);
    };
    return true;
}

bool createAreaExecutors(SystemContainer& c)
{
    c.screenCmdExecutor = std::make_shared<ScreenCmdExecutor>(c.screenArea.get(), c.execSpeed);
    registerExecutor(c, *c.screenCmdExecutor);
    c.graphCmdExecutor
        = std::make_shared<GraphCmdExecutor>(c.graphArea.get(), c.execSpeed, c.reader.get(), c.layerManager);
    registerExecutor(c, *c.graphCmdExecutor);
    c.addGameHolder(c.graphCmdExecutor.get());
    return true;
}

bool createColorLayers(SystemContainer& c)
{
    if (c.layerManager)
        c.layerManager->addLayerType(std::make_shared<ColorLayerType>());
    c.colorLayerCmdExecutor = std::make_shared<ColorLayerCmdExecutor>(c.layerManager);
    registerExecutor(c, *c.colorLayerCmdExecutor);
    return true;
}

}

void contributeScreenSteps(InitChain& chain)
{
    chain.add(38, createAreas);
    chain.add(39, createAreaExecutors);
    chain.add(44, createColorLayers);
}

}
