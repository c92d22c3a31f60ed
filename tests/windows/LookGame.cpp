/*
 * Builds a small test game on disk: an image archive of generated pictures, a test tone WAV, album
 * interface files and a compiled scenario that uses them. LookGame::write creates the folders and
 * writes the assets first. It then fills a ScenarioBuilder in a fixed order (types and variables,
 * options, resources, code) and writes the result. The Picture enum, the entry order in
 * pictureArchive and the resource order in declareResources must agree, because the script and
 * options refer to pictures by enum value. The script shows three message pages, and
 * LookGame::tail picks what follows the third.
 */
#include "tests/windows/LookGame.h"

#include "image/Image.h"
#include "image/ImageFactories.h"
#include "tests/support/album/AlbumInterface.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/audio/AudioWriters.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/OptionNode.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace tyr::test {

namespace {

using Op = CommandAssembler;

// The entries of "img/look.iar", which are also the image resources in this order.
enum Picture : int32_t {
    Background,
    MessageFrame,
    Mark0,
    Mark1,
    IconAll,
    IconMusic,
    IconVoice,
    IconEffect,
    AlbumA,
    AlbumB,
    AlbumC,
    ThumbnailA,
    ThumbnailB,
    ThumbnailC,
    PictureCount
};
// The audio resource after the pictures.
constexpr int32_t TestSound = PictureCount;

// Copies the four bytes of argb in host byte order straight to the pixel's address, so the image
// must use 4 bytes per pixel.
void setPixel(ruvo::image::Image& image, int32_t x, int32_t y, uint32_t argb)
{
    std::memcpy(image.pixelAddress(x, y), &argb, 4);
}

// Sets every pixel to the same value; zero width or height leaves the loops empty.
std::unique_ptr<ruvo::image::Image> filled(int32_t w, int32_t h, uint32_t argb)
{
    auto image = ruvo::image::createImageBARGB(w, h, true);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x)
            setPixel(*image, x, y, argb);
    }
    return image;
}

// A 16 x 16 icon: a coloured disc with a light rim on a transparent square.
std::unique_ptr<ruvo::image::Image> icon(uint32_t rgb)
{
    auto image = filled(16, 16, 0);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            // dx and dy are doubled offsets from the centre (7.5, 7.5), so the disc is symmetric
            // about a point between pixels. For example, x=1, y=7 gives dx=-13, dy=-1, d=170,
            // which is above 169 and at most 225, so that pixel is rim. x=0, y=7 gives d=226, so
            // it stays transparent.
            const int32_t dx = 2 * x - 15;
            const int32_t dy = 2 * y - 15;
            const int32_t d = dx * dx + dy * dy;
            if (d <= 13 * 13)
                setPixel(*image, x, y, 0xFF000000u | rgb);
            else if (d <= 15 * 15)
                setPixel(*image, x, y, 0xFFF0F0F0u);
        }
    }
    return image;
}

// Adds entries in exactly the Picture enum order, Background through ThumbnailC, so archive index
// equals enum value.
std::vector<uint8_t> pictureArchive(const LookGame& game)
{
    ruvo::test::IarArchive archive;
    auto add = [&archive](const ruvo::image::Image& image) {
        archive.entries.push_back(ruvo::test::makePlainEntry(image));
    };
    add(*tyr5album::test::albumTestPicture(game.width, game.height, 7));
    // A dark, half-transparent message frame with a light border.
    const int32_t frameW = game.width - 80;
    auto frame = filled(frameW, 130, 0xA0101828u);
    for (int32_t x = 0; x < frameW; ++x) {
        setPixel(*frame, x, 0, 0xFFC0C8E0u);
        setPixel(*frame, x, 129, 0xFFC0C8E0u);
    }
    for (int32_t y = 0; y < 130; ++y) {
        setPixel(*frame, 0, y, 0xFFC0C8E0u);
        setPixel(*frame, frameW - 1, y, 0xFFC0C8E0u);
    }
    add(*frame);
    // Mark0 is white and Mark1 is light blue.
    add(*filled(12, 12, 0xFFFFFFFFu));
    add(*filled(12, 12, 0xFFA0C0FFu));
    // Four icons in the order IconAll, IconMusic, IconVoice, IconEffect.
    for (uint32_t rgb : { 0x4060C0u, 0xC06040u, 0xC040A0u, 0x40A060u })
        add(*icon(rgb));
    // AlbumA to AlbumC use seeds 1 to 3 at window size.
    for (uint32_t seed : { 1u, 2u, 3u })
        add(*tyr5album::test::albumTestPicture(game.width, game.height, seed));
    // The thumbnails reuse seeds 1 to 3 at 104 x 78, so each one pairs with the album picture of
    // the same seed.
    for (uint32_t seed : { 1u, 2u, 3u })
        add(*tyr5album::test::albumTestPicture(104, 78, seed));
    return ruvo::test::writeIar(archive);
}

