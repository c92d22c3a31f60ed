/*
 * Checks the text cursor format read by parseCursorImage. One test reads a small picture and
 * compares its size, hot spot and colours with the expected values. Another runs a table of
 * malformed inputs, each of which must give no image. A third reads every embedded cursor through
 * findProgramResource and draws them side by side on a checkerboard sheet that can be saved for
 * inspection.
 */
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "platform/CursorImage.h"
#include "platform/ProgramResources.h"
#include "tests/support/image/PngWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ruvo::core;

namespace {

std::optional<CursorImage> parse(const std::string& text)
{
    // The parser takes raw bytes, so the string's characters are reinterpreted as bytes and passed
    // with their count.
    return parseCursorImage({ reinterpret_cast<const uint8_t*>(text.data()), text.size() });
}

constexpr const char* EmbeddedCursors[] = { "ID_CURSOR_DEFAULT", "ID_CURSOR_HAND", "ID_CURSOR_HELP", "ID_CURSOR_11" };

}

TEST(CursorImageTest, ReadsRowsColoursAndTheHotSpot)
{
    // CRLF line endings and a blank line before the hotspot line are accepted. The row "#o+."
    // followed by two blanks gives a width of 4, so trailing blanks are not counted as pixels. The
    // expected pixels show that '.' is fully transparent (0), while the other three characters are
    // opaque.
    std::optional<CursorImage> image = parse("# comment\r\n\nhotspot 2 1\r\n#o+.  \n....\n");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->hotX, 2);
    EXPECT_EQ(image->hotY, 1);
    EXPECT_EQ(image->pixels,
        (std::vector<uint32_t> { 0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0, 0, 0, 0, 0 }));
}

TEST(CursorImageTest, RefusesMalformedPictures)
{
    // One row of 65 pixels and, below it, 65 rows of 2 pixels each; both are expected to exceed
    // the size the parser accepts.
    const std::string wide(65, '.');
    std::string tall = "hotspot 0 0\n";
    for (int i = 0; i < 65; ++i)
        tall += "..\n";
    const std::pair<const char*, std::string> cases[] = {
        { "no hot spot", "....\n" },
        { "no rows", "hotspot 0 0\n" },
        { "hot spot outside", "hotspot 4 0\n....\n" },
        { "negative hot spot", "hotspot -1 0\n....\n" },
        { "hot spot with junk", "hotspot 0 0 0\n....\n" },
        { "ragged rows", "hotspot 0 0\n....\n...\n" },
        { "blank row inside", "hotspot 0 0\n....\n\n....\n" },
        { "unknown colour", "hotspot 0 0\n..x.\n" },
        { "too wide", "hotspot 0 0\n" + wide + "\n" },
        { "too tall", tall },
    };
    for (const auto& [what, text] : cases)
        EXPECT_FALSE(parse(text)) << what;
}

// Every cursor the program embeds reads, and is drawn four times its size on a checkerboard.
TEST(CursorImageTest, EmbeddedCursorsRead)
{
    const int32_t scale = 4;
    // Four cells of 25 source pixels, each scaled by 4, give a sheet of 400 x 100.
    std::shared_ptr<ruvo::image::Image> sheet = ruvo::image::createImageBARGB(4 * 25 * scale, 25 * scale, true);
    for (int32_t y = 0; y < sheet->height(); ++y)
        for (int32_t x = 0; x < sheet->width(); ++x) {
            // Integer division by 8 makes squares of 8 x 8 pixels whose two shades alternate with
            // the parity of the square's column plus row.
            uint32_t v = ((x / 8 + y / 8) % 2) ? 0xFF70A0D0u : 0xFFC0D8F0u;
            std::memcpy(sheet->pixelAddress(x, y), &v, 4);
        }
    int32_t left = 0;
    for (const char* name : EmbeddedCursors) {
        SCOPED_TRACE(name);
        std::optional<CursorImage> image = parseCursorImage(ruvo::platform::findProgramResource("CURSOR", name));
        ASSERT_TRUE(image);
        // The 24-pixel limit, together with the 25-pixel cells, leaves at least one pixel of
        // checkerboard between neighbouring cursors.
        EXPECT_LE(image->width, 24);
        EXPECT_LE(image->height, 24);
        for (int32_t y = 0; y < image->height * scale; ++y)
            for (int32_t x = 0; x < image->width * scale; ++x) {
                // Nearest-neighbour scaling: each sheet pixel reads the source pixel at (x / 4, y
                // / 4). For example, sheet pixel (9, 5) reads source pixel (2, 1).
                uint32_t v = image->pixels[size_t(y / scale * image->width + x / scale)];
                if (x / scale == image->hotX && y / scale == image->hotY)
                    v = 0xFFFF0000u; // the hot spot in red
                // Pixels with zero alpha are skipped, so the checkerboard shows through
                // transparent parts of the cursor.
                if (v >> 24)
                    std::memcpy(sheet->pixelAddress(left + x, y), &v, 4);
            }
        left += 25 * scale;
    }
    ruvo::test::savePictureIfAsked(*sheet, "cursors");
}
