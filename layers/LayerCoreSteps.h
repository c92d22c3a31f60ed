#pragma once

namespace tyr {

class InitChain;

// Fills the init chain's steps of the layer core: 36, the cameras and their commands; 37, the layer
// manager.
void contributeLayerCoreSteps(InitChain& chain);

}
