#pragma once

#include "app/SystemContainer.h"
#include "core/TimerTask.h"
#include "core/Window.h"

#include <cstdint>

namespace tyr::test {

// Ends a game that would no longer move: scheduled well past the time the game should take, its run
// marks the game stuck and closes the main window, so that the test goes on and fails instead of
// hanging.
struct GameGuard final : ruvo::core::TimerTask {
    // Long enough for a game of a test to move on however loaded the machine is: the guard only
    // catches a game that no longer moves.
    static constexpr uint32_t kPatienceMs = 60000;

    void run() override
    {
        stuck = true;
        if (system && system->mainWindow())
            system->mainWindow()->destroy();
    }
    SystemContainer* system { nullptr };
    bool stuck { false };
};

}
