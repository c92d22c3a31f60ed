/*
 * Draws the album's interface images in code so tests can build an image archive without real
 * artwork. Pic wraps an ARGB image with clipped pixel, fill, frame and glyph drawing; at() sets
 * the image's origin to the negated placement and hands the image over, leaving the Pic empty.
 * albumInterfaceImages pushes the images in a fixed order whose position is the archive index, as
 * the trailing comments mark, and writeAlbumInterface writes the first count of them.
 * albumTestPicture draws a separate seeded picture that does not go into the archive.
 */
#include "tests/support/album/AlbumInterface.h"

#include "image/Image.h"
#include "image/ImageBARGB.h"
#include "image/ImageFactories.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/image/IarWriter.h"

#include <algorithm>
#include <cstring>

namespace tyr5album::test {

namespace {

using ImagePtr = std::unique_ptr<ruvo::image::Image>;

// A small ARGB canvas in buffer coordinates.
struct Pic {
    ImagePtr image;

    // The canvas starts filled with colour; the default 0 leaves every byte, alpha included, at
    // zero wherever nothing is drawn.
    Pic(int32_t w, int32_t h, uint32_t colour = 0)
        : image(ruvo::image::createImageBARGB(w, h, true))
    {
        fill(0, 0, w, h, colour);
    }
    int32_t w() const { return image->width(); }
    int32_t h() const { return image->height(); }
    // Copies the 32-bit value in host byte order and drops points outside the canvas, which lets
    // fill, frame and glyph draw past the edges.
    void set(int32_t x, int32_t y, uint32_t colour)
    {
        if (x >= 0 && y >= 0 && x < w() && y < h())
            std::memcpy(image->pixelAddress(x, y), &colour, 4);
    }
    // A width or height of zero or less draws nothing, because the loops don't run.
    void fill(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
    {
        for (int32_t j = y; j < y + height; ++j)
            for (int32_t i = x; i < x + width; ++i)
                set(i, j, colour);
    }
    // Four bands of the given thickness inside the rectangle; corners are drawn twice. A frame at
    // x 64 that is 129 wide puts its right band at x 192.
    void frame(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t thickness = 1)
    {
        fill(x, y, width, thickness, colour);
        fill(x, y + height - thickness, width, thickness, colour);
        fill(x, y, thickness, height, colour);
        fill(x + width - thickness, y, thickness, height, colour);
    }
    // A glyph of rows of '#' and '.', each cell scale x scale pixels.
    void glyph(int32_t x, int32_t y, const std::vector<const char*>& rows, int32_t scale, uint32_t colour)
    {
        // Each row is read up to its terminating zero, so rows may differ in length; cell (r, c)
        // fills the square at (x + c * scale, y + r * scale).
        for (size_t r = 0; r < rows.size(); ++r)
            for (int32_t c = 0; rows[r][c]; ++c)
                if (rows[r][c] == '#')
                    fill(x + c * scale, y + int32_t(r) * scale, scale, scale, colour);
    }
    // An image meant for (722, 56) gets origin (-722, -56). The Pic's image is empty afterwards,
    // so this must be the last call on it.
    ImagePtr at(int32_t x, int32_t y)
    {
        image->setOrigin(-x, -y);
        return std::move(image);
    }
};

// Glyph d is drawn for digit d; each is 3 cells wide and 5 high.
const std::vector<const char*> kDigits[10] = {
    { "###", "#.#", "#.#", "#.#", "###" }, { ".#.", "##.", ".#.", ".#.", "###" },
    { "###", "..#", "###", "#..", "###" }, { "###", "..#", "###", "..#", "###" },
    { "#.#", "#.#", "###", "..#", "..#" }, { "###", "#..", "###", "..#", "###" },
    { "###", "#..", "###", "#.#", "###" }, { "###", "..#", "..#", "..#", "..#" },
    { "###", "#.#", "###", "#.#", "###" }, { "###", "#.#", "###", "..#", "###" },
};

// Icons of 7 x 7 cells.
const std::vector<const char*> kIconUp { ".......", "...#...", "..###..", ".#####.", "#######", ".......", "......." };
const std::vector<const char*> kIconDown { ".......", ".......", "#######", ".#####.", "..###..", "...#...", "......." };
const std::vector<const char*> kIconClose { "#.....#", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "#.....#" };
const std::vector<const char*> kIconCheck { "......#", ".....##", "#...##.", "##.##..", ".###...", "..#....", "......." };
const std::vector<const char*> kIconBox { "#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######" };
const std::vector<const char*> kIconPlay { "#......", "###....", "#####..", "#######", "#####..", "###....", "#......" };
const std::vector<const char*> kIconPause { ".##.##.", ".##.##.", ".##.##.", ".##.##.", ".##.##.", ".##.##.", ".##.##." };
const std::vector<const char*> kIconHide { ".......", ".......", ".......", ".......", ".......", "#######", "#######" };
const std::vector<const char*> kIconNext { "#...#..", "##..##.", "###.###", "##..##.", "#...#..", ".......", "......." };
const std::vector<const char*> kIconPrev { "..#...#", ".##..##", "###.###", ".##..##", "..#...#", ".......", "......." };
const std::vector<const char*> kIconNextOne { ".#.....", ".##....", ".###...", ".####..", ".###...", ".##....", ".#....." };
const std::vector<const char*> kIconPrevOne { ".....#.", "....##.", "...###.", "..####.", "...###.", "....##.", ".....#." };
const std::vector<const char*> kIconExtend { "...#...", "..#....", ".######", "#......", ".######", "..#....", "...#..." };
const std::vector<const char*> kIconRepeat { ".#####.", "#.....#", "#......", "#...#..", "#....#.", "#.#####", ".....#." };
const std::vector<const char*> kIconCopy { "####...", "#..#...", "#.####.", "###..#.", "..#..#.", "..####.", "......." };

// The state colours of a button: normal, hover, pressed-and-hovered, pressed, disabled.
constexpr uint32_t kStateColours[5] = { 0xFF34506Eu, 0xFF4A78A8u, 0xFF7AA8E0u, 0xFF26405Au, 0xFF4A4A4Au };

ImagePtr buttonImage(int32_t x, int32_t y, int32_t w, int32_t h, int state, const std::vector<const char*>& icon,
    int32_t scale)
{
    // state indexes kStateColours, so it must be 0 to 4; state 4 also switches the frame and the
    // ink to greys.
    Pic p(w, h, kStateColours[state]);
    p.frame(0, 0, w, h, state == 4 ? 0xFF606060u : 0xFFB8D0F0u);
    uint32_t ink = state == 4 ? 0xFF808080u : 0xFFFFFFFFu;
    // Centres the 7-cell icon: at w 112 and scale 4 the icon is 28 wide, so x = (112 - 28) / 2 =
    // 42, and h 40 gives y = 6.
    p.glyph((w - 7 * scale) / 2, (h - 7 * scale) / 2, icon, scale, ink);
    return p.at(x, y);
}

// Five state images of one button; `states` lists which of the five states the images show (the
// table of a control repeats some).
void addButton(std::vector<ImagePtr>& out, int32_t x, int32_t y, int32_t w, int32_t h,
    const std::vector<const char*>& icon, int32_t scale, std::vector<int> states)
{
    // One image per listed state in list order, so { 0, 1, 2 } pushes three images and shifts
    // every later index by three.
    for (int state : states)
        out.push_back(buttonImage(x, y, w, h, state, icon, scale));
}

ImagePtr background()
{
    Pic p(800, 600);
    for (int32_t y = 0; y < 600; ++y) {
        // Blue rises from 0x30 at the top towards 0x60: at y 300 it is 0x30 + 0x30 * 300 / 600 =
        // 0x48.
        uint32_t b = 0x30 + y * 0x30 / 600;
        p.fill(0, y, 800, 1, 0xFF000000u | (0x10 << 16) | (0x18 << 8) | b);
    }
    // A 5 x 5 grid spaced 128 x 96; each frame is one pixel larger than the spacing, so
    // neighbouring frames share a border line.
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 5; ++c)
            p.frame(64 + 128 * c, 56 + 96 * r, 129, 97, 0xFF5A6E8Cu);
    // The dark track runs from y 82 to 510, between the up button (y 56, 26 high, ending at 81)
    // and the down button at y 511.
    p.fill(722, 82, 21, 429, 0xFF0C1220u);
    p.frame(721, 55, 23, 483, 0xFF5A6E8Cu);
    return p.at(0, 0);
}

ImagePtr checkBox(bool checked, bool hover)
{
    Pic p(24, 24, 0);
    // The fill follows hover and the tick follows checked; the four calls below push the
    // combinations in the order of indices 10 to 13.
    p.fill(3, 3, 18, 18, hover ? 0xFFFFFFE0u : 0xFFE0E0E0u);
    p.frame(3, 3, 18, 18, 0xFF203040u, 2);
    if (checked)
        p.glyph(5, 5, kIconCheck, 2, 0xFF20A040u);
    return p.at(0, 0);
}

}

std::vector<std::unique_ptr<ruvo::image::Image>> albumInterfaceImages()
{
    std::vector<ImagePtr> out;
    out.push_back(background());                                              // 0
    addButton(out, 722, 56, 21, 26, kIconUp, 2, { 0, 1, 2 });                // 1-3
    addButton(out, 722, 511, 21, 26, kIconDown, 2, { 0, 1, 2 });             // 4-6
    // Three plain pieces 21 wide, as wide as the scroll buttons, with origin 0.
    out.push_back(Pic(21, 4, 0xFFC8D8F0u).at(0, 0));                          // 7
    out.push_back(Pic(21, 8, 0xFF98B0D0u).at(0, 0));                          // 8
    out.push_back(Pic(21, 4, 0xFFC8D8F0u).at(0, 0));                          // 9
    out.push_back(checkBox(false, false));                                    // 10
    out.push_back(checkBox(false, true));                                     // 11
    out.push_back(checkBox(true, true));                                      // 12
    out.push_back(checkBox(true, false));                                     // 13
    {
        // Placed at (48, 32), the single image between the check boxes and the first buttons.
        Pic p(32, 32, 0);
        p.fill(4, 4, 24, 24, 0xFFC03030u);
        p.glyph(5, 9, { "..###..", ".#...#.", "....#..", "...#...", ".......", "...#..." }, 3, 0xFFFFFFFFu);
        out.push_back(p.at(48, 32));                                          // 14
    }
    addButton(out, 64, 544, 112, 40, kIconCheck, 4, { 0, 1, 2, 4 });         // 15-18
    addButton(out, 192, 544, 112, 40, kIconBox, 4, { 0, 1, 2, 4 });          // 19-22
    addButton(out, 320, 544, 112, 40, kIconPlay, 4, { 0, 1, 2, 4 });         // 23-26
    addButton(out, 616, 544, 112, 40, kIconClose, 4, { 0, 1, 2 });           // 27-29
    {
        Pic p(127, 95, 0xFF303038u);
        // Stripes every 8 pixels along the diagonal; starting i at -95 lets lines that enter from
        // the left edge reach the lower left corner, since set drops the points outside.
        for (int32_t i = -95; i < 127; i += 8)
            for (int32_t y = 0; y < 95; ++y)
                p.set(i + y, y, 0xFF484850u);
        out.push_back(p.at(0, 0));                                            // 30
    }
    {
        Pic p(168, 36, 0xFFFFF6C8u);
        p.frame(0, 0, 168, 36, 0xFF806020u, 2);
        out.push_back(p.at(0, 0));                                            // 31
    }
    {
        Pic p(127, 95, 0xFF4A6A90u);
        p.frame(8, 8, 111, 79, 0xFFA0C0E0u, 2);
        p.glyph(50, 34, kIconBox, 4, 0xFFA0C0E0u);
        out.push_back(p.at(0, 0));                                            // 32
    }
    {
        // At origin (200, 250) the 400 x 100 plate is centred on the 800 x 600 screen: 200 + 200 =
        // 400 and 250 + 50 = 300.
        Pic p(400, 100, 0xFF303030u);
        p.frame(0, 0, 400, 100, 0xFF909090u, 3);
        p.glyph(179, 29, kIconClose, 6, 0xFF909090u);
        out.push_back(p.at(200, 250));                                        // 33
    }
    {
        // Top byte 0xE0 instead of 0xFF, so this bar and the next carry partial alpha.
        Pic p(200, 40, 0xE0202830u);
        p.frame(0, 0, 200, 40, 0xFF8090A0u);
        out.push_back(p.at(440, 0));                                          // 34
    }
    {
        Pic p(640, 40, 0xE0182028u);
        p.frame(0, 0, 640, 40, 0xFF8090A0u);
        p.fill(4, 28, 157, 2, 0xFF8090A0u);
        out.push_back(p.at(0, 0));                                            // 35
    }
    // All eleven bar buttons are 36 square at y 2 with 3-pixel icon cells, so a 21-pixel icon sits
    // 7 pixels in from each edge.
    const int32_t s = 3;
    addButton(out, 602, 2, 36, 36, kIconClose, s, { 0, 1, 2 });              // 36-38 close
    addButton(out, 562, 2, 36, 36, kIconHide, s, { 0, 1, 2 });               // 39-41 hide
    addButton(out, 522, 2, 36, 36, kIconNext, s, { 0, 1, 2, 4 });            // 42-45 next checked
    addButton(out, 482, 2, 36, 36, kIconPrev, s, { 0, 1, 2, 4 });            // 46-49 previous checked
    // Lists end with 3 (pressed) or 4 (disabled) depending on the control, which changes no count
    // but changes which image fills the fourth slot.
    addButton(out, 442, 2, 36, 36, kIconExtend, s, { 0, 1, 2, 3 });          // 50-53 extend
    addButton(out, 202, 2, 36, 36, kIconNextOne, s, { 0, 1, 2, 4 });         // 54-57 next seen
    addButton(out, 162, 2, 36, 36, kIconPrevOne, s, { 0, 1, 2, 4 });         // 58-61 previous seen
    addButton(out, 242, 2, 36, 36, kIconPlay, s, { 0, 1, 2, 3 });            // 62-65 slide show
    addButton(out, 282, 2, 36, 36, kIconRepeat, s, { 0, 1, 2, 3 });          // 66-69 repeat
    addButton(out, 322, 2, 36, 36, kIconCopy, s, { 0, 1, 2, 4 });            // 70-73 copy
    addButton(out, 362, 2, 36, 36, kIconCheck, s, { 0, 1, 2, 3 });           // 74-77 check
    out.push_back(Pic(8, 16, 0xFFE0E8F0u).at(4, 20));                    // 78 slider thumb
    {
        Pic p(5, 14, 0);
        p.fill(1, 10, 2, 2, 0xFFFFFFFFu);
        out.push_back(p.at(0, 0));                                            // 79
    }
    // Digit d lands at index 80 + d, so index 80 is zero.
    for (int d = 0; d < 10; ++d) {
        Pic p(10, 14, 0);
        p.glyph(2, 2, kDigits[d], 2, 0xFFFFFFFFu);
        out.push_back(p.at(0, 0));                                            // 80-89
    }
    return out;
}

// Every image is drawn but only the first count are stored; a count above the number of images is
// capped, and a count of zero or less writes an empty archive.
void writeAlbumInterface(const std::string& folder, int32_t count)
{
    ruvo::test::IarArchive archive;
    std::vector<ImagePtr> images = albumInterfaceImages();
    for (int32_t i = 0; i < count && i < int32_t(images.size()); ++i)
        archive.entries.push_back(ruvo::test::makePlainEntry(*images[i]));
    std::vector<uint8_t> bytes = ruvo::test::writeIar(archive);
    // The bytes are copied into a string for writeWholeFile, and the file name is fixed.
    tyr::testsupport::writeWholeFile(folder + "/album800.iar", std::string(bytes.begin(), bytes.end()));
}

std::shared_ptr<ruvo::image::Image> albumTestPicture(int32_t w, int32_t h, uint32_t seed)
{
    Pic p(w, h);
    // Each channel base lies in 40..189; seed 1 gives r0 93, g0 137 and b0 71.
    uint32_t r0 = 40 + seed * 53 % 150;
    uint32_t g0 = 40 + seed * 97 % 150;
    uint32_t b0 = 40 + seed * 31 % 150;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // t runs from 0 to under 60 along the diagonal, and max(1, ...) guards a zero sum. Red
            // gains t, green t / 2 and blue loses t, and with bases below 190 no channel reaches
            // 256.
            uint32_t t = uint32_t((x + y) * 60 / std::max(1, w + h));
            p.set(x, y, 0xFF000000u | ((r0 + t) << 16) | ((g0 + t / 2) << 8) | (b0 + 60 - t));
        }
    }
    // Frame thickness is one fortieth of the shorter side, at least 1: 400 x 300 gives 7.
    p.frame(0, 0, w, h, 0xFFF0F0F0u, std::max(1, std::min(w, h) / 40));
    // Ownership moves from the Pic's unique_ptr to the shared_ptr; the origin stays as created,
    // since at() is not called.
    return std::shared_ptr<ruvo::image::Image>(p.image.release());
}

}
