// Blits split into bands of rows against the same blits in one pass, byte for byte, and the split
// itself. The test runner runs the bands last to first, so that a blit whose rows depend on each
// other (an image drawn onto itself) would show.
#include "image/Blit.h"
#include "image/CpuFeatures.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "image/RowBands.h"
#include "tests/support/image/KernelSwitch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace ruvo::image;

namespace {

// Runs the bands one after another on the calling thread, last band first, while reporting 4
// threads; runs counts the calls so a test can tell whether a piece was split at all.
class ReverseRunner final : public RowBandRunner {
public:
    int32_t threads() const override { return 4; }
    void run(int32_t count, const std::function<void(int32_t)>& band) override
    {
        ++runs;
        for (int32_t i = count; i-- > 0;)
            band(i);
    }
    int runs = 0;
};

// Installs a runner for the lifetime of this object and clears it on destruction, so no later code
// sees a runner that has gone out of scope.
struct InstalledRunner {
    explicit InstalledRunner(RowBandRunner* runner) { setRowBandRunner(runner); }
    ~InstalledRunner() { setRowBandRunner(nullptr); }
};

// Builds an image of kind 0 (createImageBRGB with randomly chosen extra arguments), 1 (BARGB) or 2
// (BS) and fills each row's pixel bytes from the shared generator, so the images depend on the
// order of calls.
std::unique_ptr<Image> makeImage(int kind, int32_t width, int32_t height, std::mt19937& random)
{
    std::unique_ptr<Image> image;
    if (kind == 0)
        image = createImageBRGB(width, height, random() % 2 ? 4 : 1, random() % 2 == 0);
    else if (kind == 1)
        image = createImageBARGB(width, height, false);
    else
        image = createImageBS(width, height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image->pixelAddress(0, y);
        for (int32_t x = 0; x < width * image->bytesPerPixel(); ++x)
            row[x] = static_cast<uint8_t>(random());
    }
    return image;
}

// Compares only width * bytesPerPixel bytes per row, so row padding is ignored; b must be at least
// as large as a.
bool samePixels(const Image& a, const Image& b)
{
    for (int32_t y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.pixelAddress(0, y), b.pixelAddress(0, y), static_cast<size_t>(a.width()) * a.bytesPerPixel()))
            return false;
    }
    return true;
}

TEST(RowBands, EveryRowOnceInBandsOfAtLeastSixteenRows)
{
    ReverseRunner runner;
    InstalledRunner installed(&runner);
    for (auto [width, height] : { std::pair { 1000, 1000 }, std::pair { 256, 256 }, std::pair { 255, 256 },
             std::pair { 65536, 1 }, std::pair { 4096, 17 }, std::pair { 4096, 32 }, std::pair { 100000, 33 } }) {
        // hits counts how often each row is handed to a band; every entry must end at exactly 1.
        std::vector<int> hits(static_cast<size_t>(height));
        int bands = 0;
        runner.runs = 0;
        runRowBands(width, height, [&](int32_t first, int32_t end) {
            ++bands;
            // A band may be shorter than 16 rows only when it is the single band covering the
            // whole height.
            EXPECT_TRUE(end - first >= 16 || (bands == 1 && first == 0 && end == height)) << first << " to " << end;
            for (int32_t y = first; y < end; ++y)
                ++hits[static_cast<size_t>(y)];
        });
        EXPECT_EQ(hits, std::vector<int>(static_cast<size_t>(height), 1)) << width << "x" << height;
        // Small pieces and pieces too short for two bands stay on the caller.
        const bool split = int64_t { width } * height >= 65536 && height >= 32;
        EXPECT_EQ(runner.runs, split ? 1 : 0) << width << "x" << height;
        EXPECT_EQ(bands, split ? std::min(8, height / 16) : 1) << width << "x" << height;
    }
    // A zero width leaves no pixels to draw, so the callback must never run.
    runRowBands(0, 100, [](int32_t, int32_t) { FAIL() << "no rows"; });
}

