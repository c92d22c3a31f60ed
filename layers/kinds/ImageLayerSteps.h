#pragma once

namespace tyr {

class InitChain;

// Fills the init chain's steps of the layer commands and the image layer: 37, the layer-manager
// commands and natives (after the layer manager); 43, the image layer type, its commands and the
// filter natives.
void contributeImageLayerSteps(InitChain& chain);

}
