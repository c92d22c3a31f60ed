#include "album/AlbumPictureView.h"
#include "album/AlbumWindow.h"
#include "album/AlbumWindowCmdExecutor.h"
#include "app/SystemContainer.h"
#include "demo/DemoMedia.h"
#include "layers/ImageLayerBase.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
#include "layers/motion/Camera3DManager.h"
#include "message/ClickCmdExecutor.h"
#include "message/SelectCmdExecutor.h"
#include "message/TextAreaInline.h"
#include "message/TextAreaLayer.h"
#include "tests/demo/DemoPlayer.h"
#include "tests/support/app/AppFixtures.h"
#include "ui/ScreenInputComponent.h"
#include "windows/InputStringWindow.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

using namespace tyr;
using tyr::test::DemoPlayer;
namespace media = demo::media;

namespace {

const std::string kDemo = std::string(TYR5_DEMO_DIR) + "/demo.vyr5";

bool selecting(DemoPlayer& p)
{
    return p.system().selectCmdExecutor->state() == SelectCmdExecutor::Selecting;
}

bool clickWaiting(DemoPlayer& p)
{
    return p.system().clickCmdExecutor->state() == ClickCmdExecutor::ClickWait;
}

// The player clicks the choice whose text begins with `label` (the title's menu), in the middle of
// its box in the message window.
void clickChoice(DemoPlayer& p, const std::u16string& label)
{
    ASSERT_TRUE(p.waitUntil("the title's choices", [&] { return selecting(p); }));
    SystemContainer& s = p.system();
    for (const SelectCmdExecutor::Choice& choice : s.selectCmdExecutor->choices()) {
        const std::u16string page = choice.window->getText();
        if (choice.range->from >= page.size() || page.compare(choice.range->from, label.size(), label) != 0)
            continue;
        std::vector<ruvo::imagecompo::Rect> boxes = choice.window->getRangeRects(*choice.range);
        ASSERT_FALSE(boxes.empty());
        int32_t x = boxes.front().x + boxes.front().width / 2, y = boxes.front().y + boxes.front().height / 2;
        ASSERT_TRUE(s.screenInput->convertPointFrom(choice.window.get(), x, y));
        p.moveTo(x, y);
        p.click(x, y);
        return;
    }
    FAIL() << "no such choice on the title";
}

// Clicks through the click waits until the condition holds; a choice on the way is a failure.
bool clickUntil(DemoPlayer& p, const std::string& what, const std::function<bool()>& condition)
{
    for (int pages = 0; pages < 20; ++pages) {
        if (!p.waitUntil(what, [&] { return condition() || clickWaiting(p) || selecting(p); }))
            return false;
        if (condition())
            return true;
        if (selecting(p))
            break;
        p.click(400, 300);
    }
    ADD_FAILURE() << "never reached: " << what;
    return false;
}

std::shared_ptr<ManagedLayer> layer(DemoPlayer& p, int32_t id)
{
    return p.system().layerManager->findLayer(id);
}

std::string typeOf(DemoPlayer& p, int32_t id)
{
    std::shared_ptr<ManagedLayer> found = layer(p, id);
    return found ? found->getTypeName() : "(none)";
}

double attribute(DemoPlayer& p, int32_t id, int attr)
{
    std::shared_ptr<ManagedLayer> found = layer(p, id);
    return found && found->getAnimationTarget() ? found->getAnimationTarget()->get(attr) : -99999;
}

// The presented pixels of a rectangle, to see what changed in it.
std::vector<uint32_t> pixels(DemoPlayer& p, int32_t x0, int32_t y0, int32_t w, int32_t h)
{
    std::vector<uint32_t> out;
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x)
            out.push_back(p.pixel(x, y));
    return out;
}

// How many pixels changed clearly (by more than 24 in a channel; the end of a transition may still
// move every pixel by one).
size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        int most = 0;
        for (int shift = 0; shift < 24; shift += 8)
            most = std::max(most, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
        n += most > 24;
    }
    return n;
}

tyr5album::AlbumWindow* albumWindow(DemoPlayer& p)
{
    return p.system().albumWindowCmdExecutor->window();
}

// From the title's menu into the album, which shows the demo's pictures, these of them unlocked.
void openAlbum(DemoPlayer& p, const std::array<bool, media::AlbumPictureCount>& seen)
{
    clickChoice(p, u"アルバム");
    ASSERT_TRUE(p.waitUntil("the album", [&] {
        return p.system().albumWindowCmdExecutor->isAlbumOpen() && albumWindow(p)->entries().size() == size_t(media::AlbumPictureCount);
    }));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(albumWindow(p)->entries()[i].seen, seen[i]) << "entry " << i;
}

// A click on the picture of the album's cell (column, first row), away from its check box.
void openCell(DemoPlayer& p, int32_t column, const std::u16string& title)
{
    p.click(64 + 128 * column + 80, 56 + 60);
    ASSERT_TRUE(p.waitUntil("the picture view", [&] {
        tyr5album::AlbumPictureView* view = albumWindow(p)->pictureView();
        return view && view->currentTitle() == title && view->currentPicture();
    }));
}

void closePicture(DemoPlayer& p)
{
    p.rightClick(400, 300);
    ASSERT_TRUE(p.waitUntil("the picture view to close", [&] { return albumWindow(p) && albumWindow(p)->pictureView() == nullptr; }));
}

