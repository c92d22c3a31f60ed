/*
 * Tests image-driven push buttons, toggle buttons and a slider placed under a fake 400x100 screen
 * root. The fixture builds each control from five solid-colour state images and registers one
 * Recorder as both its change and action listener. It drives the control through the root's mouse
 * entry points. Each drain pumps messages and hands back the events logged since the last drain,
 * so every expectation covers one step of the interaction. Rendering is checked by painting the
 * whole tree into a canvas and reading single pixels back.
 */
#include "album/ImageButton.h"
#include "album/ImageSlider.h"
#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "raster3d/Canvas.h"
#include "tests/support/image/PngWriter.h"
#include "tests/support/ui/ScreenFakes.h"
#include "ui/ComponentHandle.h"
#include "ui/ScreenInputComponent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace tyr5album;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::Rect;
using ruvo::imagecompo::ScreenInputComponent;
using Log = std::vector<std::string>;

namespace {

// Records change events as "c<kind>=<value>" and action events as "a<command>".
struct Recorder final : ruvo::core::ChangeListener, ruvo::core::ActionListener {
    void stateChanged(const ruvo::core::ChangeEvent& e) override
    {
        const std::string what = std::to_string(e.what);
        log.push_back("c" + what + "=" + std::to_string(e.value));
    }
    void actionPerformed(const ruvo::core::ActionEvent& e) override
    {
        // Every command used here is a single number, so only command[0] may be set.
        EXPECT_EQ(e.command[1], 0);
        const std::string command = std::to_string(e.command[0]);
        log.push_back("a" + command);
    }
    Log log;
};

std::shared_ptr<ruvo::image::Image> solid(int32_t w, int32_t h, int32_t ox, int32_t oy, uint32_t colour)
{
    std::shared_ptr<ruvo::image::Image> image = ruvo::image::createImageBARGB(w, h, true);
    // Each pixel gets the colour copied in native byte order, so reading a pixel back with memcpy
    // into a uint32_t yields the same value, as DrawnHeadless relies on.
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(image->pixelAddress(x, y), &colour, 4);
    }
    // The control's rectangle starts at the negated origin: origin (-20, -10) puts a 40x20 image
    // at (20, 10).
    image->setOrigin(ox, oy);
    return image;
}

// Five images of one size at one place, told apart by colour (normal, hover, pressed-and-hovered,
// pressed, disabled).
ImageControlImages stateImages(int32_t w, int32_t h, int32_t ox, int32_t oy)
{
    // The order matches the fields normal, hover, pressedHover, pressed and disabled that the
    // tests compare against.
    return { solid(w, h, ox, oy, 0xFF404040u), solid(w, h, ox, oy, 0xFF4080FFu), solid(w, h, ox, oy, 0xFFFF8000u),
        solid(w, h, ox, oy, 0xFFC06000u), solid(w, h, ox, oy, 0xFF808080u) };
}

class ImageControls : public ::testing::Test {
protected:
    std::shared_ptr<ruvo::test::FakeScreen2D> screen = std::make_shared<ruvo::test::FakeScreen2D>(400, 100);
    ComponentPtr<ScreenInputComponent> root = makeComponent<ScreenInputComponent>(screen);
    ImageControlImages images = stateImages(40, 20, -20, -10); // at (20, 10) .. (60, 30)
    Recorder rec;

    void SetUp() override { root->setVisible(true); }
    void TearDown() override
    {
        // Children are detached and pending messages are delivered while the Recorder and the
        // controls still exist.
        root->removeAllChildren();
        ruvo::test::pumpMessages();
    }