// Scenario strings are UTF-16 (the VM's string code page is 1200): arrays of int16 units.
struct Strings {
    // Type id of int16, set in LookGame::write before any string operand is built; the default 0
    // is only a placeholder until then.
    uint32_t int16Type { 0 };
    Op::Operand operator()(uint8_t tag, const std::u16string& text) const
    {
        // Widens each UTF-16 unit on its own, so a surrogate pair stays two separate units.
        std::u32string units(text.begin(), text.end());
        uint32_t type = int16Type;
        // The lambda holds copies of type and units, so the expression does not depend on the
        // caller's string.
        return Op::expression(tag, [type, units](ExpressionAssembler& e) { e.pushString(type, units, 2); });
    }
};

OptionNode text(const char16_t* value)
{
    return OptionNode::string(value);
}

// parent -1 leaves out Parent and iconResource -1 leaves out Icon. testSound links the class to
// the shared test sound with audio id 900 + id, for example 903 for class 3.
OptionNode soundClass(int32_t id, int32_t parent, const char16_t* name, int32_t iconResource, bool testSound)
{
    std::vector<OptionNode::Entry> entries { { "Id", OptionNode::integer(id) }, { "Name", text(name) } };
    if (parent >= 0)
        entries.emplace_back("Parent", OptionNode::integer(parent));
    if (iconResource >= 0)
        entries.emplace_back("Icon", OptionNode::resource(static_cast<uint32_t>(iconResource)));
    if (testSound) {
        entries.emplace_back("TestResource", OptionNode::resource(static_cast<uint32_t>(TestSound)));
        entries.emplace_back("TestAudioId", OptionNode::integer(900 + id));
    }
    return OptionNode::map(std::move(entries));
}

