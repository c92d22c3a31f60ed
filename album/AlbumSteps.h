#pragma once

namespace tyr {

class InitChain;

// The album's start-up steps: 91, the separate-window manager, the album model and window executors with the seen and check
// state holders and the shutdown hooks; 101, the album settings.
void contributeAlbumSteps(InitChain& chain);

}
