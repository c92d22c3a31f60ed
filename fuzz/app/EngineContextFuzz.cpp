// Loads arbitrary bytes as a game or a system context file of a whole running game: every
// library's holders (layers of every kind, the message windows, audio, timers, events, read marks,
// album states, ...) read their records through the context manager over an assembled scenario,
// then the game runs a little, draws its screen and saves again. The first input byte chooses
// the kind of file (bit 0: system context); the rest is the file. Nothing may crash, hang or
// allocate beyond what the file's size allows, and a game context that loads must save again.
#include "fuzz/app/EngineScene.h"

#include <cstdio>
#include <cstdlib>

namespace {

tyr::fuzz::EngineScene& scene()
{
    static tyr::fuzz::EngineScene* engine = [] {
        auto* made = new tyr::fuzz::EngineScene();
        if (!made->started()) {
            std::fprintf(stderr, "the engine did not start\n");
            std::abort();
        }
        return made;
    }();
    return *engine;
}

void writeFile(const std::u16string& path, const uint8_t* data, size_t size)
{
    std::string narrow(path.begin(), path.end());
    if (FILE* f = std::fopen(narrow.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    tyr::fuzz::EngineScene& engine = scene();
    tyr::SystemContainer& c = engine.system();
    tyr::ContextManager& manager = engine.contexts();
    // Every input starts from a new game.
    if (c.hooks.resetGameContext)
        c.hooks.resetGameContext(true);
    else
        manager.reset(true);
    if (data[0] & 1) {
        const std::u16string path = manager.getContextFilePath(manager.systemContextFileName());
        writeFile(path, data + 1, size - 1);
        manager.loadSystemContext();
        engine.settle(2, 20);
        engine.paint();
        manager.saveSystemContext();
    } else {
        const std::u16string path = manager.getContextFilePath(u"fuzz.sdt");
        writeFile(path, data + 1, size - 1);
        manager.readFileSummary(path);
        if (manager.load(path)) {
            engine.settle(4, 30);
            engine.paint();
            if (!manager.takeSnapshot(false) || !manager.save(manager.getContextFilePath(u"again.sdt")))
                std::abort();
        }
    }
    return 0;
}
