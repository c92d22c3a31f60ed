#include "album/AlbumImageVyr.h"
#include "album/AlbumOtherWindow.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "scenario/ImageResource.h"
#include "scenario/VyrReader.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/image/PngWriter.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace tyr5album;
using ruvo::imagecompo::Rect;

namespace {

// A native window in memory: it records what the album window asks of it.
struct FakePort final : AlbumOtherWindowPort {
    struct State {
        bool created { false };
        bool alive { false };
        std::u16string caption;
        int32_t width { 0 };
        int32_t height { 0 };
        int presents { 0 };
        std::shared_ptr<ruvo::image::Image> lastFrame;
        Events events;
    };
    explicit FakePort(std::shared_ptr<State> s)
        : state(std::move(s))
    {
    }
    bool create(const std::u16string& caption, int32_t w, int32_t h, Events events) override
    {
        if (failCreate)
            return false;
        state->created = state->alive = true;
        state->caption = caption;
        state->width = w;
        state->height = h;
        state->events = std::move(events);
        return true;
    }
    bool exists() const override { return state->alive; }
    void destroy() override { state->alive = false; }
    void getClientSize(int32_t& w, int32_t& h) const override
    {
        w = state->width;
        h = state->height;
    }
    void setClientSize(int32_t w, int32_t h) override
    {
        state->width = w;
        state->height = h;
    }
    void present(const ruvo::image::Image& frame) override
    {
        ++state->presents;
        state->lastFrame = frame.clone();
    }

    std::shared_ptr<State> state;
    bool failCreate { false };
};

struct Ports {
    std::vector<std::shared_ptr<FakePort::State>> states;
    bool failNext { false };
    AlbumOtherWindowPortFactory factory()
    {
        return [this] {
            states.push_back(std::make_shared<FakePort::State>());
            auto port = std::make_unique<FakePort>(states.back());
            port->failCreate = std::exchange(failNext, false);
            return port;
        };
    }
};

// A 40 x 20 picture: left half red, right half blue, with an origin that the copy drops.
std::unique_ptr<ruvo::image::Image> picture()
{
    auto image = ruvo::image::createImageBARGB(40, 20, true);
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            uint32_t c = x < 20 ? 0xFFFF0000u : 0xFF0000FFu;
            std::memcpy(image->pixelAddress(x, y), &c, 4);
        }
    }
    image->setOrigin(7, 3);
    return image;
}

uint32_t rgbAt(const ruvo::image::Image& image, int32_t x, int32_t y)
{
    const uint8_t* p = image.pixelAddress(x, y);
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

}

