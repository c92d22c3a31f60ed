// The demo game's source: a title screen and one short scene, assembled into demo.vyr5.
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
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
    image("frame", "img\\frame.iar", 0);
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

// Scenario strings are UTF-16 (the VM's string code page is 1200): arrays of int16 units.
uint32_t g_int16Type = 0;

Op::Operand str(uint8_t tag, const std::u16string& text)
{
    std::u32string units(text.begin(), text.end());
    uint32_t type = g_int16Type;
    return Op::expression(tag, [type, units](tyr::test::ExpressionAssembler& e) { e.pushString(type, units, 2); });
}

// The built-in message window: its frame, the text rectangle inside it and the character style.
void setUpMessageWindow(CommandAssembler& c)
{
    const uint8_t attr = 16; // window operands from 16 on are layer attributes
    c.command(0x1F1, { Op::intValue(2, 28), Op::intValue(3, 22), Op::intValue(4, 664), Op::intValue(5, 110),
                         Op::intValue(10, Frame), Op::doubleValue(attr + 1, MessageX), Op::doubleValue(attr + 2, MessageY) });
    c.command(0x200, { str(1, u"IPAPGothic"), Op::intValue(4, 24), Op::intValue(5, 0xFFFFFF) });
    c.command(0x20C); // a shadow under the text
    c.command(0x1FA, { str(1, u"IPAPGothic"), Op::intValue(4, 12), Op::intValue(5, 0xFFF0C0) });
}

// Text in the message window (the typewriter shows it; the script goes on when it has).
void say(CommandAssembler& c, const std::u16string& text)
{
    c.text(text);
}

void ruby(CommandAssembler& c, const std::u16string& base, const std::u16string& reading)
{
    c.command(0x1F9, { str(1, base), str(2, reading) });
}

// A fresh page (no rewind snapshot).
void newPage(CommandAssembler& c)
{
    c.command(0x21A, { Op::boolValue(2, false) });
}

void wait(CommandAssembler& c, int32_t ms)
{
    c.command(0x3c, { Op::intValue(0, ms) });
}

void buildDemo(ScenarioBuilder& game)
{
    g_int16Type = game.type("int16", TypeNode::primitive(1));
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
    setUpMessageWindow(c);
    say(c, u"春の午後、");
    ruby(c, u"星の庭", u"ほしのにわ");
    say(c, u"には風がやわらかく吹いていた。");
    wait(c, 1500);
    newPage(c);
    say(c, u"「また来たのね」と、花の向こうで誰かが笑った。");
    wait(c, 1500);
    newPage(c);
    showBackground(c, Dusk, CrossFade, 200);
    say(c, u"やがて日は傾き、庭は夕暮れの色に染まった。");
    wait(c, 1500);
    c.end();
}

}

int main(int argc, char** argv)
{
    // Option strings in Shift_JIS, text and strings in UTF-16.
    return tyr::tools::runAssembler(argc, argv, buildDemo, 932, 1200, 1200);
}
