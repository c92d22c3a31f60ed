#pragma once

#include "fuzz/app/EngineScene.h"
#include "fuzz/support/Seeds.h"
#include "input/events/EventManager.h"

#include <fstream>
#include <iterator>

namespace tyr::fuzz {

// The engine-context target's seeds: game context files that the engine itself writes when the
// game has just started, after play() (its timer counting firings in a pause), while a timer
// handler runs and while the script waits for events, and the system context file, each behind
// its mode byte (0: game, 1: system).
inline void engineContextSeeds(Seeds& seeds)
{
    EngineScene engine;
    if (!engine.started()) {
        seeds.refuse("app_engine_context", "engine");
        return;
    }
    ContextManager& manager = engine.contexts();
    auto keep = [&seeds](const std::string& name, uint8_t mode, const std::u16string& path) {
        std::ifstream in(std::string(path.begin(), path.end()), std::ios::binary);
        std::string bytes(1, static_cast<char>(mode));
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes.size() < 2)
            seeds.refuse("app_engine_context", name);
        else
            seeds.save("app_engine_context", name, bytes);
    };
    auto keepGame = [&](const std::string& name) {
        const std::u16string path = manager.getContextFilePath(std::u16string(name.begin(), name.end()) + u".sdt");
        if (manager.takeSnapshot(false) && manager.save(path))
            keep(name, 0, path);
        else
            seeds.refuse("app_engine_context", name);
    };
    keepGame("fresh");
    engine.play();
    keepGame("played");
    // On past the pause, in 10 ms steps: saved while a timer handler runs, and while the script
    // waits for events with the timer still going.
    const EventManager* events = engine.system().eventManager.get();
    for (auto [name, state] : { std::pair { "handler", EventManager::InHandler }, std::pair { "waiting", EventManager::Waiting } }) {
        for (int step = 0; step < 400 && events && events->state() != state; ++step)
            engine.settle(1, 10);
        if (events && events->state() == state)
            keepGame(name);
        else
            seeds.refuse("app_engine_context", name);
    }
    if (manager.saveSystemContext())
        keep("system", 1, manager.getContextFilePath(manager.systemContextFileName()));
    else
        seeds.refuse("app_engine_context", "system");
}

}
