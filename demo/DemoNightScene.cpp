// The demo's night scene and picture album (see DemoNightScene.h).
#include "demo/DemoNightScene.h"

#include "demo/DemoIds.h"
#include "demo/DemoMedia.h"
#include "layers/LayerAttributes.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/OptionNode.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace demo {

using tyr::test::CommandAssembler;
using tyr::test::ScenarioBuilder;
using namespace demo::media;

namespace {

using Op = CommandAssembler;
namespace Attr = tyr::LayerAttr;

// Attribute ids of the mesh and camera layers that the scene sets (beyond the common ones).
constexpr int MeshCameraId = 45, MeshX = 46, MeshY = 47, MeshZ = 48, MeshSY = 59, MeshRX = 61, MeshRY = 62, MeshSrc = 72;
constexpr int CameraLayerId = 24, EyeX = 30, TargetX = 39;

// Animation ids: a layer's fade is its id plus FadeAnimation, its movements plus MoveAnimation and
// SecondMoveAnimation.
constexpr int32_t FadeAnimation = 1000, MoveAnimation = 2000, SecondMoveAnimation = 3000;

struct MediaResources {
    int32_t night { 0 }, firefly { 0 }, andon { 0 }, firstThumb { 0 };
    uint32_t textType { 0 };
};

// Declares the scene's and the album's resources once per game, after those declared so far.
const MediaResources& mediaResources(ScenarioBuilder& game)
{
    static std::map<const ScenarioBuilder*, MediaResources> declared;
    auto found = declared.find(&game);
    if (found != declared.end())
        return found->second;
    MediaResources r;
    auto& table = game.resources();
    auto image = [&table](const std::string& name, const char* path, int32_t index) {
        int32_t id = int32_t(table.size());
        table.add(name, "image", "file-iar", { { "path", std::string(path) }, { "arc-index", index } });
        return id;
    };
    r.night = image("night", NightFile, NightGarden);
    image("shooting-star", NightFile, ShootingStar);
    r.firefly = image("firefly", PartsFile, Firefly);
    image("lantern", PartsFile, Lantern);
    image(AndonTexture, PartsFile, AndonPaper);
    const char* thumbNames[] = { "thumb-title", "thumb-day", "thumb-dusk", "thumb-night", "thumb-star" };
    r.firstThumb = int32_t(table.size());
    for (int32_t i = 0; i < AlbumPictureCount; ++i)
        image(thumbNames[i], ThumbsFile, i);
    r.andon = int32_t(table.size());
    table.add("andon", "mesh3d", "file-gar", { { "path", std::string(MeshFile) }, { "arc-path", std::string(MeshEntry) } });
    // Strings in the code are UTF-16: arrays of 16-bit units.
    r.textType = game.type("utf16-unit", tyr::test::TypeNode::primitive(1));
    return declared.emplace(&game, r).first->second;
}

int32_t shootingStar(const MediaResources& r) { return r.night + 1; }
int32_t lanternImage(const MediaResources& r) { return r.firefly + 1; }

// Writes the scene's commands with the game's resources at hand.
class Script {
public:
    Script(CommandAssembler& c, ScenarioBuilder& game, std::function<void(CommandAssembler&)> beforeLine = {})
        : c(c)
        , r(mediaResources(game))
        , beforeLine(std::move(beforeLine))
    {
    }

    Op::Operand text(uint8_t tag, const std::u16string& value) const
    {
        std::u32string units(value.begin(), value.end());
        uint32_t type = r.textType;
        return Op::expression(tag, [type, units](tyr::test::ExpressionAssembler& e) { e.pushString(type, units, 2); });
    }

    static Op::Operand attr(int id, double value) { return Op::doubleValue(uint8_t(16 + id), value); }

    void line(const std::u16string& words)
    {
        if (beforeLine)
            beforeLine(c);
        c.text(words);
        c.command(0x60); // the click wait
        c.command(0x21A, { Op::boolValue(2, false) }); // a fresh page
    }

    void background(int32_t image, int32_t durationPercent)
    {
        c.command(0xa1, { Op::intValue(0, image), Op::intValue(1, 4), Op::intValue(6, durationPercent) });
    }

    // An animation of one attribute through key values at key times (ms), linear, repeated.
    void animate(int32_t id, int32_t layer, int property, const std::vector<double>& values,
        const std::vector<int32_t>& times, int32_t repeats)
    {
        std::vector<Op::Operand> operands { Op::intValue(0, id), Op::intValue(1, layer), Op::intValue(3, times.back()),
            Op::intValue(6, 1), Op::intValue(7, property), Op::intValue(20, repeats) };
        for (double v : values)
            operands.push_back(Op::doubleValue(8, v));
        for (int32_t t : times)
            operands.push_back(Op::intValue(9, t));
        c.command(0xe0, operands);
    }

