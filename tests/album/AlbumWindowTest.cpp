/*
 * Tests the album window grid, its picture view and bar, and the pure layout and interval
 * functions they use, on a headless 800 x 600 screen. The fixture builds an album tree in memory
 * under /d with stub images, a check state and a set of seen paths. It writes the interface images
 * to a temporary folder and opens the window over them. Input goes through the screen root, so the
 * window's own hit testing, hover and focus handling run. Pixel checks paint the whole screen into
 * a fresh image, and separate windows made by the copy button use ports kept in memory.
 */
#include "album/AlbumModel.h"
#include "album/AlbumOtherWindow.h"
#include "album/AlbumPictureView.h"
#include "album/AlbumState.h"
#include "album/AlbumWindow.h"
#include "album/ImageButton.h"
#include "album/ImageSlider.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "platform/MessageBox.h"
#include "platform/Utf.h"
#include "raster3d/Canvas.h"
#include "tests/support/album/AlbumInterface.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/image/PngWriter.h"
#include "tests/windows/WindowFixture.h"
#include "ui/TextDrawComponent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace tyr5album;
using namespace tyr5album::test;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::Rect;

namespace {

// Every load returns the same image object, so thumbnails and pictures need no files and pixel
// checks can compare with it.
struct StubImage final : album::AlbumImage {
    explicit StubImage(std::shared_ptr<ruvo::image::Image> i)
        : image(std::move(i))
    {
    }
    std::shared_ptr<ruvo::image::Image> loadImage() override { return image; }
    std::shared_ptr<ruvo::image::Image> image;
};

// The paths marked seen (the pictures of these tests are not scenario images).
struct SeenPaths final : AlbumSeenState {
    // Only the exact paths marked here count as seen.
    bool isSeen(const std::u16string& path) override { return paths.count(path) != 0; }
    void markSeen(const std::u16string& path) { paths.insert(path); }
    std::set<std::u16string> paths;
};

// A separate window that exists in memory only.
struct MemoryPort final : AlbumOtherWindowPort {
    // create always succeeds and only sets alive; the client size is fixed at 100 x 100 and
    // presented images are dropped.
    bool alive { false };
    bool create(const std::u16string&, int32_t, int32_t, Events) override { return alive = true; }
    bool exists() const override { return alive; }
    void destroy() override { alive = false; }
    void getClientSize(int32_t& w, int32_t& h) const override { w = h = 100; }
    void setClientSize(int32_t, int32_t) override { }
    void present(const ruvo::image::Image&) override { }
};

// Packs bytes 2, 1 and 0 at the pixel's address into one value, with byte 2 highest. Any fourth
// byte is left out, so results compare with a picture's value masked by 0xFFFFFF.
uint32_t pixelAt(const ruvo::image::Image& image, int32_t x, int32_t y)
{
    const uint8_t* p = image.pixelAddress(x, y);
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Used only to make failure messages readable.
std::string narrow(const std::u16string& text)
{
    return ruvo::platform::utf16ToUtf8(text);
}

}

// An album in memory (directory "/d"), the interface file in a temporary folder, and the window on
// the headless 800 x 600 screen.
class AlbumWindowTest : public ::testing::Test {
protected:
    tyr::test::WindowFixture screen;
    tyr::testsupport::TempDir dir;
    std::shared_ptr<album::AlbumDirectory> root = album::AlbumDirectory::makeRoot();
    std::shared_ptr<album::AlbumDirectory> d = std::make_shared<album::AlbumDirectory>(u"d", u"D", nullptr);
    std::shared_ptr<AlbumCheckStateVyr> check = std::make_shared<AlbumCheckStateVyr>();
    std::shared_ptr<SeenPaths> seen = std::make_shared<SeenPaths>();
    int windowsOpened { 0 };
    // Counts the ports created, one for each separate window opened.
    AlbumOtherWindowManager others { [this] {
        ++windowsOpened;
        return std::make_unique<MemoryPort>();
    } };
    ComponentPtr<AlbumWindow> window;

    void SetUp() override
    {
        // /d becomes the root's only child. The interface file must exist before open() calls
        // setupInterface.
        root->addChild(d);
        writeAlbumInterface(dir.path());
    }
    void TearDown() override
    {
        // The window is closed and dropped before the pump, so the screen finishes removing it
        // while the album objects still exist.
        if (window)
            window->close();
        window = nullptr;
        screen.pump();
    }

    // Pictures "p<i>" titled "Picture <i>" with a 120 x 90 thumbnail and a 400 x 300 image; seen
    // unless listed in unseen.
    void addPictures(int count, std::vector<int> unseen = {})
    {
        // Entry i is named p<i>. Thumbnail and image come from albumTestPicture with the same i,
        // so pixel checks can rebuild them.
        for (int i = 0; i < count; ++i) {
            std::u16string name = u"p";
            name += ruvo::platform::utf8ToUtf16(std::to_string(i));
            auto thumb = std::make_shared<StubImage>(albumTestPicture(120, 90, i));
            auto image = std::make_shared<StubImage>(albumTestPicture(400, 300, i));
            d->addChild(std::make_shared<album::AlbumPicture>(name,
                u"Picture " + ruvo::platform::utf8ToUtf16(std::to_string(i)), thumb, image));
            if (std::find(unseen.begin(), unseen.end(), i) == unseen.end())
                seen->markSeen(u"/d/" + name);
        }
    }