void closeAlbum(DemoPlayer& p)
{
    p.press(SDLK_ESCAPE);
    ASSERT_TRUE(p.waitUntil("the album to close", [&] { return !p.system().albumWindowCmdExecutor->isAlbumOpen(); }));
}

}

// The title's album before and after the night scene, and the night scene's moving layers: the
// album first holds only the title picture (the one picture shown so far) and opens it full size;
// the night scene then shows its layers (a mesh, a camera, lanterns placed in 3D, fireflies, the
// caption) with the first firefly where its keyframes put it at two moments; after it every layer of
// the scene is gone, and on the next start the album has unlocked the night's two pictures.
TEST(DemoMediaPlayTest, AlbumUnlocksWhatTheNightSceneShowed)
{
    tyr::test::XdgSandbox folders;

    DemoPlayer first;
    first.play(kDemo, [&](DemoPlayer& p) {
        openAlbum(p, { true, false, false, false, false });
        p.savePicture("demo-album");
        openCell(p, 0, u"星の庭");
        // Full size: the title picture's night-blue corner fills the screen's corner.
        EXPECT_EQ(p.pixel(20, 20) & 0xF0F0F0, 0x000030u) << std::hex << p.pixel(20, 20);
        p.savePicture("demo-album-title");
        closePicture(p);
        // A picture not seen yet does not open.
        p.click(64 + 128 * media::AlbumNight + 80, 56 + 60);
        p.runFor(300);
        EXPECT_EQ(albumWindow(p)->pictureView(), nullptr);
        closeAlbum(p);

        clickChoice(p, u"はじめから");
        // The name is asked first; Enter keeps the traveller's name.
        ASSERT_TRUE(p.waitUntil("the name window", [&] { return p.system().inputStringCmdExecutor->isWindowOpen(); }));
        p.press(SDLK_RETURN);
        ASSERT_TRUE(clickUntil(p, "the night scene", [&] { return layer(p, media::CaptionLayer) != nullptr; }));
        const uint32_t t0 = p.nowMs();
        EXPECT_EQ(typeOf(p, media::AndonLayer), "Mesh3DLayer");
        EXPECT_EQ(typeOf(p, media::CaptionLayer), "TextLayer");
        EXPECT_EQ(typeOf(p, media::CameraLayer), "Camera3DLayer");
        EXPECT_NE(p.system().cameraManager->findCamera(media::Camera), nullptr);
        for (int32_t i = 0; i < media::LanternCount; ++i) {
            EXPECT_EQ(typeOf(p, media::LanternLayer + i), "ImageLayer");
            EXPECT_EQ(attribute(p, media::LanternLayer + i, LayerAttr::TForm), 2);
            EXPECT_EQ(attribute(p, media::LanternLayer + i, LayerAttr::Camera3DId), media::Camera);
        }
        EXPECT_EQ(attribute(p, media::FireflyLayer, LayerAttr::X), media::FireflyFromX);
        // The garden alone, the scene's layers still all but transparent.
        p.runFor(40);
        const std::vector<uint32_t> captionBefore = pixels(p, 200, 20, 400, 70);
        const std::vector<uint32_t> andonBefore = pixels(p, 570, 270, 120, 120);
        const std::vector<uint32_t> lanternBefore = pixels(p, 90, 30, 80, 100);

        // A quarter and three quarters of the way across.
        const double span = media::FireflyToX - media::FireflyFromX;
        p.runFor(t0 + media::FireflyLegMs / 4 - p.nowMs());
        EXPECT_NEAR(attribute(p, media::FireflyLayer, LayerAttr::X), media::FireflyFromX + span / 4, 4);
        // The caption, the lantern box and the nearest lantern have faded in over the garden.
        EXPECT_GT(differing(captionBefore, pixels(p, 200, 20, 400, 70)), 1000u);
        EXPECT_GT(differing(andonBefore, pixels(p, 570, 270, 120, 120)), 3000u);
        EXPECT_GT(differing(lanternBefore, pixels(p, 90, 30, 80, 100)), 3000u);
        p.savePicture("demo-night-scene");
        p.runFor(t0 + media::FireflyLegMs * 3 / 4 - p.nowMs());
        EXPECT_NEAR(attribute(p, media::FireflyLayer, LayerAttr::X), media::FireflyFromX + span * 3 / 4, 4);
        p.savePicture("demo-night-scene-later");

        // Through the scene to the question: its layers and its camera are gone.
        ASSERT_TRUE(clickUntil(p, "the question", [&] { return selecting(p); }));
        for (int32_t id = media::FirstLayer; id <= media::LastLayer; ++id)
            EXPECT_EQ(layer(p, id), nullptr) << id;
        EXPECT_EQ(p.system().cameraManager->findCamera(media::Camera), nullptr);
    });

    DemoPlayer second;
    int exitCode = second.play(kDemo, [&](DemoPlayer& p) {
        openAlbum(p, { true, true, false, true, true }); // the dusk comes after the unanswered question
        p.savePicture("demo-album-unlocked");
        openCell(p, media::AlbumNight, u"夜の庭");
        p.savePicture("demo-album-night");
        closePicture(p);
        closeAlbum(p);
        clickChoice(p, u"おわる");
        p.waitForEnd();
    });
    EXPECT_EQ(exitCode, 0);
}
