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
[[maybe_unused]] constexpr int32_t Cut = 0;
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
    game.resources().add("music", "audio", "file-war", { { "path", std::string("sound\\music.war") }, { "arc-index", 0 } });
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

// The click wait at the end of a message: the mark shows after the text until the player clicks
// or presses Enter.
void clickWait(CommandAssembler& c)
{
    c.command(0x60);
}

// The wait mark's frames, for click waits (0x61) and for choices (0x72): 80 ms each.
void setUpWaitMarks(CommandAssembler& c)
{
    for (uint16_t code : { uint16_t(0x61), uint16_t(0x72) }) {
        std::vector<Op::Operand> frames { Op::intValue(0, 80) };
        for (int32_t i = 0; i < MarkFrames; ++i)
            frames.push_back(Op::intValue(1, MarkFirst + i));
        c.command(code, frames);
    }
}

// The music: the tune loops until it is stopped.
void playMusic(CommandAssembler& c)
{
    c.command(0x110, { Op::intValue(0, MusicSound), Op::intValue(2, Music) });
}

void stopMusic(CommandAssembler& c, int32_t fadeMs)
{
    c.command(0x111, { Op::intValue(0, MusicSound), Op::intValue(1, fadeMs) });
}

// One choice in the message window; choosing it jumps to the label.
void choice(CommandAssembler& c, const std::u16string& text, CommandAssembler::Label target)
{
    c.command(0x71, { str(1, text), Op::codeAddress(2, target) });
}

// Lets the player choose among the choices added since the last selection.
void choose(CommandAssembler& c)
{
    c.command(0x70);
}

void jump(CommandAssembler& c, CommandAssembler::Label target)
{
    c.command(2, { Op::codeAddress(1, target) });
}

void buildDemo(ScenarioBuilder& game)
{
    g_int16Type = game.type("int16", TypeNode::primitive(1));
    declareOptions(game);
    declareResources(game);
    uint32_t variables = game.type("Game", TypeNode::record({ { "unused", TypeNode::primitive(2) } }));
    game.variables(int32_t(variables), int32_t(variables));

    CommandAssembler c(game.code());
    auto start = c.newLabel(), title = c.newLabel(), menu = c.newLabel(), withContinue = c.newLabel();
    auto scene = c.newLabel(), flowers = c.newLabel(), sky = c.newLabel(), saved = c.newLabel();
    auto resume = c.newLabel(), ending = c.newLabel(), load = c.newLabel(), quit = c.newLabel();
    game.section("main", start);
    c.bind(start);
    c.command(0xa0, { Op::intValue(0, 0), Op::intValue(1, 0), Op::intValue(2, ScreenWidth), Op::intValue(3, ScreenHeight) });
    setUpMessageWindow(c);
    setUpWaitMarks(c);

    // The title: "continue" is offered only when slot 1 holds a save of this game.
    c.bind(title);
    newPage(c);
    showBackground(c, Title, CrossFade);
    c.command(0x46, { Op::codeAddress(0, withContinue), Op::codeAddress(1, menu), Op::intValue(2, SaveSlot) });
    c.bind(withContinue);
    choice(c, u"はじめから　", scene);
    choice(c, u"つづきから　", load);
    choice(c, u"おわる", quit);
    choose(c);
    c.bind(menu);
    choice(c, u"はじめから　", scene);
    choice(c, u"おわる", quit);
    choose(c);

    // The scene.
    c.bind(scene);
    newPage(c);
    playMusic(c);
    showBackground(c, Day, CrossFade);
    say(c, u"春の午後、");
    ruby(c, u"星の庭", u"ほしのにわ");
    say(c, u"には風がやわらかく吹いていた。");
    clickWait(c);
    newPage(c);
    say(c, u"「また来たのね」と、花の向こうで誰かが笑った。");
    clickWait(c);
    newPage(c);
    say(c, u"「今日は何を見に来たの？」");
    c.command(0x1F8); // a new line
    choice(c, u"花を見に　", flowers);
    choice(c, u"空を見に", sky);
    choose(c);

    c.bind(flowers);
    newPage(c);
    say(c, u"足もとでは、小さな花がいっせいに揺れていた。");
    clickWait(c);
    jump(c, saved);

    c.bind(sky);
    newPage(c);
    showBackground(c, Dusk, CrossFade, 200);
    say(c, u"見上げるうちに日は傾き、空は夕暮れの色に染まった。");
    clickWait(c);

    // Saved to slot 1: a save that succeeds goes on at "resume", as the saved game does when it is
    // loaded; one that fails goes on right after the command.
    c.bind(saved);
    c.command(0x40, { Op::intValue(0, SaveSlot), Op::codeAddress(3, resume) });
    newPage(c);
    say(c, u"記録を残せませんでした。");
    clickWait(c);
    jump(c, ending);
    c.bind(resume);
    newPage(c);
    say(c, u"ここまでの記録を残しました。");
    clickWait(c);
    c.bind(ending);
    stopMusic(c, 1000);
    jump(c, title);

    // "continue" loads slot 1: the game goes on after its save.
    c.bind(load);
    c.command(0x42, { Op::intValue(0, SaveSlot) });
    c.bind(quit);
    c.end();
}

}

int main(int argc, char** argv)
{
    // Option strings in Shift_JIS, text and strings in UTF-16.
    return tyr::tools::runAssembler(argc, argv, buildDemo, 932, 1200, 1200);
}