TEST(RowBands, BandedBlitsGiveTheBytesOfOnePass)
{
    ReverseRunner runner;
    // A fixed seed makes every round reproducible from its number.
    std::mt19937 random(52);
    auto between = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    const char* names[] = { "blitAlpha", "blitAddAlpha", "copyRect", "copyRectColor", "blitReplaceAlpha" };
    int banded = 0;
    for (int round = 0; round < 240; ++round) {
        // op cycles through the five blits in names; because the small image sizes below use the
        // same round % 5 == 4, blitReplaceAlpha always draws onto destinations of at most 120 by
        // 120 and the other four onto larger ones.
        const int op = round % 5;
        // Mostly the colour formats (grey pairs only with grey), mostly large enough to split.
        const int dstKind = round % 8 == 7 ? 2 : between(0, 1);
        // A grey destination only gets a grey source, and on rounds where round % 8 is 6 a grey
        // source is drawn onto a colour destination.
        const int srcKind = dstKind == 2 ? 2 : round % 8 == 6 ? 2 : between(0, 1);
        // Every sixth round draws the destination onto itself, where one band could read rows
        // another band has already written.
        const bool self = round % 6 == 0;
        const int32_t width = round % 5 == 4 ? between(1, 120) : between(300, 900);
        const int32_t height = round % 5 == 4 ? between(1, 120) : between(200, 600);
        auto single = makeImage(dstKind, width, height, random);
        // Both destinations start byte for byte equal; one is drawn in one pass, the other in
        // bands.
        auto bandedImage = std::unique_ptr<Image>(single->clone());
        auto source = self ? nullptr : makeImage(srcKind, between(300, 900), between(200, 600), random);
        // Self blits overlap their own rows: shifted by a few pixels either way.
        const int32_t dx = self ? between(-8, 8) : between(-60, width / 4);
        const int32_t dy = self ? between(-8, 8) : between(-60, height / 4);
        const int32_t sx = self ? between(0, 8) : between(-50, 50);
        const int32_t sy = self ? between(0, 8) : between(-50, 50);
        // When round % 7 is 0 the rectangle may be as small as one pixel, below the size that
        // splits.
        const int32_t w = round % 7 == 0 ? between(1, 800) : between(300, 800);
        const int32_t h = round % 7 == 0 ? between(1, 600) : between(200, 600);
        // Two rounds in three use opacity 255; the rest use 0 to 254.
        const int32_t opacity = round % 3 ? 255 : between(0, 254);
        // Held across both blits of the round, so the one-pass and the banded blit run with the
        // same setting.
        ruvo::test::KernelSwitch kernels(round % 4 != 0);
        for (Image* dst : { single.get(), bandedImage.get() }) {
            // The one-pass blit runs with no runner installed; only the second destination goes
            // through ReverseRunner.
            InstalledRunner installed(dst == bandedImage.get() ? &runner : nullptr);
            const Image* src = self ? dst : source.get();
            switch (op) {
            case 0:
                blitAlpha(dst, src, dx, dy, sx, sy, w, h, opacity);
                break;
            case 1:
                blitAddAlpha(dst, src, dx, dy, sx, sy, w, h, opacity);
                break;
            case 2:
                copyRect(dst, src, dx, dy, sx, sy, w, h);
                break;
            case 3:
                copyRectColor(dst, src, dx, dy, sx, sy, w, h);
                break;
            default:
                blitReplaceAlpha(dst, src, dx, dy, sx, sy, w, h, opacity);
                break;
            }
        }
        // Counts the rounds that really split, then resets the count for the next round.
        banded += runner.runs > 0;
        runner.runs = 0;
        ASSERT_TRUE(samePixels(*single, *bandedImage))
            << "round " << round << ": " << names[op] << (self ? " of an image onto itself" : "") << ", "
            << width << "x" << height << " at " << dx << "," << dy << " from " << sx << "," << sy << " size " << w
            << "x" << h << ", opacity " << opacity;
    }
    // Shows that enough rounds were large enough to split for the byte comparison to mean
    // something.
    EXPECT_GT(banded, 40);
}

}