    ComponentPtr<ImageButton> button()
    {
        auto b = makeComponent<ImageButton>();
        b->setImages(images);
        b->addChangeListener(&rec);
        b->addActionListener(&rec);
        // The expectations below log each change once, so registering the same listener twice must
        // not duplicate it.
        b->addChangeListener(&rec); // no duplicates
        b->setVisible(true);
        root->addChild(b.get());
        return b;
    }
    Log drain()
    {
        ruvo::test::pumpMessages();
        ruvo::test::pumpMessages();
        // std::exchange returns the log and leaves it empty, so the next drain sees only newer
        // events.
        return std::exchange(rec.log, {});
    }
    void move(int32_t x, int32_t y, int buttons = 0) { root->mouseMove(x, y, buttons); }
    void press(int32_t x, int32_t y) { root->leftDown(x, y, 1, false); }
    void release(int32_t x, int32_t y) { root->leftUp(x, y, 0); }
};

}

TEST_F(ImageControls, PushButtonActsOnReleaseOverItself)
{
    auto b = button();
    b->setCommand(7);
    EXPECT_EQ(b->getRect(), (Rect { 20, 10, 40, 20 }));
    EXPECT_EQ(b->currentImage(), images.normal.get());
    move(30, 20);
    // Entering the rectangle turns rollover (kind 1) on.
    EXPECT_EQ(drain(), (Log { "c1=1" }));
    EXPECT_EQ(b->currentImage(), images.hover.get());
    press(30, 20);
    EXPECT_EQ(drain(), (Log { "c0=1" }));
    EXPECT_EQ(b->currentImage(), images.pressedHover.get());
    release(30, 20);
    // A release inside clears the press (kind 0) and only then sends the action with command 7.
    EXPECT_EQ(drain(), (Log { "c0=0", "a7" }));

    // Leaving before the release cancels the press: no action.
    press(30, 20);
    move(100, 50, 1);
    // Dragging out with the button held drops rollover and the press, and the image returns to
    // normal.
    EXPECT_EQ(drain(), (Log { "c0=1", "c1=0", "c0=0" }));
    EXPECT_EQ(b->currentImage(), images.normal.get());
    release(100, 50);
    move(30, 20);
    release(30, 20);
    // The later release over the button sends no action because its press was cancelled; only
    // rollover comes back.
    EXPECT_EQ(drain(), (Log { "c1=1" }));
}

TEST_F(ImageControls, ToggleActsOnPressAndSetSelectedSendsNoAction)
{
    auto b = button();
    b->setToggleCommands(3, 4);
    move(30, 20);
    press(30, 20);
    release(30, 20);
    // A toggle selects and acts on press with its first command, 3, and the release adds nothing.
    EXPECT_EQ(drain(), (Log { "c1=1", "c0=1", "a3" }));
    EXPECT_TRUE(b->isSelected());
    press(30, 20);
    release(30, 20);
    // The second press deselects and acts with the second command, 4.
    EXPECT_EQ(drain(), (Log { "c0=0", "a4" }));
    move(100, 50);
    EXPECT_EQ(drain(), (Log { "c1=0" }));
    b->setSelected(true);
    b->setSelected(true);
    // Selecting twice in code logs one change and never an action, and the unhovered image is the
    // pressed one.
    EXPECT_EQ(drain(), (Log { "c0=1" }));
    EXPECT_EQ(b->currentImage(), images.pressed.get());
    // Leaving does not cancel a toggle's state.
    move(30, 20);
    move(100, 50);
    EXPECT_EQ(drain(), (Log { "c1=1", "c1=0" }));
    EXPECT_TRUE(b->isSelected());
}

TEST_F(ImageControls, DisabledButtonShowsItsImageAndIgnoresThePointer)
{
    auto b = button();
    b->setCommand(7);
    b->setEnabled(false);
    b->setEnabled(false);
    // Only the first disable is a change (kind 2, value 0).
    EXPECT_EQ(drain(), (Log { "c2=0" }));
    EXPECT_EQ(b->currentImage(), images.disabled.get());
    move(30, 20);
    press(30, 20);
    release(30, 20);
    // While disabled, the pointer produces no events and does not set rollover.
    EXPECT_EQ(drain(), Log {});
    EXPECT_FALSE(b->isRollover());
    b->setEnabled(true);
    EXPECT_EQ(drain(), (Log { "c2=1" }));
}