    // A smooth back-and-forth: centre + amplitude x sin, sampled in eight steps per period.
    void swing(int32_t id, int32_t layer, int property, double centre, double amplitude, int32_t periodMs, double phase,
        int32_t repeats)
    {
        std::vector<double> values;
        std::vector<int32_t> times;
        for (int k = 0; k <= 8; ++k) {
            values.push_back(centre + amplitude * std::sin(phase + k * 3.14159265358979 / 4));
            times.push_back(k * periodMs / 8);
        }
        animate(id, layer, property, values, times, repeats);
    }

    // The layer's opacity goes to `to` in ms from where it is.
    void fade(int32_t layer, double to, int32_t ms)
    {
        c.command(0xe0, { Op::intValue(0, layer + FadeAnimation), Op::intValue(1, layer), Op::intValue(3, ms),
                            Op::intValue(7, Attr::Opacity), Op::doubleValue(15, to) });
    }

    void startAnimations()
    {
        c.command(0xe2, { Op::intValue(1, FirstLayer + FadeAnimation), Op::intValue(2, LastLayer + SecondMoveAnimation) });
    }

    CommandAssembler& c;
    const MediaResources& r;
    std::function<void(CommandAssembler&)> beforeLine;
};

// Camera 1 and the layer that pans it slowly left and right (eye and target together, so the view
// keeps its direction and nearer things slide further than farther ones).
void setUpCamera(Script& s)
{
    s.c.command(0xc0, { Op::intValue(0, Camera) });
    s.c.command(0xc4, { Op::intValue(0, CameraLayer), Script::attr(CameraLayerId, Camera) });
    for (auto [offset, property] : { std::pair { MoveAnimation, EyeX }, std::pair { SecondMoveAnimation, TargetX } })
        s.swing(CameraLayer + offset, CameraLayer, property, ScreenWidth / 2, 60, 20000, 0, 12);
}

// Layers with a lower z lie in front (the background's graph layer has z 0).
// Paper lanterns hung in the camera's space at three depths, each swaying about its string.
void hangLanterns(Script& s)
{
    struct Place {
        double x, y, z, scale;
        int32_t swayMs;
    };
    const Place places[LanternCount] = { { 90, -30, 120, 1.1, 5200 }, { 520, 70, 520, 1.0, 6100 }, { 230, 40, 1100, 1.0, 4700 } };
    for (int32_t i = 0; i < LanternCount; ++i) {
        const Place& p = places[i];
        int32_t id = LanternLayer + i;
        s.c.command(0x180, { Op::intValue(0, id), Script::attr(Attr::Image, lanternImage(s.r)), Script::attr(Attr::Z, i - 12),
                               Script::attr(Attr::Opacity, 0), Script::attr(Attr::TForm, 2), Script::attr(Attr::Camera3DId, Camera),
                               Script::attr(Attr::X3D, p.x), Script::attr(Attr::Y3D, p.y), Script::attr(Attr::Z3D, p.z),
                               Script::attr(Attr::SOX3D, 48), Script::attr(Attr::SX3D, p.scale), Script::attr(Attr::SY3D, p.scale),
                               Script::attr(Attr::InterpolationMode, 1) });
        s.fade(id, 1, 1500);
        s.swing(id + MoveAnimation, id, Attr::RZ3D, 0, 6, p.swayMs, i * 1.3, 30);
    }
}

// The lantern box by the pond, a mesh turning once in nine seconds.
void placeAndon(Script& s)
{
    s.c.command(0x194, { Op::intValue(0, AndonLayer), Script::attr(Attr::Z, -20), Script::attr(Attr::Opacity, 0),
                           Script::attr(MeshSrc, s.r.andon), Script::attr(MeshCameraId, Camera), Script::attr(MeshX, 630),
                           Script::attr(MeshY, 345), Script::attr(MeshZ, 0), Script::attr(MeshSY, 1.4), Script::attr(MeshRX, 12),
                           Script::attr(Attr::InterpolationMode, 1) });
    s.fade(AndonLayer, 1, 1500);
    s.animate(AndonLayer + MoveAnimation, AndonLayer, MeshRY, { 0, 360 }, { 0, 9000 }, 30);
}

// Fireflies drifting over the garden, glowing brighter and fainter; the first one's flight across is
// the one the test times.
void releaseFireflies(Script& s)
{
    for (int32_t i = 0; i < FireflyCount; ++i) {
        int32_t id = FireflyLayer + i;
        s.c.command(0x180, { Op::intValue(0, id), Script::attr(Attr::Image, s.r.firefly), Script::attr(Attr::Z, -30 - i),
                               Script::attr(Attr::X, FireflyFromX), Script::attr(Attr::Y, 300), Script::attr(Attr::Opacity, 0) });
        if (i == 0)
            s.animate(id + MoveAnimation, id, Attr::X, { FireflyFromX, FireflyToX, FireflyFromX }, { 0, FireflyLegMs, 2 * FireflyLegMs }, 12);
        else
            s.swing(id + MoveAnimation, id, Attr::X, 400, 300 - 60 * i, 11000 + 3000 * i, 2.0 * i, 20);
        s.swing(id + SecondMoveAnimation, id, Attr::Y, 250 + 40 * i, 50 + 10 * i, 3100 + 900 * i, i * 0.8, 80);
        s.swing(id + FadeAnimation, id, Attr::Opacity, 0.75, 0.25, 1700 + 500 * i, -1.5 + i, 150);
    }
}

// The chapter's caption across the top, fading in and out again.
void showCaption(Script& s)
{
    s.c.command(0x120, { Op::intValue(0, CaptionLayer), s.text(2, u"夜の章　灯りの庭"), Op::intValue(3, ScreenWidth), Op::intValue(4, 80),
                           Script::attr(Attr::Y, 14), Script::attr(Attr::Z, -40), Script::attr(Attr::Opacity, 0) });
    s.c.command(0x123, { Op::intValue(0, CaptionLayer), Op::intValue(2, 40), s.text(3, u"IPAPMincho"), Op::boolValue(11, true),
                           Op::intValue(12, 0xFFF4D8), Op::intValue(13, 0x503060) });
    s.c.command(0x124, { Op::intValue(0, CaptionLayer), Op::intValue(2, 1), Op::intValue(3, 1) });
    s.animate(CaptionLayer + FadeAnimation, CaptionLayer, Attr::Opacity, { 0, 1, 1, 0 }, { 0, 1500, 6500, 8000 }, 0);
}

}

