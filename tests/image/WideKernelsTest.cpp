// The kernels on wider vectors against the SSE2 ones they stand in for: the same bytes for every
// width (whole vectors and the rest of a row), opacity and kind of alpha.
#include "image/BlitKernels.h"
#include "image/CpuFeatures.h"
#include "image/SubpixelFilter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace ruvo::image;

namespace {

// Restores the wide-kernel switch.
struct WideKernelSwitch {
    uint8_t saved = useWideKernels;
    ~WideKernelSwitch() { useWideKernels = saved; }
};

TEST(WideKernels, RgbFromArgbBlendsGiveTheBytesOfTheSse2Kernels)
{
    if (!wideKernelsUsable(CpuFeatures::Ssse3))
        GTEST_SKIP() << "no SSSE3 kernels on this processor";
    WideKernelSwitch restore;
    std::mt19937 random(52);
    // Alpha drawn from: anything, only 0 and 255, mostly opaque, all opaque, all transparent.
    auto alpha = [&](int kind) -> uint8_t {
        uint8_t a = static_cast<uint8_t>(random());
        switch (kind) {
        case 0:
            return a;
        case 1:
            return a & 1 ? 255 : 0;
        case 2:
            return a < 16 ? a : 255;
        case 3:
            return 255;
        default:
            return 0;
        }
    };
    for (int32_t width : { 1, 5, 15, 16, 17, 31, 32, 33, 47, 64, 100 }) {
        for (int kind = 0; kind < 5; ++kind) {
            for (int opacity : { 255, 254, 200, 128, 1 }) {
                const int32_t height = 3;
                const int32_t ss = width * 4 + 8;
                const int32_t ds = width * 3 + 5;
                std::vector<uint8_t> src(static_cast<size_t>(ss) * height);
                for (size_t i = 0; i < src.size(); ++i)
                    src[i] = i % 4 == 3 ? alpha(kind) : static_cast<uint8_t>(random());
                std::vector<uint8_t> narrow(static_cast<size_t>(ds) * height);
                for (uint8_t& b : narrow)
                    b = static_cast<uint8_t>(random());
                std::vector<uint8_t> wide = narrow;
                auto kernel = opacity == 255 ? kernels::blitBrgbBargbMmx : kernels::blendBrgbBargbMmx;
                useWideKernels = 0;
                kernel(narrow.data(), ds, src.data(), ss, width, height, static_cast<uint8_t>(opacity));
                useWideKernels = 1;
                kernel(wide.data(), ds, src.data(), ss, width, height, static_cast<uint8_t>(opacity));
                ASSERT_EQ(narrow, wide) << "width " << width << ", alpha kind " << kind << ", opacity " << opacity;
            }
        }
    }
}

TEST(WideKernels, VerticalFilterRowsGiveTheBytesOfTheSse2Kernel)
{
    if (!wideKernelsUsable(CpuFeatures::Avx2))
        GTEST_SKIP() << "no AVX2 kernels on this processor";
    WideKernelSwitch restore;
    std::mt19937 random(53);
    for (size_t bytes : { size_t { 1 }, size_t { 31 }, size_t { 32 }, size_t { 33 }, size_t { 47 }, size_t { 64 }, size_t { 100 },
             size_t { 11520 } }) {
        // Weights on both sides of 32768, where the filter corrects the signed multiply.
        for (uint32_t f : { 0u, 1u, 255u, 32767u, 32768u, 40000u, 65535u }) {
            std::vector<uint8_t> upper(bytes), lower(bytes), narrow(bytes), wide(bytes);
            for (size_t i = 0; i < bytes; ++i) {
                upper[i] = static_cast<uint8_t>(random());
                lower[i] = i % 7 == 0 ? upper[i] : static_cast<uint8_t>(random());
            }
            useWideKernels = 0;
            subpixel::lerpBytesSse2(narrow.data(), upper.data(), lower.data(), bytes, f);
            useWideKernels = 1;
            subpixel::lerpBytesSse2(wide.data(), upper.data(), lower.data(), bytes, f);
            ASSERT_EQ(narrow, wide) << bytes << " bytes, weight " << f;
        }
    }
}

}