TEST_F(ImageControls, ButtonRectangleFollowsItsImage)
{
    auto b = button();
    ImageControlImages moving = images;
    moving.hover = solid(10, 10, 5, 0, 0xFFFFFFFFu); // hover image placed at (-5, 0)
    b->setImages(moving);
    move(30, 20);
    drain();
    // The rectangle follows the image now shown: the hover image with origin (5, 0) puts 10x10 at
    // (-5, 0).
    EXPECT_EQ(b->getRect(), (Rect { -5, 0, 10, 10 }));
    b->setImages({});
    EXPECT_TRUE(b->getRect().isEmpty());
}

namespace {

ComponentPtr<ImageSlider> makeSlider(ScreenInputComponent& root, Recorder& rec, const ImageControlImages& thumb)
{
    auto s = makeComponent<ImageSlider>();
    s->setImages(thumb);
    s->addChangeListener(&rec);
    s->addActionListener(&rec);
    s->setCommand(12);
    s->setVisible(true);
    root.addChild(s.get());
    return s;
}

}

TEST_F(ImageControls, SliderValueAndThumbPosition)
{
    // With the default maximum 6 and the 300-pixel track implied below, value 3 sits at 300 x 3 /
    // 6 = 150, and the rectangle starts at 150 + 5 = 155.
    auto s = makeSlider(*root, rec, stateImages(10, 20, -5, 0)); // thumb at (5, 0) + position
    EXPECT_EQ(s->maximum(), 6);
    s->setValue(3);
    EXPECT_EQ(s->thumbPosition(), 150);
    EXPECT_EQ(s->getRect(), (Rect { 155, 0, 10, 20 }));
    s->setValue(3);
    // Setting 3 again logs nothing, 99 clamps to 6 (position 300), and -4 clamps to 0.
    s->setValue(99);
    EXPECT_EQ(s->value(), 6);
    EXPECT_EQ(s->thumbPosition(), 300);
    s->setValue(-4);
    EXPECT_EQ(drain(), (Log { "c2=3", "c2=6", "c2=0" }));
    s->setValue(2);
    s->setInverted(true);
    // When inverted, value 2 is placed at (6 - 2) x 300 / 6 = 200, then at 4 x 150 / 6 = 100 on a
    // 150-pixel track, then at (3 - 2) x 150 / 3 = 50 with maximum 3.
    EXPECT_EQ(s->thumbPosition(), 200);
    s->setTrackLength(150);
    EXPECT_EQ(s->thumbPosition(), 100);
    s->setMaximum(3);
    EXPECT_EQ(s->thumbPosition(), 50);
    s->setVertical(true);
    // When vertical, the position moves to y while x keeps the origin offset of 5.
    EXPECT_EQ(s->getRect(), (Rect { 5, 50, 10, 20 }));
}

TEST_F(ImageControls, SliderDragMapsPositionsAndActsOnceOnRelease)
{
    auto s = makeSlider(*root, rec, stateImages(10, 20, 0, 0));
    s->setMaximum(100000);
    s->setTrackLength(149);
    move(4, 10);
    // The thumb starts at 0, so the pointer at 4 grabs it 4 pixels in, and position = pointer - 4.
    press(4, 10); // grab offset 4
    EXPECT_EQ(drain(), (Log { "c1=1", "c0=1" }));
    EXPECT_TRUE(s->isDragging());
    struct Case {
        int32_t pointer;
        int32_t value;
    };
    // The rounding term 149 / 100000 / 2 is 0: value = 100000 x position / 149, clamped at the ends.
    const Case cases[] = { { 5, 671 }, { 78, 49664 }, { 152, 99328 }, { 153, 100000 }, { 400, 100000 }, { -50, 0 },
        { 4, 0 } };
    // For example, pointer 78 gives position 74, and 100000 x 74 / 149 = 49664.4 truncates to
    // 49664. Pointer 153 gives 149, the full track, which is 100000.
    for (const Case& c : cases) {
        // The capture keeps the moves coming also far outside the thumb.
        move(c.pointer, 90, 1);
        ruvo::test::pumpMessages();
        EXPECT_EQ(s->value(), c.value) << c.pointer;
    }
    // Pointer 400 repeats 100000 and pointer 4 repeats 0, so neither is logged.
    EXPECT_EQ(drain(), (Log { "c2=671", "c2=49664", "c2=99328", "c2=100000", "c2=0" }));
    release(300, 90);
    // A release far from the thumb still ends the drag: the press is cleared, action 12 is sent
    // once, and rollover is dropped.
    EXPECT_EQ(drain(), (Log { "c0=0", "a12", "c1=0" }));
    EXPECT_FALSE(s->isDragging());
    // Without the capture the pointer far away no longer reaches the slider.
    move(100, 90, 0);
    EXPECT_EQ(drain(), Log {});
}