TEST(AlbumOtherWindow, SizingArithmeticPerEdge)
{
    // A 400 x 300 picture; the frame adds 10 x 30. The dragged rectangle is 210 x 330 at (100, 50).
    const Rect dragged { 100, 50, 210, 330 };
    struct Case {
        int32_t edge;
        Rect expected;
    };
    const Case cases[] = {
        { SizingTop, { 100, 50, 410, 330 } }, // width = 400 x 300 / 300 + 10
        { SizingBottom, { 100, 50, 410, 330 } },
        { SizingTopLeft, { 100, 200, 210, 180 } }, // height = 300 x 200 / 400 + 30, bottom kept at 380
        { SizingTopRight, { 100, 200, 210, 180 } },
        { SizingLeft, { 100, 50, 210, 180 } }, // top kept
        { SizingRight, { 100, 50, 210, 180 } },
        { SizingBottomLeft, { 100, 50, 210, 180 } },
        { SizingBottomRight, { 100, 50, 210, 180 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(albumSizingRect(c.edge, dragged, 10, 30, 400, 300), c.expected) << c.edge;
    // Integer division: 3 x (101 - 0) / 7.
    EXPECT_EQ(albumSizingRect(SizingBottomRight, { 0, 0, 101, 9 }, 0, 0, 7, 3).height, 43);
    // No picture size: the rectangle stays (no division by 0).
    EXPECT_EQ(albumSizingRect(SizingBottomRight, dragged, 10, 30, 0, 0), dragged);
    EXPECT_EQ(albumSizingRect(SizingTop, dragged, 10, 30, 400, 0), dragged);
}

TEST(AlbumOtherWindow, OpensACopyAndDrawsItScaled)
{
    Ports ports;
    AlbumOtherWindowManager manager(ports.factory());
    auto source = picture();
    ASSERT_TRUE(manager.openWindow(source.get(), u"Title"));
    auto& state = *ports.states[0];
    EXPECT_EQ(state.caption, u"Title - アルバム");
    EXPECT_EQ(state.width, 40);
    EXPECT_EQ(state.height, 20);
    // The copy stays when the source changes.
    std::memset(source->pixelAddress(0, 0), 0, size_t(source->stride()) * 20);
    const ruvo::image::Image* copy = manager.windows()[0]->picture();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->originX(), 0);
    EXPECT_EQ(rgbAt(*copy, 0, 0), 0xFF0000u);

    // The player makes it wider: the height follows the picture's 2:1 ratio, then it paints.
    state.width = 160;
    state.height = 30;
    state.events.resized();
    EXPECT_EQ(state.width, 160);
    EXPECT_EQ(state.height, 80);
    ASSERT_TRUE(state.lastFrame);
    EXPECT_EQ(state.lastFrame->width(), 160);
    EXPECT_EQ(rgbAt(*state.lastFrame, 10, 40), 0xFF0000u);
    EXPECT_EQ(rgbAt(*state.lastFrame, 150, 40), 0x0000FFu);
    ruvo::test::savePictureIfAsked(*state.lastFrame, "album_other_window");
    // Only the height changed: the width follows it.
    state.height = 50;
    state.events.resized();
    EXPECT_EQ(state.width, 100);
    EXPECT_EQ(state.height, 50);

    // The context menu draws over the picture; a click outside closes it.
    state.events.contextMenu(5, 5);
    EXPECT_TRUE(manager.windows()[0]->isMenuOpen());
    ruvo::test::savePictureIfAsked(*state.lastFrame, "album_other_window_menu");
    EXPECT_EQ(rgbAt(*state.lastFrame, 6, 40), 0xF0F0F0u);
    state.events.leftClick(99, 49);
    EXPECT_FALSE(manager.windows()[0]->isMenuOpen());
    // The first item closes this window.
    state.events.contextMenu(0, 0);
    state.events.leftClick(10, 10);
    EXPECT_FALSE(state.alive);
}

TEST(AlbumOtherWindow, WithoutAPictureNoAspectIsKept)
{
    Ports ports;
    AlbumOtherWindowManager manager(ports.factory());
    ASSERT_TRUE(manager.openWindow(nullptr, u"Empty"));
    auto& state = *ports.states[0];
    EXPECT_EQ(state.width, 640);
    EXPECT_EQ(state.height, 480);
    state.width = 300;
    state.height = 100;
    state.events.resized();
    EXPECT_EQ(state.width, 300);
    EXPECT_EQ(state.height, 100);
    EXPECT_EQ(rgbAt(*state.lastFrame, 150, 50), 0u);
    // A menu opened near the right edge moves left to fit (to x = 300 - 280): its first item is at (25, 20).
    state.events.contextMenu(290, 10);
    EXPECT_EQ(rgbAt(*state.lastFrame, 25, 15), 0xF0F0F0u);
    state.events.leftClick(25, 20);
    EXPECT_FALSE(state.alive);
}

TEST(AlbumOtherWindow, AtMostFiveAndCloseAll)
{
    Ports ports;
    AlbumOtherWindowManager manager(ports.factory());
    auto source = picture();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(manager.openWindow(source.get(), u"w"));
    EXPECT_FALSE(manager.openWindow(source.get(), u"sixth"));
    EXPECT_EQ(manager.windows().size(), 5u);
    // The player closes one: the next opening works.
    ports.states[2]->alive = false;
    EXPECT_TRUE(manager.openWindow(source.get(), u"again"));
    EXPECT_EQ(manager.windows().size(), 5u);
    // A failed creation keeps nothing.
    ports.states[0]->alive = false;
    ports.failNext = true;
    EXPECT_FALSE(manager.openWindow(source.get(), u"fails"));
    EXPECT_EQ(manager.windows().size(), 4u);

    // "Close all" from the menu of any window closes every one.
    auto& last = *ports.states.back();
    ASSERT_TRUE(manager.openWindow(source.get(), u"menu"));
    ports.states.back()->events.contextMenu(0, 0);
    ports.states.back()->events.leftClick(10, 30);
    EXPECT_TRUE(manager.windows().empty());
    for (const auto& state : ports.states)
        EXPECT_FALSE(state->alive);
    (void)last;
    EXPECT_TRUE(manager.openWindow(source.get(), u"after"));
    manager.closeAll();
    EXPECT_FALSE(ports.states.back()->alive);
}

// Archive entries as wide as the format allows, through the scenario's image resources: a picture of
// one resource and one composed of two open in their own windows, copied and drawn out to their
// last columns.
TEST(AlbumOtherWindow, OpensArchivePicturesAsWideAsTheFormatAllows)
{
    constexpr int32_t Widest = 131071;
    constexpr int32_t PastHalf = 65537;
    tyr::testsupport::TempDir dir;
    tyr::test::ScenarioBuilder game;
    uint32_t type = game.type("Game", tyr::test::TypeNode::record({ { "n", tyr::test::TypeNode::primitive(2) } }));
    game.variables(int32_t(type), int32_t(type));
    for (int32_t i = 0; i < 2; ++i)
        game.resources().add("pic" + std::to_string(i), "image", "file-iar",
            { { "path", std::string("img\\wide.iar") }, { "arc-index", i } });
    game.code().end();
    std::vector<uint8_t> bytes = game.bytes();
    tyr::testsupport::writeWholeFile(dir.file("game.vyr5"), std::string(bytes.begin(), bytes.end()));
    // 0: red up to column 65,535, blue from there on; 1: green with a white last column.
    auto widest = ruvo::image::createImageBARGB(Widest, 2, true);
    ruvo::image::setRect(widest.get(), 0, 0, Widest, 2, 0xFFFF0000u);
    ruvo::image::setRect(widest.get(), 65536, 0, Widest - 65536, 2, 0xFF0000FFu);
    auto wide = ruvo::image::createImageBRGB(PastHalf, 2);
    ruvo::image::setRect(wide.get(), 0, 0, PastHalf, 2, 0xFF00FF00u);
    ruvo::image::setRect(wide.get(), PastHalf - 1, 0, 1, 2, 0xFFFFFFFFu);
    ruvo::test::IarArchive archive;
    archive.entries = { ruvo::test::makePlainEntry(*widest, true), ruvo::test::makePlainEntry(*wide, true) };
    std::vector<uint8_t> iar = ruvo::test::writeIar(archive);
    std::filesystem::create_directory(dir.file("img"));
    tyr::testsupport::writeWholeFile(dir.file("img/wide.iar"), std::string(iar.begin(), iar.end()));
    tyr::VyrReader reader;
    ASSERT_TRUE(reader.readFile(dir.wideFile("game.vyr5")));
    tyr::clearImageResourceCache();

    AlbumImageVyr one(&reader, 0);
    // The wide picture first, the widest blended over it: the copy keeps the first one's size.
    AlbumMultipleImageVyr composed(&reader, { { 1, 3 }, { 0, 3 } });
    const struct {
        const char* name;
        album::AlbumImage* image;
        int32_t width;
        uint32_t first, last;
    } cases[] = { { "one resource", &one, Widest, 0xFF0000u, 0x0000FFu },
        { "composed", &composed, PastHalf, 0xFF0000u, 0x0000FFu } };
    Ports ports;
    AlbumOtherWindowManager manager(ports.factory());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<ruvo::image::Image> picture = c.image->loadImage();
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width(), c.width);
        ASSERT_TRUE(manager.openWindow(picture.get(), u"Wide"));
        const ruvo::image::Image* copy = manager.windows().back()->picture();
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->width(), c.width);
        EXPECT_EQ(rgbAt(*copy, 0, 1), c.first);
        EXPECT_EQ(rgbAt(*copy, c.width - 1, 1), c.last);
        auto& state = *ports.states.back();
        EXPECT_EQ(state.width, c.width);
        state.events.paint();
        ASSERT_TRUE(state.lastFrame);
        EXPECT_EQ(rgbAt(*state.lastFrame, c.width - 1, 0), c.last);
    }
}
