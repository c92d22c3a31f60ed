#pragma once

namespace tyr {

class InitChain;

// Fills the init chain's step 51: the camera layer type and its commands.
void contributeCamera3DLayerSteps(InitChain& chain);

}
