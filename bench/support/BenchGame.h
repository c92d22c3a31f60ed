#pragma once

#include "app/InitChain.h"
#include "app/SystemContainer.h"

#include <string>

namespace tyr::bench {

// A headless game for the benchmarks that need the whole engine: a scenario with one record variable
// and the title "Bench", assembled into a fresh temporary folder, the whole init chain run over it
// (SDL's dummy video and audio drivers unless others are chosen), the save files in that folder and
// the screen area 800 x 600. The folder goes with the game. Aborts when the engine cannot start.
struct BenchGame {
    // The folder is /tmp/tyr5-<name>-XXXXXX.
    explicit BenchGame(const std::string& name);
    ~BenchGame();
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    // A file of the folder.
    std::u16string path(const std::string& name) const;

    std::string folder;
    SystemContainer c;
    InitChain chain;
};

}
