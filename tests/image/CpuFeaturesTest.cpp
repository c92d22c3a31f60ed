#include "image/CpuFeatures.h"

#include <gtest/gtest.h>

using namespace ruvo::image;

namespace {

TEST(CpuFeatures, SystemStateDecidesTheVectorExtensions)
{
    // The system must have enabled XSAVE and save every register the extension widens: XMM and YMM for
    // AVX and AVX2; the opmask registers and both halves of the ZMM file as well for AVX-512.
    constexpr uint32_t OsXsave = 1u << 27;
    struct Case {
        uint32_t leaf1Ecx;
        uint32_t xcr0;
        uint32_t feature;
        bool supported;
    } cases[] = {
        { OsXsave, 0x07, CpuFeatures::Avx2, true },
        { OsXsave, 0x03, CpuFeatures::Avx2, false },
        { 0, 0x07, CpuFeatures::Avx, false },
        { OsXsave, 0xE7, CpuFeatures::Avx512F, true },
        { OsXsave, 0xE7, CpuFeatures::Avx512, true },
        { OsXsave, 0xE7, CpuFeatures::Avx512Vbmi, true },
        { OsXsave, 0x07, CpuFeatures::Avx512F, false },  // no opmask or ZMM state
        { OsXsave, 0x67, CpuFeatures::Avx512Bw, false }, // ZMM16-31 not saved
        { OsXsave, 0xA7, CpuFeatures::Avx512Dq, false }, // upper halves of ZMM0-15 not saved
        { OsXsave, 0xC7, CpuFeatures::Avx512Vl, false }, // opmask not saved
        { OsXsave, 0xE3, CpuFeatures::Avx512F, false },  // YMM not saved
        { 0, 0xE7, CpuFeatures::Avx512F, false },
        { 0, 0, CpuFeatures::Sse2, true },
    };
    for (const Case& c : cases) {
        CpuFeatures features;
        features.leaf1Ecx = c.leaf1Ecx;
        features.xcr0 = c.xcr0;
        EXPECT_EQ(features.isOsSupported(c.feature), c.supported)
            << "xcr0 " << std::hex << c.xcr0 << ", ecx " << c.leaf1Ecx << ", feature " << c.feature;
    }
}

TEST(CpuFeatures, Avx512KernelsFollowTheirOwnSwitch)
{
    const CpuFeatures& features = cpuFeatures();
    EXPECT_EQ(features.usable, features.present & features.osSupported);
    const uint8_t savedWide = useWideKernels, saved512 = useAvx512Kernels;
    const bool has512 = (features.usable & CpuFeatures::Avx512) == CpuFeatures::Avx512;
    const bool hasAvx2 = (features.usable & CpuFeatures::Avx2) != 0;
    useWideKernels = 1;
    useAvx512Kernels = 1;
    EXPECT_EQ(wideKernelsUsable(CpuFeatures::Avx512), has512);
    useAvx512Kernels = 0;
    EXPECT_FALSE(wideKernelsUsable(CpuFeatures::Avx512));
    EXPECT_EQ(wideKernelsUsable(CpuFeatures::Avx2), hasAvx2);
    useAvx512Kernels = 1;
    useWideKernels = 0;
    EXPECT_FALSE(wideKernelsUsable(CpuFeatures::Avx512));
    useWideKernels = savedWide;
    useAvx512Kernels = saved512;
}

}
