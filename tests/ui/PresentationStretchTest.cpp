// The band-split presentation stretch against the single-threaded one, byte for byte, and the
// worker pool that runs the bands.
#include "image/Blit.h"
#include "image/CpuFeatures.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "ui/BandWorkers.h"
#include "tests/support/image/PngWriter.h"
#include "ui/PresentationStretch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace ruvo;
using screen2d::BandWorkers;

namespace {

void fillRandom(image::Image& image, std::mt19937& random)
{
    for (int32_t y = 0; y < image.height(); ++y) {
        uint8_t* row = image.pixelAddress(0, y);
        for (int32_t x = 0; x < image.width() * 3; ++x)
            row[x] = static_cast<uint8_t>(random());
    }
}

bool sameRows(const image::Image& a, const image::Image& b)
{
    for (int32_t y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.pixelAddress(0, y), b.pixelAddress(0, y), static_cast<size_t>(a.width()) * 3) != 0)
            return false;
    }
    return true;
}

TEST(PresentationStretch, BandsGiveTheBytesOfOnePassForRandomSizesAndAreas)
{
    BandWorkers three(3);
    BandWorkers five(5);
    BandWorkers* pools[] = { &three, &five, &BandWorkers::shared() };
    std::mt19937 random(52);
    auto between = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    const uint8_t savedMmx = image::useMmxKernels;
    for (int round = 0; round < 120; ++round) {
        // Up- and downscales, row alignments that pad the rows, the source drawn whole or in part.
        int32_t sw = between(1, 260);
        int32_t sh = between(1, 260);
        auto src = image::createImageBRGB(sw, sh, round % 2 ? 4 : 1);
        fillRandom(*src, random);
        int32_t usedWidth = between(1, sw);
        int32_t usedHeight = between(1, sh);
        int32_t vw = between(1, 520);
        int32_t vh = between(1, 520);
        auto single = image::createImageBRGB(vw, vh, round % 3 ? 1 : 4);
        fillRandom(*single, random);
        auto banded = image::createImageBRGB(vw, vh, round % 3 ? 1 : 4);
        for (int32_t y = 0; y < vh; ++y)
            std::memcpy(banded->pixelAddress(0, y), single->pixelAddress(0, y), static_cast<size_t>(vw) * 3);
        // Areas inside the view, across its edges or wholly outside it.
        imagecompo::Rect area { between(-40, vw), between(-40, vh), between(0, vw + 40), between(0, vh + 40) };
        if (round % 7 == 0)
            area = { 0, 0, vw, vh };
        image::useMmxKernels = round % 4 == 3 ? 0 : savedMmx;
        screen2d::stretchPresentationArea(*single, *src, usedWidth, usedHeight, area, nullptr);
        // Every row of the area inside the view is handed on once, already holding its final bytes.
        std::vector<std::atomic<int>> finishedRows(static_cast<size_t>(vh));
        std::atomic<int> unfinishedRows { 0 };
        screen2d::stretchPresentationArea(*banded, *src, usedWidth, usedHeight, area, pools[round % 3],
            [&](int32_t top, int32_t bottom) {
                for (int32_t y = top; y < bottom; ++y) {
                    finishedRows.at(static_cast<size_t>(y)).fetch_add(1);
                    if (std::memcmp(single->pixelAddress(0, y), banded->pixelAddress(0, y), static_cast<size_t>(vw) * 3))
                        unfinishedRows.fetch_add(1);
                }
            });
        image::useMmxKernels = savedMmx;
        const auto where = [&] {
            return "source " + std::to_string(sw) + "x" + std::to_string(sh) + " using " + std::to_string(usedWidth) + "x"
                + std::to_string(usedHeight) + ", view " + std::to_string(vw) + "x" + std::to_string(vh) + ", area "
                + std::to_string(area.x) + "," + std::to_string(area.y) + " " + std::to_string(area.width) + "x"
                + std::to_string(area.height);
        };
        ASSERT_TRUE(sameRows(*single, *banded)) << where();
        EXPECT_EQ(unfinishedRows.load(), 0) << where();
        for (int32_t y = 0; y < vh; ++y) {
            bool inArea = y >= area.y && y < area.y + area.height;
            ASSERT_EQ(finishedRows[static_cast<size_t>(y)].load(), inArea ? 1 : 0) << "row " << y << ", " << where();
        }
    }
}

TEST(BandWorkers, EveryBandRunsOnceAndRunsFromSeveralThreadsTakeTurns)
{
    BandWorkers pool(4);
    EXPECT_EQ(pool.threads(), 4);
    EXPECT_EQ(BandWorkers(0).threads(), 1);
    auto check = [&pool] {
        for (int32_t count : { 1, 2, 3, 7, 8, 33 }) {
            std::vector<std::atomic<int>> hits(static_cast<size_t>(count));
            pool.run(count, [&](int32_t i) { hits[static_cast<size_t>(i)].fetch_add(1); });
            for (auto& h : hits)
                ASSERT_EQ(h.load(), 1);
        }
    };
    std::thread other([&] {
        for (int i = 0; i < 50; ++i)
            check();
    });
    for (int i = 0; i < 50; ++i)
        check();
    other.join();
    pool.run(0, [](int32_t) { FAIL() << "no band to run"; });
}

