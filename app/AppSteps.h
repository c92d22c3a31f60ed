#pragma once

namespace tyr {

class InitChain;

// The steps the application shell builds itself: the scenario runtime's objects, the screen, the
// screen input component and flipper, the user commands, the wait and clipboard commands, the
// external command receiver and the binding of the scenario's native imports.
void contributeAppSteps(InitChain& chain);

}