    AlbumWindow& open(const std::u16string& path = u"/d")
    {
        // The window loads the interface, then gets the tree, check and seen state before openPath
        // lists the entries. activate and the pump bring it forward and settle its layout.
        window = makeComponent<AlbumWindow>(screen.root(), &others);
        EXPECT_TRUE(window->setupInterface(dir.wideFile("")));
        window->setRoot(root);
        window->setCheckState(check);
        window->setSeenState(seen);
        window->openPath(path);
        window->activate(true);
        screen.pump();
        return *window;
    }

    void move(int32_t x, int32_t y)
    {
        // Mouse events go to the screen root as on a real screen, each followed by a pump so
        // posted work runs.
        screen.root()->mouseMove(x, y, 0);
        screen.pump();
    }
    void click(int32_t x, int32_t y)
    {
        move(x, y);
        screen.root()->leftDown(x, y, 1, false);
        screen.pump();
        screen.root()->leftUp(x, y, 0);
        screen.pump();
    }
    void wheel(int32_t x, int32_t y, int delta)
    {
        screen.root()->wheel(x, y, 0, delta);
        screen.pump();
    }
    // Centre of the visible cell (column, row).
    static int32_t cellX(int32_t c) { return 64 + 128 * c + 64; }
    static int32_t cellY(int32_t r) { return 56 + 96 * r + 48; }

    std::shared_ptr<ruvo::image::Image> paint()
    {
        // Paints the whole component tree into a new 800 x 600 image so its pixels can be read
        // back.
        std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(800, 600));
        ruvo::screen2d::Canvas canvas(target);
        ruvo::imagecompo::Component* start = nullptr;
        screen.root()->paint(canvas, &start);
        return target;
    }
};

TEST_F(AlbumWindowTest, GridOfTwentySixEntriesScrollsOneRowPerNotch)
{
    // Entry 7 is unseen. Five columns give 26 / 5 rounded up = 6 rows, the scroll maximum; with
    // five visible rows the value can reach only 6 - 5 = 1.
    addPictures(26, { 7 });
    AlbumWindow& w = open();
    ASSERT_EQ(w.entries().size(), 26u);
    EXPECT_EQ(w.scrollBar().maximum(), 6);
    EXPECT_EQ(w.scrollBar().value(), 0);
    EXPECT_FALSE(w.entries()[7].seen);
    EXPECT_EQ(w.entries()[3].title, u"Picture 3");

    move(cellX(1), cellY(0));
    screen.savePicture("album-window-grid");
    auto image = paint();
    // The hovered cell shows its thumbnail opaque, the others dimmed over the background.
    auto thumb1 = albumTestPicture(120, 90, 1);
    auto thumb2 = albumTestPicture(120, 90, 2);
    // Each thumbnail sits 1 pixel inside its cell, so the centre (60, 45) of cell (1, 0) is at (64
    // + 128 + 1 + 60, 56 + 1 + 45). The hovered cell matches its thumbnail exactly; its neighbour
    // in cell (2, 0) does not.
    EXPECT_EQ(pixelAt(*image, 64 + 128 + 1 + 60, 56 + 1 + 45), pixelAt(*thumb1, 60, 45) & 0xFFFFFF);
    EXPECT_NE(pixelAt(*image, 64 + 256 + 1 + 60, 56 + 1 + 45), pixelAt(*thumb2, 60, 45) & 0xFFFFFF);

    // A notch of -120 scrolls down one row; -240 would be two, but the value stops at 1.
    wheel(cellX(0), cellY(0), -120);
    EXPECT_EQ(w.scrollBar().value(), 1);
    wheel(cellX(0), cellY(0), -240);
    EXPECT_EQ(w.scrollBar().value(), 1); // the last row is visible already
    wheel(cellX(0), cellY(0), 120);
    EXPECT_EQ(w.scrollBar().value(), 0);

    // The scroll buttons, and a press in the track below the thumb.
    screen.click(w.button(AlbumWindow::ScrollDown));
    EXPECT_EQ(w.scrollBar().value(), 1);
    screen.click(w.button(AlbumWindow::ScrollUp));
    EXPECT_EQ(w.scrollBar().value(), 0);
    // The track is 429 pixels starting at y 82, so one step out of six moves the thumb 429 / 6 =
    // 71 pixels. The press at y 505 lies below the thumb and moves down one row.
    Rect thumb = w.scrollBar().thumb();
    EXPECT_EQ(thumb.y, 82);
    click(730, 505);
    EXPECT_EQ(w.scrollBar().value(), 1);
    EXPECT_EQ(w.scrollBar().thumb().y, 82 + 429 / 6);
}

