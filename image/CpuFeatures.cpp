#include "image/CpuFeatures.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define TYR5_HAVE_CPUID 1
#endif

namespace ruvo::image {

uint8_t useMmxKernels = 1;
uint8_t useSseKernels = 1;

namespace {

struct FeatureBit {
    uint32_t feature;
    bool inEcx;
    uint32_t bit;
};

constexpr FeatureBit FeatureBits[] = {
    { CpuFeatures::Mmx, false, 1u << 23 },
    { CpuFeatures::Sse, false, 1u << 25 },
    { CpuFeatures::Sse2, false, 1u << 26 },
    { CpuFeatures::Avx, true, 1u << 28 },
};

constexpr uint32_t OsXsaveBit = 1u << 27;

#ifdef TYR5_HAVE_CPUID
uint32_t readXcr0()
{
    uint32_t low;
    uint32_t high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return low;
}
#endif

void readCpuId(CpuFeatures& features)
{
#ifdef TYR5_HAVE_CPUID
    // Every processor that runs this build has CPUID; the EFLAGS toggles of older processors are moot.
    features.hasCpuid = 1;
    features.family = 4;
    unsigned eax, ebx, ecx, edx;
    __cpuid(0, eax, ebx, ecx, edx);
    std::memcpy(features.vendor, &ebx, 4);
    std::memcpy(features.vendor + 4, &edx, 4);
    std::memcpy(features.vendor + 8, &ecx, 4);
    features.vendor[12] = 0;
    if (eax == 0)
        return;
    __cpuid(1, eax, ebx, ecx, edx);
    features.leaf1Eax = eax;
    features.leaf1Ecx = ecx;
    features.leaf1Edx = edx;
    uint32_t family = (eax >> 8) & 0xF;
    if (family > 4)
        features.family = static_cast<uint8_t>(family);
    if (ecx & OsXsaveBit)
        features.xcr0 = readXcr0();
#else
    // No CPUID: the plain kernels run.
    features.family = 4;
#endif
}

}

CpuFeatures CpuFeatures::detect()
{
    CpuFeatures features;
    readCpuId(features);
    for (const FeatureBit& f : FeatureBits) {
        uint32_t leaf = f.inEcx ? features.leaf1Ecx : features.leaf1Edx;
        if (features.hasCpuid && (leaf & f.bit)) {
            features.present |= f.feature;
            if (features.isOsSupported(f.feature))
                features.osSupported |= f.feature;
        }
    }
    features.usable = features.present & features.osSupported;
    return features;
}

// The x86-64 system ABI guarantees that the operating system saves the MMX and SSE state, so only
// AVX needs asking: the OS has enabled XSAVE and saves the XMM and YMM registers.
bool CpuFeatures::isOsSupported(uint32_t feature) const
{
    if (feature == Avx)
        return (leaf1Ecx & OsXsaveBit) && (xcr0 & 6) == 6;
    return true;
}

const CpuFeatures& cpuFeatures()
{
    static const CpuFeatures features = CpuFeatures::detect();
    return features;
}

namespace {
// Detection runs during static initialisation, before any image operation.
[[maybe_unused]] const CpuFeatures& g_detectedAtStart = cpuFeatures();
}

bool mmxKernelsEnabled()
{
#if defined(__SSE2__)
    return useMmxKernels != 0 && (cpuFeatures().usable & CpuFeatures::Mmx) != 0;
#else
    return false;
#endif
}

}
