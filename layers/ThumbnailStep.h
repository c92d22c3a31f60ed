#pragma once

namespace tyr {

class InitChain;

// Init step 65: the "thumbnail" summary of save files, a picture of the screen area.
void contributeThumbnailStep(InitChain& chain);

}
