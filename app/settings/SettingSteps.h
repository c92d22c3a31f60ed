#pragma once

namespace tyr {

class InitChain;

// The steps of the user settings: the user-setting manager and its commands and natives, the
// scenario's declared items, the built-in items of the window, the screen and the message speed,
// the stored settings (loaded near the end of the chain, written at exit) and the remapping items.
void contributeSettingSteps(InitChain& chain);

}
