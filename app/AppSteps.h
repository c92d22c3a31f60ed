#pragma once

namespace tyr {

class InitChain;
class VyrReader;

// The steps the application shell builds itself: the scenario runtime's objects, the screen, the
// screen input component and flipper, the user commands, the wait and clipboard commands, the
// external command receiver and the binding of the scenario's native imports.
void contributeAppSteps(InitChain& chain);

// Puts the fullscreen mode stored in the game's settings into the process-wide display settings:
// "FullscreenWidth" and "FullscreenHeight" when both are not 0, "FullscreenBits" and
// "FullscreenFreq" each when not 0, "FullscreenStretchMethod" when 0 or more. Settings that do not
// open leave the record as it is.
void applyStoredFullscreenMode(const VyrReader* reader);

}