TEST_F(AlbumWindowTest, ScrollThumbDrags)
{
    // 60 entries make 12 rows; the thumb covers 5 of 12 rows of the 429-pixel track, 429 * 5 / 12
    // = 178 pixels.
    addPictures(60);
    AlbumWindow& w = open();
    EXPECT_EQ(w.scrollBar().maximum(), 12);
    Rect thumb = w.scrollBar().thumb();
    EXPECT_EQ(thumb.height, 429 * 5 / 12);
    int32_t x = thumb.x + 5;
    int32_t y = thumb.y + 5;
    move(x, y);
    screen.root()->leftDown(x, y, 1, false);
    screen.pump();
    // Dragging 429 * 3 / 12 + 1 = 108 pixels moves three rows; dragging far past the end stops at
    // 12 - 5 = 7.
    screen.root()->mouseMove(x, y + 429 * 3 / 12 + 1, 1);
    screen.pump();
    EXPECT_EQ(w.scrollBar().value(), 3);
    screen.root()->mouseMove(x, y + 2000, 1);
    screen.pump();
    EXPECT_EQ(w.scrollBar().value(), 7);
    screen.root()->leftUp(x, y + 2000, 0);
    screen.pump();
    EXPECT_FALSE(w.scrollBar().isDragging());
}