void declareOptions(ScenarioBuilder& game, const LookGame& look)
{
    // Registry settings are keyed by the application name given in LookGame.
    for (auto& [key, value] : acceptedScenarioOptions({ { "Registry", registryOption(u"Tyr5Look", look.application) } }))
        game.option(key, value);
    game.option("Title", text(u"システムウィンドウの見本"));
    game.option("MainWindow", OptionNode::map({ { "ClientWidth", OptionNode::integer(look.width) },
                                  { "ClientHeight", OptionNode::integer(look.height) } }));
    game.option("SaveOnExitEnabled", OptionNode::integer(1));
    game.option("VirtualFontMappings", OptionNode::tuple({ text(u"msg:本文フォント::IPAPGothic") }));
    game.option("UserCmdMsgHist", OptionNode::map({ { "CopyEnabled", OptionNode::integer(1) } }));
    // The right button opens the main menu; keys open the windows directly.
    game.option("InitialKeyMap",
        OptionNode::tuple({ text(u"MouseRButton:Scenario.MainMenu"), text(u"S:Scenario.Save"), text(u"L:Scenario.Load"),
            text(u"C:Scenario.Config"), text(u"H:Scenario.MessageHistory"), text(u"Q:Scenario.QuickSave") }));

    // Turns a list of names into a tuple of string nodes.
    auto items = [](std::vector<const char16_t*> names) {
        std::vector<OptionNode> nodes;
        for (const char16_t* name : names)
            nodes.push_back(text(name));
        return OptionNode::tuple(std::move(nodes));
    };
    // Name and Type always come first, and any extra entries follow in the order given.
    auto tab = [](const char16_t* name, const char16_t* type, std::vector<OptionNode::Entry> more = {}) {
        std::vector<OptionNode::Entry> entries { { "Name", text(name) }, { "Type", text(type) } };
        for (auto& entry : more)
            entries.push_back(std::move(entry));
        return OptionNode::map(std::move(entries));
    };
    // Only the General tab lists items; the Audio and Key tabs give just a name and type.
    game.option("ConfigWindow",
        OptionNode::map({ { "Tabs",
            OptionNode::tuple({ tab(u"一般", u"General",
                                    { { "Items",
                                        items({ u"ScreenMode", u"NoChangeDisplayMode", u"FitScreenInFullscreenMode",
                                            u"WindowResizable", u"-", u"UserMessageSpeed", u"@MessagePreview",
                                            u"AutoClickWait", u"AutoClickVoiceEnabled", u"-", u"FastForwardAlways",
                                            u"FastForwardAuto", u"FastForwardSpeed", u"-", u"VirtualFontName_msg",
                                            u"DefaultSaveLoadMethod", u"RightClickCommand", u"ResumeOnStartup",
                                            u"UseGameController", u"HideMouseCursor", u"SuppressScreenSaver" }) } }),
                tab(u"サウンド", u"Audio"), tab(u"キー", u"Key") }) } }));

    // Class 0 is the root; 1, 2, 4 and 5 hang under it and 3 under 2. Classes 0 and 5 have no test
    // sound, and 3 and 5 have no icon.
    game.option("AudioClasses",
        OptionNode::tuple({ soundClass(0, -1, u"全体", IconAll, false), soundClass(1, 0, u"BGM", IconMusic, true),
            soundClass(2, 0, u"ボイス", IconVoice, true), soundClass(3, 2, u"ヒロインのボイス", -1, true),
            soundClass(4, 0, u"効果音", IconEffect, true), soundClass(5, 0, u"システム音", -1, false) }));

    // Builds one menu entry that switches between two commands.
    auto toggle = [](const char16_t* on, const char16_t* off) {
        return OptionNode::map({ { "Type", text(u"Toggle") }, { "On", text(on) }, { "Off", text(off) } });
    };
    // Items appear in menu order, with a submenu before the final cancel entry.
    game.option("MainMenu",
        OptionNode::map({ { "Items",
            OptionNode::tuple({ text(u"Save"), text(u"Load"), text(u"QuickSave"), text(u"QuickLoad"),
                toggle(u"AutoClickOn", u"AutoClickOff"), toggle(u"FastForwardOn", u"FastForwardOff"),
                text(u"MessageHistory"), text(u"Config"),
                OptionNode::map({ { "Type", text(u"SubMenu") }, { "Name", text(u"その他") },
                    { "Items", items({ u"HideFrames", u"ReplayLastVoice" }) } }),
                text(u"MainMenuCancel") }) } }));
}

void declareResources(ScenarioBuilder& game)
{
    // Resource i is entry i of img/look.iar, named picture0 to picture13, which makes resource ids
    // match the Picture enum.
    for (int32_t i = 0; i < PictureCount; ++i)
        game.resources().add("picture" + std::to_string(i), "image", "file-iar",
            { { "path", std::string("img\\look.iar") }, { "arc-index", i } });
    // Added last so its position equals PictureCount, the value of TestSound.
    game.resources().add("test", "audio", "file-wav", { { "path", std::string("sound\\test.wav") } });
}