void playNightScene(CommandAssembler& c, ScenarioBuilder& game, const std::function<void(CommandAssembler&)>& beforeLine)
{
    Script s(c, game, beforeLine);
    // The scene starts on a page of its own, whatever the page before left in the window.
    c.command(0x21A, { Op::boolValue(2, false) });
    s.line(u"目を閉じると、風の音がすうっと遠くなっていった……。");
    s.background(s.r.night, 200);
    setUpCamera(s);
    hangLanterns(s);
    placeAndon(s);
    releaseFireflies(s);
    showCaption(s);
    s.startAnimations();

    s.line(u"気がつくと、夜の庭にいくつもの灯りがともっていた。");
    s.line(u"提灯がゆらゆらと揺れ、そのあいだを蛍がゆっくりと渡っていく。");
    s.line(u"池のほとりでは、小さな灯籠がひとつ、静かにまわっている。");
    s.line(u"「ここは、星の庭のもうひとつの顔なの」");

    // Everything fades out together and goes; the camera goes with its layer.
    const int32_t layers[] = { LanternLayer, LanternLayer + 1, LanternLayer + 2, AndonLayer, FireflyLayer, FireflyLayer + 1,
        FireflyLayer + 2, CaptionLayer };
    for (int32_t id : layers)
        s.fade(id, 0, 1200);
    c.command(0xe2, { Op::intValue(1, FirstLayer + FadeAnimation), Op::intValue(2, LastLayer + FadeAnimation) });
    c.command(0xe4, { Op::intValue(0, CaptionLayer + FadeAnimation), Op::boolValue(3, true) });
    c.command(0x171, { Op::intValue(2, FirstLayer), Op::intValue(3, LastLayer) });
    c.command(0xc1, { Op::intValue(0, Camera) });

    s.background(shootingStar(s.r), 150);
    s.line(u"そのとき、流れ星がひとつ、夜空を横切った。");
    s.background(Day, 200);
    s.line(u"ふと目を開けると、そこはまた春の午後だった。");
}

void openAlbum(CommandAssembler& c, ScenarioBuilder& game, CommandAssembler::Label back)
{
    Script s(c, game);
    struct Picture {
        const char16_t* path;
        const char16_t* title;
        int32_t image;
    };
    const Picture pictures[AlbumPictureCount] = { { u"/title", u"星の庭", Title }, { u"/day", u"春の午後", Day },
        { u"/dusk", u"夕暮れ", Dusk }, { u"/night", u"夜の庭", s.r.night }, { u"/star", u"流れ星", shootingStar(s.r) } };
    // The album is rebuilt every time: emptied, then one picture per entry with its thumbnail.
    c.command(0x303, { s.text(0, u"/") });
    for (int32_t i = 0; i < AlbumPictureCount; ++i)
        c.command(0x301, { s.text(0, pictures[i].path), s.text(1, pictures[i].title), Op::intValue(2, s.r.firstThumb + i),
                             Op::intValue(3, pictures[i].image) });
    c.command(0x310, { s.text(0, u"/"), Op::boolValue(1, true) });
    c.command(2, { Op::codeAddress(1, back) });
}

}
