// The demo game's source: a title screen and one short scene, assembled into demo.vyr5.
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/OptionNode.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "demo/DemoIds.h"
#include "demo/DemoNightScene.h"
#include "tools/assembler/Assembler.h"

#include <functional>

using tyr::test::CommandAssembler;
using tyr::test::ExpressionAssembler;
using tyr::test::OptionNode;
using tyr::test::ScenarioBuilder;
using tyr::test::TypeNode;
using Op = CommandAssembler;

namespace {

using namespace demo;

// Graph transitions.
[[maybe_unused]] constexpr int32_t Cut = 0;
constexpr int32_t CrossFade = 4;

// The colour of choice text. The highlight under the pointer lays half-transparent red over the
// text and the frame alike, which brings any two colours closer; white on the nearly opaque,
// nearly black frame keeps the lit choice about as readable as it can be (4.1:1).
constexpr int32_t ChoiceColour = 0xFFFFFF;

// Read marks: every page of the story gets the next number; the count goes into the options.
int32_t g_markCount = 0;

void declareResources(ScenarioBuilder& game)
{
    auto image = [&game](const std::string& name, const char* path, int32_t index) {
        game.resources().add(name, "image", "file-iar", { { "path", std::string(path) }, { "arc-index", index } });
    };
    auto audio = [&game](const std::string& name, const char* path, int32_t index) {
        game.resources().add(name, "audio", "file-war", { { "path", std::string(path) }, { "arc-index", index } });
    };
    image("title", "img\\title.iar", 0);
    image("day", "img\\scene.iar", 0);
    image("dusk", "img\\scene.iar", 1);
    image("frame", "img\\frame.iar", 0);
    for (int32_t i = 0; i < MarkFrames; ++i)
        image("mark" + std::to_string(i), "img\\mark.iar", i);
    audio("music", "sound\\music.war", 0);
    for (int32_t i = 0; i < VoiceCount; ++i)
        audio("voice" + std::to_string(i), "sound\\voice.war", i);
    audio("chime", "sound\\chime.war", 0);
}

OptionNode text(const char16_t* value)
{
    return OptionNode::string(value);
}

OptionNode list(std::initializer_list<const char16_t*> names)
{
    std::vector<OptionNode> nodes;
    for (const char16_t* name : names)
        nodes.push_back(text(name));
    return OptionNode::tuple(std::move(nodes));
}

// What the player may do besides reading: the keys and buttons, the right-click menu, the
// configuration window's tabs and the sound classes its sliders set.
void declarePlayerOptions(ScenarioBuilder& game)
{
    // The keys the README lists. Ctrl skips while held; the right button and Esc open the menu,
    // the wheel turned up the message history.
    game.option("InitialKeyMap",
        list({ u"MouseRButton:Scenario.MainMenu", u"Esc:Scenario.MainMenu",
            u"MouseWheelPositive:Scenario.MessageHistory", u"B:Scenario.MessageHistory", u"S:Scenario.Save",
            u"L:Scenario.Load", u"F5:Scenario.QuickSave", u"F9:Scenario.QuickLoad", u"C:Scenario.Config",
            u"A:Scenario.AutoClickToggle", u"F:Scenario.FastForwardToggle", u"Ctrl:Scenario.FastForwardOn",
            u"/Ctrl:Scenario.FastForwardOff", u"H:Scenario.HideFrames", u"V:Scenario.ReplayLastVoice",
            u"T:Scenario.Restart", u"Q:Scenario.Exit" }));

    auto single = [](const char16_t* command, const char16_t* name) {
        return OptionNode::map({ { "Type", text(u"Single") }, { "On", text(command) }, { "Name", text(name) } });
    };
    auto toggle = [](const char16_t* on, const char16_t* off, const char16_t* name) {
        return OptionNode::map({ { "Type", text(u"Toggle") }, { "On", text(on) }, { "Off", text(off) }, { "Name", text(name) } });
    };
    game.option("MainMenu",
        OptionNode::map({ { "Items",
            OptionNode::tuple({ text(u"Save"), text(u"Load"), text(u"QuickSave"), text(u"QuickLoad"), text(u"Config"),
                text(u"MessageHistory"), toggle(u"AutoClickOn", u"AutoClickOff", u"オートモード"),
                toggle(u"FastForwardOn", u"FastForwardOff", u"スキップ"), text(u"HideFrames"),
                single(u"Restart", u"タイトルへ"), text(u"Exit"), text(u"MainMenuCancel") }) } }));

    auto tab = [](const char16_t* name, const char16_t* type, std::vector<OptionNode::Entry> more = {}) {
        std::vector<OptionNode::Entry> entries { { "Name", text(name) }, { "Type", text(type) } };
        for (auto& entry : more)
            entries.push_back(std::move(entry));
        return OptionNode::map(std::move(entries));
    };
    game.option("ConfigWindow",
        OptionNode::map({ { "MessagePreviewMessage", text(u"星の庭へようこそ。文字の速さはこのくらいです。") },
            { "Tabs",
                OptionNode::tuple({ tab(u"一般", u"General",
                                        { { "Items",
                                            list({ u"UserMessageSpeed", u"@MessagePreview", u"-", u"AutoClickWait",
                                                u"AutoClickVoiceEnabled", u"-", u"FastForwardAlways", u"FastForwardSpeed", u"-",
                                                u"RightClickCommand", u"DefaultSaveLoadMethod", u"ScreenMode" }) } }),
                    tab(u"サウンド", u"Audio"), tab(u"キー", u"Key") }) } }));

    auto soundClass = [](int32_t id, int32_t parent, const char16_t* name, int32_t testResource) {
        std::vector<OptionNode::Entry> entries { { "Id", OptionNode::integer(id) }, { "Name", text(name) } };
        if (parent >= 0)
            entries.emplace_back("Parent", OptionNode::integer(parent));
        if (testResource >= 0) {
            entries.emplace_back("TestResource", OptionNode::resource(uint32_t(testResource)));
            entries.emplace_back("TestAudioId", OptionNode::integer(900 + id));
        }
        return OptionNode::map(std::move(entries));
    };
    game.option("AudioClasses",
        OptionNode::tuple({ soundClass(AllClass, -1, u"全体", -1), soundClass(MusicClass, AllClass, u"音楽", -1),
            soundClass(VoiceClass, AllClass, u"ボイス", VoiceFirst), soundClass(EffectClass, AllClass, u"効果音", Chime) }));

    // The history window and "replay voice" play voices in the voice class, on sounds of their own.
    game.option("UserCmdMsgHist",
        OptionNode::map({ { "CopyEnabled", OptionNode::integer(1) }, { "AudioClassId", OptionNode::integer(VoiceClass) },
            { "AudioObjectId", OptionNode::integer(ReplaySoundFirst) } }));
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
    declarePlayerOptions(game);
}

// The read marks, in one zone so that a rebuilt demo keeps what the player has read.
void declareReadMarks(ScenarioBuilder& game)
{
    game.option("CPM_COUNT", OptionNode::integer(g_markCount));
    game.option("CPM_ZONES",
        OptionNode::tuple({ OptionNode::map({ { "Name", text(u"story") }, { "IdLower", OptionNode::integer(0) },
            { "IdUpper", OptionNode::integer(g_markCount) } }) }));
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
    return Op::expression(tag, [type, units](ExpressionAssembler& e) { e.pushString(type, units, 2); });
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

// A page's text passes its read mark first: the mark before it then counts as read, and skipping
// runs on while the marks it meets were read before.
void readMark(CommandAssembler& c)
{
    c.command(0x39, { Op::intValue(0, g_markCount++) });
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

// The voice of the page before ends when the next page begins.
void stopVoice(CommandAssembler& c)
{
    c.command(0x111, { Op::intValue(0, VoiceSound), Op::intValue(1, 0) });
}

// A fresh page. A story page is a save point: the player's saves start it again; and the voice of
// the page before ends with it.
void newPage(CommandAssembler& c, bool savePoint = false)
{
    c.command(0x21A, { Op::boolValue(2, savePoint) });
    if (savePoint)
        stopVoice(c);
}

// The click wait at the end of a message: the mark shows after the text until the player clicks
// or presses Enter.
void clickWait(CommandAssembler& c)
{
    c.command(0x60);
}

// A story page: a new page with its read mark, the text and its click wait.
void page(CommandAssembler& c, const std::u16string& text)
{
    newPage(c, true);
    readMark(c);
    say(c, text);
    clickWait(c);
}

// A voice for the line that follows: it starts with the text, the history keeps it for replay,
// and auto mode waits for it to end.
void voice(CommandAssembler& c, int32_t index)
{
    c.command(0x110, { Op::intValue(0, VoiceSound), Op::intValue(1, VoiceClass), Op::intValue(2, VoiceFirst + index) });
    c.command(0x82, { Op::intValue(0, VoiceFirst + index), Op::intValue(1, VoiceClass) });
    c.command(0x68, { Op::intValue(0, VoiceSound) });
}

// A voiced story page.
void voiced(CommandAssembler& c, int32_t index, const std::u16string& text)
{
    newPage(c, true);
    readMark(c);
    voice(c, index);
    say(c, text);
    clickWait(c);
}

// The wait mark's frames for click waits (0x61): 80 ms each. Choices (0x72) show no mark: they wait
// for a choice, not for a click, and light up under the pointer.
void setUpWaitMarks(CommandAssembler& c)
{
    std::vector<Op::Operand> frames { Op::intValue(0, 80) };
    for (int32_t i = 0; i < MarkFrames; ++i)
        frames.push_back(Op::intValue(1, MarkFirst + i));
    c.command(0x61, frames);
    c.command(0x72);
}

// The music: the tune loops until it is stopped.
void playMusic(CommandAssembler& c)
{
    c.command(0x110, { Op::intValue(0, MusicSound), Op::intValue(1, MusicClass), Op::intValue(2, Music) });
}

void stopMusic(CommandAssembler& c, int32_t fadeMs)
{
    c.command(0x111, { Op::intValue(0, MusicSound), Op::intValue(1, fadeMs) });
}

void playChime(CommandAssembler& c)
{
    c.command(0x110, { Op::intValue(0, EffectSound), Op::intValue(1, EffectClass), Op::intValue(2, Chime) });
}

// One choice in the message window; choosing it jumps to the label.
void choice(CommandAssembler& c, const std::u16string& text, CommandAssembler::Label target)
{
    c.command(0x71, { str(1, text), Op::codeAddress(2, target), Op::intValue(4, ChoiceColour) });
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

// Jumps when the expression holds.
void jumpIf(CommandAssembler& c, CommandAssembler::Label target, const std::function<void(ExpressionAssembler&)>& condition)
{
    c.command(2, { Op::expression(0, condition), Op::codeAddress(1, target) });
}

// Evaluates an expression for its effect (an assignment).
void run(CommandAssembler& c, const std::function<void(ExpressionAssembler&)>& effect)
{
    c.command(0x10, { Op::expression(1, effect) });
}

// A millisecond wait the player cannot skip.
void pauseFor(CommandAssembler& c, int32_t ms)
{
    c.command(0x3c, { Op::intValue(0, ms), Op::boolValue(1, true), Op::boolValue(2, false) });
}

// The player's name is asked once, on the first start of the story, and kept with the system
// variables; an empty answer gives the traveller's name.
void askNameOnce(CommandAssembler& c)
{
    auto done = c.newLabel();
    jumpIf(c, done, [](ExpressionAssembler& e) { e.presetReference(1).member(NameAsked).loadI32(); });
    c.command(0x150, { str(0, u"あなたの名前を教えてください。（空のままなら「旅の人」）"),
                         Op::expression(1, [](ExpressionAssembler& e) { e.presetReference(1).member(PlayerName); }),
                         Op::intValue(2, 20), Op::intValue(3, 10) });
    run(c, [](ExpressionAssembler& e) { e.presetReference(1).member(NameAsked).pushInt(1).storeI32(); });
    jumpIf(c, done, [](ExpressionAssembler& e) { e.presetReference(1).member(PlayerName).loadObject().arrayLength(); });
    const std::u16string fallback = DefaultName;
    std::u32string units(fallback.begin(), fallback.end());
    uint32_t type = g_int16Type;
    run(c, [type, units](ExpressionAssembler& e) { e.presetReference(1).member(PlayerName).pushString(type, units, 2).storeObject(); });
    c.bind(done);
}

// The player's name in the text, as the typewriter shows it.
void sayName(CommandAssembler& c)
{
    c.command(0x1F6, { Op::expression(2, [](ExpressionAssembler& e) { e.presetReference(1).member(PlayerName).loadObject(); }) });
}

void buildDemo(ScenarioBuilder& game)
{
    g_int16Type = game.type("int16", TypeNode::primitive(1));
    declareOptions(game);
    declareResources(game);
    uint32_t variables = game.type("Game", TypeNode::record({ { "unused", TypeNode::primitive(2) } }));
    uint32_t system = game.type("System", TypeNode::record({ { "nameAsked", TypeNode::primitive(2) }, { "name", TypeNode::primitive(6) } }));
    game.variables(int32_t(variables), int32_t(system));

    CommandAssembler c(game.code());
    auto start = c.newLabel(), title = c.newLabel(), menu = c.newLabel(), withContinue = c.newLabel();
    auto scene = c.newLabel(), flowers = c.newLabel(), sky = c.newLabel(), saved = c.newLabel();
    auto resume = c.newLabel(), ending = c.newLabel(), load = c.newLabel(), quit = c.newLabel();
    auto album = c.newLabel();
    game.section("main", start);
    c.bind(start);
    c.command(0xa0, { Op::intValue(0, 0), Op::intValue(1, 0), Op::intValue(2, ScreenWidth), Op::intValue(3, ScreenHeight) });
    setUpMessageWindow(c);
    setUpWaitMarks(c);

    // The title: "continue" is offered when a slot of the save window's first page holds a save.
    c.bind(title);
    // Back at the title the read marks, the album and the name of the play so far are kept.
    c.command(0x45);
    newPage(c);
    c.command(0x219, { Op::boolValue(1, false) }); // the title's choices stay out of the history
    c.command(0x41, { Op::boolValue(0, false) }); // nothing to save on the title
    c.command(0x43, { Op::boolValue(0, true) });
    // The message window comes once the picture is in, not over the black screen it fades in from.
    c.command(0x52);
    showBackground(c, Title, CrossFade);
    c.command(0x51);
    for (int32_t slot = 0; slot < ContinueSlotsChecked; ++slot)
        c.command(0x46, { Op::codeAddress(0, withContinue), Op::intValue(2, slot) });
    jump(c, menu);
    c.bind(withContinue);
    choice(c, u"はじめから　", scene);
    choice(c, u"つづきから　", load);
    choice(c, u"アルバム　", album);
    choice(c, u"おわる", quit);
    choose(c);
    c.bind(menu);
    choice(c, u"はじめから　", scene);
    choice(c, u"アルバム　", album);
    choice(c, u"おわる", quit);
    choose(c);

    // The scene.
    c.bind(scene);
    c.command(0x219, { Op::boolValue(1, true) });
    c.command(0x41, { Op::boolValue(0, true) });
    c.command(0x44, { str(0, u"第一章　星の庭") });
    newPage(c, true);
    playMusic(c);
    showBackground(c, Day, CrossFade);
    askNameOnce(c);
    readMark(c);
    say(c, u"春の午後、");
    ruby(c, u"星の庭", u"ほしのにわ");
    say(c, u"には風がやわらかく吹いていた。");
    clickWait(c);
    newPage(c, true);
    readMark(c);
    voice(c, 0);
    say(c, u"「また来たのね、");
    sayName(c);
    say(c, u"さん」と、花の向こうで誰かが笑った。");
    clickWait(c);
    voiced(c, 1, u"「わたしはステラ。この庭の花と星の番をしているの」");
    // The night scene's pages end the voice before them and pass the story's read marks, so skip
    // runs over them once read.
    demo::playNightScene(c, game, [](CommandAssembler& c) {
        stopVoice(c);
        readMark(c);
    });
    newPage(c, true);
    readMark(c);
    say(c, u"「今日は何を見に来たの？」");
    c.command(0x1F8); // a new line
    choice(c, u"花を見に　", flowers);
    choice(c, u"空を見に", sky);
    choose(c);

    c.bind(flowers);
    playChime(c);
    page(c, u"足もとでは、小さな花がいっせいに揺れていた。");
    voiced(c, 2, u"「どの花も、あなたが来るのを待っていたのよ」");
    jump(c, saved);

    c.bind(sky);
    playChime(c);
    newPage(c, true);
    showBackground(c, Dusk, CrossFade, 200);
    readMark(c);
    say(c, u"見上げるうちに日は傾き、空は夕暮れの色に染まった。");
    clickWait(c);
    voiced(c, 3, u"「夕暮れの空は、一日でいちばんやさしい色ね」");

    // Saved to slot 1: a save that succeeds goes on at "resume", as the saved game does when it is
    // loaded; one that fails goes on right after the command.
    c.bind(saved);
    c.command(0x40, { Op::intValue(0, SaveSlot), str(2, u"物語のおわりに"), Op::codeAddress(3, resume) });
    newPage(c);
    say(c, u"記録を残せませんでした。");
    clickWait(c);
    jump(c, ending);
    c.bind(resume);
    newPage(c);
    readMark(c);
    say(c, u"ここまでの記録を残しました。");
    clickWait(c);
    c.bind(ending);
    stopMusic(c, 1000);
    jump(c, title);

    // The picture album, from the title; closing it returns to the title.
    c.bind(album);
    demo::openAlbum(c, game, title);

    // "continue" opens the load window; when the player closes it without loading, the title
    // comes back (the short wait lets the window's pause stop the script first).
    c.bind(load);
    c.command(0x42);
    pauseFor(c, 100);
    jump(c, title);
    c.bind(quit);
    c.end();
    declareReadMarks(game);
}

}

int main(int argc, char** argv)
{
    // Option strings in Shift_JIS, text and strings in UTF-16.
    return tyr::tools::runAssembler(argc, argv, buildDemo, 932, 1200, 1200);
}
