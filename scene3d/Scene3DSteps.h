#pragma once

namespace tyr {

class InitChain;

// The 3D scene's start-up step: 50, the mesh layer type and its commands.
void contributeScene3DSteps(InitChain& chain);

}
