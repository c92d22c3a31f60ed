// The demo game's source: a title screen and one short scene, assembled into demo.vyr5.
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/OptionNode.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "demo/DemoIds.h"
#include "tools/assembler/Assembler.h"

using tyr::test::CommandAssembler;
using tyr::test::OptionNode;
using tyr::test::ScenarioBuilder;
using tyr::test::TypeNode;
using Op = CommandAssembler;

namespace {

using namespace demo;

// Graph transitions.
constexpr int32_t Cut = 0;
constexpr int32_t CrossFade = 4;

void declareResources(ScenarioBuilder& game)
{
    auto image = [&game](const std::string& name, const char* path, int32_t index) {
        game.resources().add(name, "image", "file-iar", { { "path", std::string(path) }, { "arc-index", index } });
    };
    image("title", "img\\title.iar", 0);
    image("day", "img\\scene.iar", 0);
    image("dusk", "img\\scene.iar", 1);
    for (int32_t i = 0; i < MarkFrames; ++i)
        image("mark" + std::to_string(i), "img\\mark.iar", i);
}

void declareOptions(ScenarioBuilder& game)
{
    game.option("CODE_CMD_SYSTEM_NAME", OptionNode::string(u"tyr5+album"));
    game.option("CODE_CMD_COMPATIBLE_VER", OptionNode::integer(20));
    game.option("CODE_CMD_EXTENSION_VER", OptionNode::integer(3));
    game.option("Title", OptionNode::string(u"星の庭 — a Tyr5 demo"));
    game.option("Registry",
        OptionNode::map({ { "Manufacturer", OptionNode::string(u"Tyr5") }, { "Application", OptionNode::string(u"Demo") } }));
    game.option("MainWindow",
        OptionNode::map({ { "ClientWidth", OptionNode::integer(800) }, { "ClientHeight", OptionNode::integer(600) } }));
}

// A background picture shown through a transition (graph layer 0; every other graph layer goes).
void showBackground(CommandAssembler& c, int32_t image, int32_t effect, int32_t durationPercent = 100)
{
    c.command(0xa1, { Op::intValue(0, image), Op::intValue(1, effect), Op::intValue(6, durationPercent) });
}

void wait(CommandAssembler& c, int32_t ms)
{
    c.command(0x3c, { Op::intValue(0, ms) });
}

void buildDemo(ScenarioBuilder& game)
{
    declareOptions(game);
    declareResources(game);
    uint32_t variables = game.type("Game", TypeNode::record({ { "choice", TypeNode::primitive(2) } }));
    game.variables(int32_t(variables), int32_t(variables));

    CommandAssembler c(game.code());
    auto start = c.newLabel();
    game.section("main", start);
    c.bind(start);
    c.command(0xa0, { Op::intValue(0, 0), Op::intValue(1, 0), Op::intValue(2, ScreenWidth), Op::intValue(3, ScreenHeight) });

    // Title.
    showBackground(c, Title, CrossFade);
    wait(c, 1500);

    // The scene.
    showBackground(c, Day, CrossFade);
    wait(c, 1500);
    showBackground(c, Dusk, CrossFade, 200);
    wait(c, 1500);
    c.end();
}

}

int main(int argc, char** argv)
{
    return tyr::tools::runAssembler(argc, argv, buildDemo);
}
