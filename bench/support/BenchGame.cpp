/*
 * Builds the headless engine that BenchGame declares. It sets SDL's dummy drivers, writes a
 * scenario made with ScenarioBuilder into a temporary folder and reads it with VyrReader. Every
 * init step is then contributed to the chain and run by initSystem. The destructor removes the
 * folder, ignoring errors.
 */
#include "bench/support/BenchGame.h"

#include "app/context/ContextManager.h"
#include "layers/ScreenArea.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/OptionNode.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tyr::bench {

namespace {

std::u16string wide(const std::string& path) { return std::u16string(path.begin(), path.end()); }

}

BenchGame::BenchGame(const std::string& name)
{
    // No window and no sound card: the init chain runs headless.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // The overwrite flag 0 lets a driver already chosen in the environment win.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string pattern = "/tmp/tyr5-" + name + "-XXXXXX";
    // mkdtemp replaces the XXXXXX in pattern in place, so on success pattern holds the created
    // folder's name.
    folder = mkdtemp(pattern.data()) ? pattern : "/tmp";
    test::ScenarioBuilder builder;
    uint32_t record = builder.type("Game", test::TypeNode::record({ { "a", test::TypeNode::primitive(2) } }));
    builder.variables(int32_t(record), int32_t(record));
    builder.option("Title", test::OptionNode::string(u"Bench"));
    builder.code().end();
    std::vector<uint8_t> bytes = builder.bytes();
    std::string scenario = folder + "/bench.vyr5";
    std::ofstream(scenario, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The reader is set before initSystem, which runs over c; the result of readFile is not looked
    // at.
    c.reader = std::make_shared<VyrReader>();
    c.reader->readFile(wide(scenario));
    contributeAllSteps(chain);
    // Any failed init step ends the process.
    if (!c.initSystem(chain))
        std::abort();
    c.contextManager->setDirectory(wide(folder));
    // Without a window the screen has no size: the game's.
    c.screenArea->setRectXYWH(0, 0, 800, 600);
}

BenchGame::~BenchGame()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::u16string BenchGame::path(const std::string& name) const { return wide(folder + "/" + name); }

}