TEST_F(ImageControls, SliderDragEndsWhenTheButtonWasReleasedUnseen)
{
    auto s = makeSlider(*root, rec, stateImages(10, 20, 0, 0));
    // At 300 / 6 = 50 pixels per step, value 1 puts the thumb at 50, so the pointer at 55 lies on
    // it.
    s->setValue(1); // thumb at 50
    drain();
    move(55, 10);
    press(55, 10);
    ruvo::test::pumpMessages(); // the press takes the capture when it is delivered
    // Moving 50 pixels with the button held advances exactly one step, to 2.
    move(105, 10, 1);
    ruvo::test::pumpMessages();
    EXPECT_EQ(s->value(), 2);
    // A move reporting no buttons during a drag ends it like a release: the value stays 2 and
    // action 12 follows.
    move(155, 10, 0); // the button is up: a release, not a move
    ruvo::test::pumpMessages();
    EXPECT_EQ(s->value(), 2);
    EXPECT_FALSE(s->isDragging());
    EXPECT_EQ(drain(), (Log { "c1=1", "c0=1", "c2=2", "c0=0", "a12", "c1=0" }));
}

TEST_F(ImageControls, DrawnHeadless)
{
    auto frame = solid(400, 100, 0, 0, 0xFF202020u);
    auto push = button();
    push->setCommand(1);
    ImageControlImages right = stateImages(40, 20, -80, -10);
    auto toggle = makeComponent<ImageButton>();
    toggle->setImages(right);
    toggle->setToggleCommands(1, 2);
    toggle->setSelected(true);
    toggle->setOpacity(128, true);
    toggle->setVisible(true);
    root->addChild(toggle.get());
    // The thumb origin (-140, -60) puts its left edge at 140 + position and its top at 60.
    auto slider = makeSlider(*root, rec, stateImages(12, 24, -140, -60));
    slider->setTrackLength(240);
    // Value 4 of 6 on a 240-pixel track gives position 160.
    slider->setValue(4);
    move(30, 20);
    drain();
    ruvo::screen2d::Canvas canvas(frame);
    root->paintTree(canvas);
    ruvo::test::savePictureIfAsked(*frame, "album_controls");
    auto at = [&](int32_t x, int32_t y) {
        uint32_t v;
        std::memcpy(&v, frame->pixelAddress(x, y), 4);
        return v;
    };
    EXPECT_EQ(at(30, 20), 0xFF4080FFu); // hovered push button
    EXPECT_EQ(at(10, 20), 0xFF202020u);
    // The selected toggle shows its pressed image, whose green byte 0x60 is blended at 128 over
    // the background's 0x20, so the result must lie strictly between.
    uint32_t half = at(90, 20); // the selected toggle at half opacity over the background
    EXPECT_GT((half >> 8) & 0xFFu, 0x30u); // green: 0x60 over 0x20
    EXPECT_LT((half >> 8) & 0xFFu, 0x50u);
    // The thumb spans x 300..311, so x 305 lies inside it, showing the normal image.
    EXPECT_EQ(at(140 + 160 + 5, 70), 0xFF404040u); // thumb at 240 x 4 / 6 = 160
    // A point left of the thumb shows only the background.
    EXPECT_EQ(at(145, 70), 0xFF202020u);
}