// A pool keeps no thread while it has nothing to do: workers start with the first run that needs
// them (no more than its bands need), end after the idle time, and come back for the next run.
TEST(BandWorkers, WorkersStartWithWorkAndEndWhenIdle)
{
    BandWorkers pool(4, 20);
    EXPECT_EQ(pool.liveWorkers(), 0);
    std::atomic<int> hits { 0 };
    pool.run(2, [&](int32_t) { hits.fetch_add(1); });
    EXPECT_EQ(hits.load(), 2);
    EXPECT_LE(pool.liveWorkers(), 1);
    for (int round = 0; round < 2; ++round) {
        pool.run(8, [&](int32_t) { hits.fetch_add(1); });
        EXPECT_LE(pool.liveWorkers(), 3);
        // Idle: every worker ends (waited for by polling, with a generous limit for a loaded machine).
        for (int i = 0; i < 1000 && pool.liveWorkers() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(pool.liveWorkers(), 0);
    }
    EXPECT_EQ(hits.load(), 18);
}

TEST(BandWorkers, ARunStartedInsideABandRunsOnThatThread)
{
    BandWorkers pool(4);
    std::vector<std::atomic<int>> hits(8 * 5);
    pool.run(8, [&](int32_t outer) {
        const auto thread = std::this_thread::get_id();
        pool.run(5, [&](int32_t inner) {
            EXPECT_EQ(std::this_thread::get_id(), thread);
            hits[static_cast<size_t>(outer * 5 + inner)].fetch_add(1);
        });
    });
    for (auto& h : hits)
        EXPECT_EQ(h.load(), 1);
}

TEST(BandWorkers, TheBlitsUseTheSharedPoolWhileAHolderLives)
{
    EXPECT_EQ(image::rowBandRunner(), nullptr);
    {
        screen2d::SharedPoolForBlits first;
        {
            screen2d::SharedPoolForBlits second;
            EXPECT_EQ(image::rowBandRunner(), &BandWorkers::shared());
        }
        EXPECT_EQ(image::rowBandRunner(), &BandWorkers::shared());
    }
    EXPECT_EQ(image::rowBandRunner(), nullptr);
}

// A whole frame as the screen makes it: translucent pictures blended onto the back buffer, which
// is scaled to the window; with the blits and the scaling in bands on the pool, and in one pass.
TEST(PresentationStretch, ABandedFrameGivesTheBytesOfOnePass)
{
    auto frame = [](bool banded) {
        auto back = image::createImageBRGB(800, 600);
        for (int32_t y = 0; y < 600; ++y) {
            uint8_t* row = back->pixelAddress(0, y);
            for (int32_t x = 0; x < 800; ++x) {
                row[3 * x] = static_cast<uint8_t>(x * 255 / 799);
                row[3 * x + 1] = static_cast<uint8_t>(y * 255 / 599);
                row[3 * x + 2] = static_cast<uint8_t>((x / 40 + y / 40) % 2 ? 200 : 60);
            }
        }
        std::unique_ptr<screen2d::SharedPoolForBlits> pool;
        if (banded)
            pool = std::make_unique<screen2d::SharedPoolForBlits>();
        // Discs with soft edges, each a different colour, overlapping.
        for (int i = 0; i < 3; ++i) {
            auto disc = image::createImageBARGB(420, 420, true);
            for (int32_t y = 0; y < 420; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(disc->pixelAddress(0, y));
                for (int32_t x = 0; x < 420; ++x) {
                    double r = std::hypot(x - 209.5, y - 209.5);
                    double a = std::clamp((205 - r) / 30, 0.0, 1.0) * (i == 1 ? 160 : 255);
                    uint32_t colour = i == 0 ? 0xE04020u : i == 1 ? 0x30C050u : 0x4060F0u;
                    row[x] = static_cast<uint32_t>(a) << 24 | colour;
                }
            }
            image::blitAlpha(back.get(), disc.get(), 60 + 170 * i, 40 + 60 * i, 0, 0, 420, 420, i == 2 ? 200 : 255);
        }
        auto view = image::createImageBRGB(1366, 768);
        screen2d::stretchPresentationArea(*view, *back, 800, 600, { 0, 0, 1366, 768 },
            banded ? &BandWorkers::shared() : nullptr);
        return view;
    };
    auto single = frame(false);
    auto banded = frame(true);
    EXPECT_EQ(image::rowBandRunner(), nullptr);
    EXPECT_TRUE(sameRows(*single, *banded));
    ruvo::test::savePictureIfAsked(*banded, "banded-frame");
}

}