TEST_F(AlbumWindowTest, CellHitTests)
{
    addPictures(12);
    AlbumWindow& w = open();
    struct Case {
        int32_t x, y;
        AlbumWindow::CellHit hit;
    };
    // The check box covers offsets 1 to 23 of a cell, and offset 0 in either direction hits
    // nothing. There are five columns and five visible rows, so column 5 and row 5 miss. A cell in
    // range hits even past the last entry: index 20 with only 12 entries.
    const Case cases[] = {
        { 64, 70, {} },                   // the cell's first pixel column
        { 70, 56, {} },                   // and its first row
        { 63, 70, {} },                   // left of the grid
        { 65, 57, { 0, true } },          // inside the check box
        { 64 + 23, 56 + 23, { 0, true } },
        { 64 + 24, 56 + 23, { 0, false } },
        { 64 + 23, 56 + 24, { 0, false } },
        { 64 + 128 * 4 + 5, 60, { 4, true } },
        { 64 + 128 * 5 + 5, 60, {} },     // a sixth column
        { 70, 56 + 96 * 4 + 50, { 20, false } }, // beyond the last entry, still a cell
        { 70, 56 + 96 * 5 + 5, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.hitTestCell(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(AlbumWindowTest, KeyboardMovesTheSelectionAndScrolls)
{
    addPictures(26);
    AlbumWindow& w = open();
    // With nothing selected, the first arrow selects the first visible cell without stepping; X
    // then acts as next.
    screen.key(39); // Right: the selection starts at the first visible cell
    EXPECT_EQ(w.selection(), 0);
    EXPECT_TRUE(w.isSelectedByKeyboard());
    ASSERT_TRUE(w.tooltip()->isVisible());
    EXPECT_EQ(w.tooltip()->getText(), u"Picture 0");
    // The entry tooltip sits 26 pixels left of and 40 above its cell: (64 - 26, 56 - 40).
    EXPECT_EQ(w.tooltip()->getX(), 38);
    EXPECT_EQ(w.tooltip()->getY(), 16);
    screen.key(88); // X
    EXPECT_EQ(w.selection(), 1);
    // Down steps five, one row: 1, 6, 11, 16, 21, then 26 is past the end and stops at 25. That
    // scrolls row 5 into view as visible row 4.
    for (int i = 0; i < 5; ++i)
        screen.key(40); // Down
    EXPECT_EQ(w.selection(), 25);
    EXPECT_EQ(w.scrollBar().value(), 1);
    EXPECT_EQ(w.tooltip()->getX(), 38);
    EXPECT_EQ(w.tooltip()->getY(), 16 + 96 * 4);
    screen.key(39);
    EXPECT_EQ(w.selection(), 25); // stops at the last entry
    // From 25, Up gives 20 and Z gives 19. Four Ups go 14, 9, 4, then stop at 0, scrolling back to
    // the top.
    screen.key(38); // Up
    EXPECT_EQ(w.selection(), 20);
    screen.key(90); // Z
    EXPECT_EQ(w.selection(), 19);
    for (int i = 0; i < 4; ++i)
        screen.key(38);
    EXPECT_EQ(w.selection(), 0);
    EXPECT_EQ(w.scrollBar().value(), 0);

    screen.key(13); // Enter opens the selected entry
    ASSERT_NE(w.pictureView(), nullptr);
    EXPECT_EQ(w.pictureView()->currentIndex(), 0);
}

TEST_F(AlbumWindowTest, CheckMarksAndButtonStates)
{
    addPictures(4, { 3 });
    AlbumWindow& w = open();
    // One letter each for slide show, check all and uncheck all, in upper case when enabled.
    auto enabled = [&] {
        return std::string(w.button(AlbumWindow::SlideShow)->isEnabled() ? "S" : "s")
            + (w.button(AlbumWindow::CheckAll)->isEnabled() ? "C" : "c")
            + (w.button(AlbumWindow::UncheckAll)->isEnabled() ? "U" : "u");
    };
    // Every entry starts checked, so check all is disabled.
    EXPECT_EQ(enabled(), "ScU");

    // (64 + 128 + 10, 56 + 10) is 10 pixels into p1's cell both ways, inside its check box.
    click(64 + 128 + 10, 56 + 10); // the check box of p1
    EXPECT_FALSE(w.entries()[1].checked);
    EXPECT_FALSE(check->isChecked(u"/d/p1"));
    EXPECT_EQ(enabled(), "SCU");
    EXPECT_EQ(w.pictureView(), nullptr); // the box does not open the entry

    screen.click(w.button(AlbumWindow::UncheckAll));
    // With no seen entry left checked, slide show and uncheck all are disabled.
    EXPECT_EQ(enabled(), "sCu");
    EXPECT_FALSE(check->isChecked(u"/d/p0"));
    EXPECT_TRUE(check->isChecked(u"/d/p3")); // not seen: untouched

    // Space toggles also an entry that is not seen; its mark does not count for the buttons.
    move(cellX(3), cellY(0));
    screen.key(32);
    EXPECT_FALSE(check->isChecked(u"/d/p3"));
    EXPECT_EQ(enabled(), "sCu");

    screen.click(w.button(AlbumWindow::CheckAll));
    EXPECT_EQ(enabled(), "ScU");
    EXPECT_TRUE(check->isChecked(u"/d/p0"));
    EXPECT_FALSE(check->isChecked(u"/d/p3"));
    screen.savePicture("album-window-checks");
}

TEST_F(AlbumWindowTest, TooltipsOfEntriesAndButtons)
{
    addPictures(8, { 2 });
    check->setChecked(u"/d/p0", false); // so that "check all" is enabled (a disabled button takes no rollover)
    AlbumWindow& w = open();
    // Cell (1, 1) holds entry 5 + 1 = 6, so its tooltip is at (38 + 128, 16 + 96).
    move(cellX(1), cellY(1));
    ASSERT_TRUE(w.tooltip()->isVisible());
    EXPECT_EQ(w.tooltip()->getText(), u"Picture 6");
    EXPECT_EQ(w.tooltip()->getX(), 38 + 128);
    EXPECT_EQ(w.tooltip()->getY(), 16 + 96);
    move(cellX(2), cellY(0)); // not seen
    EXPECT_FALSE(w.tooltip()->isVisible());

    struct Case {
        AlbumWindow::Command command;
        const char16_t* text;
    };
    for (Case c : { Case { AlbumWindow::CloseAlbum, u"アルバムを閉じる" }, Case { AlbumWindow::SlideShow, u"スライドショー開始" },
             Case { AlbumWindow::CheckAll, u"全チェック" }, Case { AlbumWindow::UncheckAll, u"全アンチェック" } }) {
        ImageButton* b = w.button(c.command);
        move(b->getRect().x + 5, b->getRect().y + 5);
        ASSERT_TRUE(w.tooltip()->isVisible()) << narrow(c.text);
        EXPECT_EQ(w.tooltip()->getText(), c.text);
        // Button tooltips sit 56 pixels left of and 40 above the button.
        EXPECT_EQ(w.tooltip()->getX(), b->getRect().x - 56);
        EXPECT_EQ(w.tooltip()->getY(), b->getRect().y - 40);
        if (c.command == AlbumWindow::CloseAlbum)
            screen.savePicture("album-window-tooltip");
    }
    ImageButton* up = w.button(AlbumWindow::ScrollUp);
    move(up->getRect().x + 5, up->getRect().y + 5);
    EXPECT_FALSE(w.tooltip()->isVisible());
}

TEST_F(AlbumWindowTest, AMissingInterfaceImageShowsABoxAndFails)
{
    std::vector<std::pair<std::string, std::string>> boxes;
    auto previous = ruvo::platform::setMessageBoxHandler(
        [&](const std::string& caption, const std::string& text) { boxes.push_back({ caption, text }); });
    // The interface needs 90 images and only 89 are written. Setup then fails, keeps no images and
    // names the archive file in a single box.
    ASSERT_EQ(albumInterfaceImages().size(), 90u);
    writeAlbumInterface(dir.path(), 89);
    window = makeComponent<AlbumWindow>(screen.root(), &others);
    EXPECT_FALSE(window->setupInterface(dir.wideFile("")));
    EXPECT_TRUE(window->interfaceImages().empty());
    ruvo::platform::setMessageBoxHandler(previous);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "画像読み込みに失敗。");
    EXPECT_EQ(boxes[0].second, dir.file("album800.iar"));
}

TEST_F(AlbumWindowTest, EscapeAndRightClickClose)
{
    addPictures(2);
    // Both Escape and a right click close the window. window is cleared so the next pass opens a
    // new one and TearDown has nothing left to close.
    for (bool escape : { true, false }) {
        AlbumWindow& w = open();
        if (escape)
            screen.key(27);
        else
            screen.rightClick(cellX(4), cellY(3));
        EXPECT_FALSE(w.isOpen());
        window = nullptr;
    }
}

TEST_F(AlbumWindowTest, APathThatIsNoDirectoryShowsAnEmptyGrid)
{
    addPictures(2);
    // A picture path lists nothing, so there are no rows to scroll and no cell for the arrow key
    // to select; the selection stays -1.
    AlbumWindow& w = open(u"/d/p0");
    EXPECT_TRUE(w.entries().empty());
    EXPECT_EQ(w.scrollBar().maximum(), 0);
    screen.key(39);
    EXPECT_EQ(w.selection(), -1);
}

// ---------------------------------------------------------------- picture view and bar

TEST(AlbumPictureBarMath, IntervalAndSliderValue)
{
    struct Case {
        int32_t value;
        int32_t milliseconds;
    };
    // Slider values 0 to 100000 map onto 132 to 120000 ms. The mapping is not exact both ways:
    // value 11869 gives 1999 ms, while 2000 ms gives 11869.
    for (Case c : { Case { 0, 132 }, Case { 100000, 120000 }, Case { 11869, 1999 }, Case { 50000, 17560 } })
        EXPECT_EQ(slideTimeForSliderValue(c.value), c.milliseconds) << c.value;
    // Times outside the range clamp: 99 and -5 give 1, and 120001 gives 100000.
    for (Case c : { Case { 11869, 2000 }, Case { 1, 99 }, Case { 1, -5 }, Case { 100000, 120001 }, Case { 100000, 120000 },
             Case { 6135, 1000 } })
        EXPECT_EQ(sliderValueForSlideTime(c.milliseconds), c.value) << c.milliseconds;
}

TEST(AlbumPictureBarMath, DigitDisplay)
{
    using G = AlbumDigitGlyph;
    struct Case {
        int32_t milliseconds;
        std::vector<G> glyphs;
    };
    // Glyphs are listed from the right: the tenths digit at x 139, the point at 134, then one
    // digit every 10 pixels leftwards. The digit 0 is glyph 80, so 2000 ms reads 82, 79, 80 from
    // left to right. 1234567 ms is 1234.5 s; its leading 1 is dropped to keep four digits.
    const Case cases[] = {
        { 2000, { { 80, 139 }, { 79, 134 }, { 82, 124 } } },               // "2.0"
        { 132, { { 81, 139 }, { 79, 134 }, { 80, 124 } } },                // "0.1"
        { 45600, { { 86, 139 }, { 79, 134 }, { 85, 124 }, { 84, 114 } } }, // "45.6"
        { 120000, { { 80, 139 }, { 79, 134 }, { 80, 124 }, { 82, 114 }, { 81, 104 } } }, // "120.0"
        { 1234567, { { 85, 139 }, { 79, 134 }, { 84, 124 }, { 83, 114 }, { 82, 104 } } }, // four digits at most
    };
    for (const Case& c : cases)
        EXPECT_EQ(albumIntervalGlyphs(c.milliseconds), c.glyphs) << c.milliseconds;
}

TEST(AlbumPictureBarMath, PictureRectangles)
{
    struct Case {
        int32_t w, h;
        bool fit;
        Rect rect;
    };
    // Fitting scales to 800 x 600 and keeps the aspect: 1000 x 400 scales by 0.8 to 800 x 320 and
    // is centred at y (600 - 320) / 2 = 140. Without fitting the size is kept and the picture
    // centred, so a 1000-wide one starts at x -100.
    const Case cases[] = {
        { 400, 300, true, { 0, 0, 800, 600 } },
        { 1000, 400, true, { 0, 140, 800, 320 } },
        { 200, 600, true, { 300, 0, 200, 600 } },
        { 400, 300, false, { 200, 150, 400, 300 } },
        { 1000, 400, false, { -100, 100, 1000, 400 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(albumPictureRect(800, 600, c.w, c.h, c.fit), c.rect) << c.w << "x" << c.h << " " << c.fit;
}

class AlbumPictureViewTest : public AlbumWindowTest {
protected:
    AlbumPictureView& view() { return *window->pictureView(); }
    AlbumPictureBar& bar() { return *view().bar(); }
    ImageButton* barButton(AlbumPictureBar::ButtonIndex index) { return bar().button(index); }
    // One character per button, in the order next checked, previous checked, next seen, previous
    // seen; "1" when enabled.
    std::string navigation()
    {
        std::string s;
        for (auto index : { AlbumPictureBar::ButtonNextChecked, AlbumPictureBar::ButtonPreviousChecked,
                 AlbumPictureBar::ButtonNextSeen, AlbumPictureBar::ButtonPreviousSeen })
            s += barButton(index)->isEnabled() ? "1" : "0";
        return s;
    }
};

TEST_F(AlbumPictureViewTest, PagesOverSeenAndCheckedPicturesWithRepeat)
{
    // p0 seen, p1 not seen, p2 seen but unchecked, p3 seen, then a directory (seen, never paged to).
    addPictures(4, { 1 });
    d->addChild(std::make_shared<album::AlbumDirectory>(u"sub", u"Sub", nullptr));
    check->setChecked(u"/d/p2", false);
    AlbumWindow& w = open();
    // A click in a cell outside its check box opens the picture view at that entry.
    click(cellX(0), cellY(0));
    ASSERT_NE(w.pictureView(), nullptr);
    EXPECT_EQ(view().currentIndex(), 0);
    EXPECT_EQ(view().currentTitle(), u"Picture 0");
    // From p0 the next checked picture is p3, since p1 is unseen and p2 unchecked; nothing lies
    // before p0.
    EXPECT_EQ(navigation(), "1010"); // next checked and next seen only
    EXPECT_TRUE(barButton(AlbumPictureBar::ButtonCheck)->isSelected());

    screen.key(39); // Right: the next seen and checked picture
    EXPECT_EQ(view().currentIndex(), 3);
    EXPECT_EQ(navigation(), "0101");
    screen.key(88); // X: nothing further without repeat
    EXPECT_EQ(view().currentIndex(), 3);

    view().setRepeat(true);
    EXPECT_TRUE(barButton(AlbumPictureBar::ButtonRepeat)->isSelected());
    EXPECT_EQ(navigation(), "1111");
    screen.key(39);
    // With repeat every direction is enabled, and paging wraps from p3 back to p0.
    EXPECT_EQ(view().currentIndex(), 0); // wrapped, skipping the directory
    screen.key(37); // Left
    EXPECT_EQ(view().currentIndex(), 3);
    view().setRepeat(false);
    // With repeat off again, previous from p3 passes the unchecked p2 and the unseen p1 and lands
    // on p0.
    screen.key(90); // Z: previous checked skips the unchecked p2
    EXPECT_EQ(view().currentIndex(), 0);

    // Seen paging includes the unchecked p2; the bar's buttons report to the view.
    bar().setExtended(true);
    screen.click(barButton(AlbumPictureBar::ButtonNextSeen));
    EXPECT_EQ(view().currentIndex(), 2);
    EXPECT_FALSE(barButton(AlbumPictureBar::ButtonCheck)->isSelected());
    screen.click(barButton(AlbumPictureBar::ButtonPreviousSeen));
    EXPECT_EQ(view().currentIndex(), 0);
}

TEST_F(AlbumPictureViewTest, OnePictureDisablesNavigation)
{
    addPictures(1);
    AlbumWindow& w = open();
    w.openEntry(0);
    ASSERT_NE(w.pictureView(), nullptr);
    EXPECT_EQ(navigation(), "0000");
    view().setRepeat(true);
    EXPECT_EQ(navigation(), "0000");
}

TEST_F(AlbumPictureViewTest, SlideShowStopsAfterTheLastCheckedPictureUnlessRepeating)
{
    // p0 is unchecked, so the show starts at p1. With a 1000 ms interval the page turns exactly at
    // 1000 ms, and without repeat the show stops after p3.
    addPictures(4);
    check->setChecked(u"/d/p0", false);
    AlbumWindow& w = open();
    w.setSlideTime(1000);
    screen.click(w.button(AlbumWindow::SlideShow));
    ASSERT_NE(w.pictureView(), nullptr);
    EXPECT_EQ(view().currentIndex(), 1); // the first seen and checked entry
    EXPECT_TRUE(view().isSlideShowRunning());
    EXPECT_TRUE(barButton(AlbumPictureBar::ButtonSlideShow)->isSelected());
    screen.advance(999);
    EXPECT_EQ(view().currentIndex(), 1);
    screen.advance(1);
    EXPECT_EQ(view().currentIndex(), 2);
    screen.advance(1000);
    EXPECT_EQ(view().currentIndex(), 3);
    screen.advance(1000);
    EXPECT_EQ(view().currentIndex(), 3);
    EXPECT_FALSE(view().isSlideShowRunning());
    EXPECT_FALSE(barButton(AlbumPictureBar::ButtonSlideShow)->isSelected());

    view().setRepeat(true);
    view().startSlideShow();
    screen.advance(1000);
    EXPECT_EQ(view().currentIndex(), 1); // wrapped past the unchecked p0
    EXPECT_TRUE(view().isSlideShowRunning());
    // Holding the view keeps it alive after Escape removes it from the window, so its slide show
    // state can still be read.
    ComponentPtr<AlbumPictureView> closing(w.pictureView());
    screen.key(27);
    EXPECT_FALSE(closing->isSlideShowRunning());
    EXPECT_EQ(w.pictureView(), nullptr);
}

TEST_F(AlbumPictureViewTest, IntervalKeepsItsMillisecondsUntilTheSliderMoves)
{
    addPictures(2);
    AlbumWindow& w = open();
    // 2000 ms puts the slider at 11869, which would map back to 1999 ms; the window keeps 2000
    // because the slider never moved.
    w.setSlideTime(2000);
    w.openEntry(0);
    screen.pump();
    EXPECT_EQ(bar().slider()->value(), 11869);
    EXPECT_EQ(w.getSlideTime(), 2000);
    screen.key(27);
    EXPECT_EQ(w.pictureView(), nullptr);
    EXPECT_EQ(w.getSlideTime(), 2000); // an untouched open and close keeps it
    // Also an interval whose slider position lies below the track's start.
    w.openEntry(0);
    // 120 ms is below the 132 ms of value 0, so the slider shows 0 while the window keeps 120.
    w.setSlideTime(120);
    screen.pump();
    EXPECT_EQ(bar().slider()->value(), 0);
    screen.key(27);
    EXPECT_EQ(w.getSlideTime(), 120);

    w.openEntry(0);
    view().startSlideShow();
    // Value 50000 sets 17560 ms. The release event carries the Interval command, and after it the
    // page turns exactly at 17560 ms.
    bar().slider()->setValue(50000); // as a drag would
    screen.pump();
    EXPECT_EQ(w.getSlideTime(), 17560);
    // The release restarts a running slide show with the new interval.
    ruvo::core::ActionEvent release;
    release.command[0] = AlbumPictureBar::Interval;
    view().actionPerformed(release);
    screen.advance(17559);
    EXPECT_EQ(view().currentIndex(), 0);
    screen.advance(1);
    EXPECT_EQ(view().currentIndex(), 1);
}

TEST_F(AlbumPictureViewTest, CheckToggleBarAndClosingCopiesBack)
{
    addPictures(3);
    AlbumWindow& w = open();
    w.openEntry(1);
    // Enter toggles the check mark of the shown picture.
    screen.key(13); // Enter unchecks the shown picture
    EXPECT_FALSE(check->isChecked(u"/d/p1"));
    EXPECT_FALSE(barButton(AlbumPictureBar::ButtonCheck)->isSelected());
    // The check toggle lies in the extended part of the bar.
    screen.click(barButton(AlbumPictureBar::ButtonExtend));
    EXPECT_TRUE(bar().isExtended());
    EXPECT_EQ(bar().getRect(), (Rect { 0, 0, 640, 40 }));
    screen.click(barButton(AlbumPictureBar::ButtonCheck));
    EXPECT_TRUE(check->isChecked(u"/d/p1"));
    screen.key(13);

    screen.key(32); // Space hides the bar, a click on the picture shows it again
    EXPECT_FALSE(bar().isVisible());
    click(400, 300);
    EXPECT_TRUE(bar().isVisible());

    screen.click(barButton(AlbumPictureBar::ButtonRepeat));
    EXPECT_TRUE(view().getRepeat());
    // Right after the click the mouse is still over the bar, so its buttons are fully opaque;
    // moving away fades them to kFaintOpacity.
    EXPECT_TRUE(bar().isHover());
    EXPECT_EQ(barButton(AlbumPictureBar::ButtonClose)->opacity(), 255);
    screen.savePicture("album-picture-view-extended");
    move(400, 100);
    EXPECT_FALSE(bar().isHover());
    EXPECT_EQ(barButton(AlbumPictureBar::ButtonClose)->opacity(), AlbumPictureBar::kFaintOpacity);

    screen.click(barButton(AlbumPictureBar::ButtonHide));
    EXPECT_FALSE(bar().isVisible());
    // Closing the view copies repeat, extension and visibility back to the window.
    screen.rightClick(400, 300);
    EXPECT_EQ(w.pictureView(), nullptr);
    EXPECT_FALSE(w.entries()[1].checked); // re-read from the check state
    EXPECT_TRUE(w.getRepeat());
    EXPECT_TRUE(w.getBarExtended());
    EXPECT_FALSE(w.getBarVisible());

    // The next view starts with them.
    w.openEntry(0);
    EXPECT_TRUE(view().getRepeat());
    EXPECT_TRUE(bar().isExtended());
    EXPECT_FALSE(bar().isVisible());
}

TEST_F(AlbumPictureViewTest, CopiesThePictureIntoASeparateWindow)
{
    addPictures(2);
    AlbumWindow& w = open();
    w.openEntry(1);
    bar().setExtended(true);
    screen.click(barButton(AlbumPictureBar::ButtonCopy));
    ASSERT_EQ(others.windows().size(), 1u);
    // The separate window gets the full 400-wide image of p1, not its thumbnail.
    EXPECT_EQ(others.windows()[0]->caption(), u"Picture 1 - アルバム");
    ASSERT_NE(others.windows()[0]->picture(), nullptr);
    EXPECT_EQ(others.windows()[0]->picture()->width(), 400);
    // The separate windows are closed before the fixture's manager goes.
    others.closeAll();
}

TEST_F(AlbumPictureViewTest, FitsOrCentresThePicture)
{
    // A 1000 x 400 picture and a picture with no image, both marked seen.
    auto wide = std::make_shared<StubImage>(albumTestPicture(1000, 400, 5));
    d->addChild(std::make_shared<album::AlbumPicture>(u"wide", u"Wide", nullptr, wide));
    d->addChild(std::make_shared<album::AlbumPicture>(u"none", u"None", nullptr, nullptr));
    seen->markSeen(u"/d/wide");
    seen->markSeen(u"/d/none");
    AlbumWindow& w = open();
    screen.savePicture("album-window-no-thumbnails");
    w.openEntry(0);
    screen.savePicture("album-picture-view-fit");
    auto image = paint();
    // Letterboxed: the album window shows above and below the picture.
    EXPECT_EQ(pixelAt(*image, 400, 139), pixelAt(*w.interfaceImages()[0], 400, 139));
    EXPECT_NE(pixelAt(*image, 400, 141), pixelAt(*w.interfaceImages()[0], 400, 141));
    screen.key(27);

    w.setFitToView(false);
    w.openEntry(0);
    image = paint();
    // Unfitted, the picture starts at (-100, 100), so screen pixel (0, 300) is picture pixel (100,
    // 200).
    EXPECT_EQ(pixelAt(*image, 0, 300), pixelAt(*wide->image, 100, 200));
    screen.key(39); // the next picture has no image: the no-picture plate
    EXPECT_EQ(view().currentIndex(), 1);
    EXPECT_EQ(view().currentPicture(), nullptr);
    screen.savePicture("album-picture-view-none");
    image = paint();
    // The plate, interface image 33, is drawn at (200, 250), so screen pixel (205, 255) is its
    // pixel (5, 5).
    const ruvo::image::Image& plate = *w.interfaceImages()[33];
    EXPECT_EQ(pixelAt(*image, 205, 255), pixelAt(plate, 5, 5));
}

TEST_F(AlbumPictureViewTest, TheTreeChangingUnderTheWindowIsHarmless)
{
    addPictures(3);
    AlbumWindow& w = open();
    // The grid still lists three entries while the tree has none. The view opens with no current
    // picture, keys change nothing and every navigation button is disabled.
    d->removeAllChildren(); // the scenario empties the directory while the grid still lists it
    w.openEntry(2);
    ASSERT_NE(w.pictureView(), nullptr);
    EXPECT_EQ(view().currentIndex(), -1);
    EXPECT_EQ(view().currentPicture(), nullptr);
    screen.key(13);
    screen.key(39);
    EXPECT_EQ(navigation(), "0000");
    screen.key(27);
    EXPECT_EQ(w.pictureView(), nullptr);
}

TEST_F(AlbumPictureViewTest, DraggingTheIntervalSliderRestartsARunningSlideShow)
{
    addPictures(3);
    AlbumWindow& w = open();
    w.setBarExtended(true);
    w.openEntry(0);
    view().startSlideShow();
    screen.pump();
    ImageSlider* slider = bar().slider();
    // The slider's track is 149 pixels, so value 11869 puts the thumb at 11869 * 149 / 100000 =
    // 17.
    ASSERT_EQ(slider->thumbPosition(), 11869 * 149 / 100000);
    // The thumb's middle on the screen: the bar lies at (160, 560) in the view.
    const Rect& thumb = slider->getRect();
    // The extended 640 x 40 bar sits centred at the bottom of the 800 x 600 view: (800 - 640) / 2
    // = 160 and 600 - 40 = 560.
    int32_t x = 160 + thumb.x + thumb.width / 2;
    int32_t y = 560 + thumb.y + thumb.height / 2;
    screen.root()->mouseMove(x, y, 0);
    screen.pump();
    screen.root()->leftDown(x, y, 1, false);
    screen.pump();
    // Once pressed, the slider keeps the mouse, so the 40-pixel move counts although the pointer
    // leaves the bar; the vertical part does not enter the value.
    screen.root()->mouseMove(x + 40, y + 30, 1); // off the bar: the slider holds the mouse
    screen.pump();
    screen.root()->leftUp(x + 40, y + 30, 0);
    screen.pump();
    // The thumb moves from 17 to 17 + 40 = 57, which gives 100000 * 57 / 149 = 38255.
    int32_t value = 100000 * (11869 * 149 / 100000 + 40) / 149;
    EXPECT_EQ(slider->value(), value);
    int32_t interval = slideTimeForSliderValue(value);
    EXPECT_EQ(w.getSlideTime(), interval);
    EXPECT_TRUE(bar().isVisible()); // the press did not reach the view
    // The release restarted the slide show with the new interval.
    screen.advance(interval - 1);
    EXPECT_EQ(view().currentIndex(), 0);
    screen.advance(1);
    EXPECT_EQ(view().currentIndex(), 1);
}
