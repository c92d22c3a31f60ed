#include "layers/LayerCoreSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "layers/LayerManager.h"
#include "layers/motion/Camera3DCmdExecutor.h"
#include "layers/motion/Camera3DManager.h"
#include "ui/Screen2DByWindow.h"

#include <memory>

namespace tyr {

namespace {

// Without a screen size (a chain run without a window) the cameras take the layout size of the
// built-in interface, so that camera 0 still has a usable viewport.
constexpr int32_t kFallbackWidth = 800;
constexpr int32_t kFallbackHeight = 600;

}

void contributeLayerCoreSteps(InitChain& chain)
{
    chain.add(36, [](SystemContainer& c) {
        int32_t width = c.screen ? c.screen->getWidth() : 0;
        int32_t height = c.screen ? c.screen->getHeight() : 0;
        if (width <= 0 || height <= 0) {
            width = kFallbackWidth;
            height = kFallbackHeight;
        }
        c.cameraManager = std::make_shared<Camera3DManager>(width, height);
        // Before the layer manager: loading the cameras drops their listeners, and the layers' 3D
        // transforms listen again as the layers load.
        c.addGameHolder(c.cameraManager.get());
        if (c.variables) {
            c.cameraCmdExecutor = std::make_shared<Camera3DCmdExecutor>(*c.cameraManager, *c.variables);
            registerExecutor(c, *c.cameraCmdExecutor);
        }
        return true;
    });
    chain.add(37, [](SystemContainer& c) {
        c.layerManager = std::make_shared<LayerManager>();
        c.addGameHolder(c.layerManager.get());
        return true;
    });
}

}