void writeCode(ScenarioBuilder& game, const LookGame& look, const Strings& str)
{
    // The start label is registered as section "main" and bound at the first command, so the
    // script begins here.
    CommandAssembler c(game.code());
    auto start = c.newLabel();
    game.section("main", start);
    c.bind(start);
    c.command(0xa0, { Op::intValue(0, 0), Op::intValue(1, 0), Op::intValue(2, look.width), Op::intValue(3, look.height) });
    // The built-in message window near the bottom, with its frame, text style, ruby style and shadow.
    const uint8_t attr = 16;
    // With a width of 800 the width operand is 664, and with a height of 600 the last operand is
    // 450.
    c.command(0x1F1, { Op::intValue(2, 28), Op::intValue(3, 22), Op::intValue(4, look.width - 136), Op::intValue(5, 100),
                         Op::intValue(10, MessageFrame), Op::doubleValue(attr + 1, 40),
                         Op::doubleValue(attr + 2, look.height - 150) });
    c.command(0x200, { str(1, u"IPAPGothic"), Op::intValue(4, 24), Op::intValue(5, 0xFFFFFF) });
    c.command(0x20C);
    c.command(0x1FA, { str(1, u"IPAPGothic"), Op::intValue(4, 12), Op::intValue(5, 0xFFF0C0) });
    // Tag 1 appears twice, once per mark picture, in enum order.
    c.command(0x61, { Op::intValue(0, 400), Op::intValue(1, Mark0), Op::intValue(1, Mark1) });
    c.command(0xa1, { Op::intValue(0, Background), Op::intValue(1, 0) });
    // The player may save and load; the saves name the scene.
    c.command(0x41, { Op::boolValue(0, true) });
    c.command(0x43, { Op::boolValue(0, true) });
    c.command(0x44, { str(0, u"第一章　星の庭") });

    // Issued before each of the three pages.
    auto newPage = [&c] { c.command(0x21A, { Op::boolValue(2, false) }); };
    newPage();
    c.text(u"春の午後、");
    // Placed between two text pieces so it falls mid-sentence on the first page.
    c.command(0x1F9, { str(1, u"星の庭"), str(2, u"ほしのにわ") });
    c.text(u"には風がやわらかく吹いていた。");
    c.command(0x60);
    newPage();
    c.text(u"「また来たのね」と、花の向こうで誰かが笑った。");
    c.command(0x60);
    newPage();
    c.text(u"「今日は何を見に来たの？」");
    // None ends on the third page's text; the other tails add commands before the final wait.
    switch (look.tail) {
    case LookGame::Tail::None:
        break;
    case LookGame::Tail::InputString:
        // The expression selects member 0 of preset reference 0; the Game record's only field,
        // name, is member 0.
        c.command(0x150, { str(0, u"あなたの名前を入力してください。"),
                             Op::expression(1, [](ExpressionAssembler& e) { e.presetReference(0).member(0); }),
                             Op::intValue(2, 20), Op::intValue(3, 16) });
        break;
    case LookGame::Tail::Album:
        // Each picture below is added under the /pictures path created here, with its thumbnail
        // and full image resources.
        c.command(0x300, { str(0, u"/pictures"), str(1, u"思い出") });
        auto picture = [&](const char16_t* path, const char16_t* title, int32_t thumbnail, int32_t image) {
            c.command(0x301, { str(0, path), str(1, title), Op::intValue(2, thumbnail), Op::intValue(3, image) });
        };
        picture(u"/pictures/garden", u"星の庭", ThumbnailA, AlbumA);
        picture(u"/pictures/dusk", u"夕暮れ", ThumbnailB, AlbumB);
        picture(u"/pictures/night", u"夜空", ThumbnailC, AlbumC);
        c.command(0x311, { Op::boolValue(1, true) });
        c.command(0x310, { str(0, u"/pictures") });
        break;
    }
    // Runs after every tail, then closes the code.
    c.command(0x60);
    c.end();
}

}

std::string LookGame::write(const std::string& folder) const
{
    // Folders are created first, since the files below are written into them.
    std::filesystem::create_directories(std::filesystem::path(folder) / "img");
    std::filesystem::create_directories(std::filesystem::path(folder) / "sound");
    std::vector<uint8_t> pictures = pictureArchive(*this);
    testsupport::writeWholeFile(folder + "/img/look.iar", std::string(pictures.begin(), pictures.end()));
    testsupport::writeWholeFile(folder + "/sound/test.wav",
        testsupport::makePcmWav(testsupport::makeTone(11025, 1, 22050), 1, 22050));
    // Album interface files go into the same folder as the scenario.
    tyr5album::test::writeAlbumInterface(folder);

    // Option strings in Shift_JIS, text and strings in UTF-16.
    ScenarioBuilder game(932, 1200, 1200);
    Strings str;
    // Registered before writeCode runs, because every str(...) operand needs this type id.
    str.int16Type = game.type("int16", TypeNode::primitive(1));
    // The game's one variable holds the name the player types.
    uint32_t variables = game.type("Game", TypeNode::record({ { "name", TypeNode::primitive(6) } }));
    // The System record holds a single unused field.
    uint32_t system = game.type("System", TypeNode::record({ { "unused", TypeNode::primitive(2) } }));
    game.variables(int32_t(variables), int32_t(system));
    // Options, resources and code follow the type and variable declarations, and the bytes are
    // taken only after all of them.
    declareOptions(game, *this);
    declareResources(game);
    writeCode(game, *this, str);
    std::vector<uint8_t> bytes = game.bytes();
    const std::string path = folder + "/look.vyr5";
    testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
    // Returns the path of the scenario file; the asset files sit beside it under img and sound.
    return path;
}

}
