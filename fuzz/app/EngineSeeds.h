#pragma once

#include "fuzz/app/EngineScene.h"
#include "fuzz/support/Seeds.h"

#include <fstream>
#include <iterator>

namespace tyr::fuzz {

// The engine-context target's seeds: the game context file and the system context file that the
// engine itself writes after play(), each behind its mode byte (0: game, 1: system), and the game
// context of a game that has just started.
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
    const std::u16string fresh = manager.getContextFilePath(u"fresh.sdt");
    if (manager.takeSnapshot(false) && manager.save(fresh))
        keep("fresh", 0, fresh);
    engine.play();
    const std::u16string played = manager.getContextFilePath(u"played.sdt");
    if (manager.takeSnapshot(false) && manager.save(played))
        keep("played", 0, played);
    else
        seeds.refuse("app_engine_context", "played");
    if (manager.saveSystemContext())
        keep("system", 1, manager.getContextFilePath(manager.systemContextFileName()));
    else
        seeds.refuse("app_engine_context", "system");
}

}
