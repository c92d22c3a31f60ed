#include "image/CpuFeatures.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define TYR5_HAVE_CPUID 1
#endif

namespace ruvo::image {

uint8_t useMmxKernels = 1;
uint8_t useSseKernels = 1;
uint8_t useWideKernels = 1;
uint8_t useAvx512Kernels = 1;

namespace {

enum class Register { Leaf1Edx, Leaf1Ecx, Leaf7Ebx, Leaf7Ecx };

struct FeatureBit {
    uint32_t feature;
    Register in;
    uint32_t bit;
};

constexpr FeatureBit FeatureBits[] = {
    { CpuFeatures::Mmx, Register::Leaf1Edx, 1u << 23 },
    { CpuFeatures::Sse, Register::Leaf1Edx, 1u << 25 },
    { CpuFeatures::Sse2, Register::Leaf1Edx, 1u << 26 },
    { CpuFeatures::Avx, Register::Leaf1Ecx, 1u << 28 },
    { CpuFeatures::Ssse3, Register::Leaf1Ecx, 1u << 9 },
    { CpuFeatures::Sse41, Register::Leaf1Ecx, 1u << 19 },
    { CpuFeatures::Avx2, Register::Leaf7Ebx, 1u << 5 },
    { CpuFeatures::Avx512F, Register::Leaf7Ebx, 1u << 16 },
    { CpuFeatures::Avx512Dq, Register::Leaf7Ebx, 1u << 17 },
    { CpuFeatures::Avx512Bw, Register::Leaf7Ebx, 1u << 30 },
    { CpuFeatures::Avx512Vl, Register::Leaf7Ebx, 1u << 31 },
    { CpuFeatures::Avx512Vbmi, Register::Leaf7Ecx, 1u << 1 },
};

constexpr uint32_t OsXsaveBit = 1u << 27;

// XCR0 state components the system saves: XMM (bit 1) and YMM (bit 2) registers; for AVX-512 also the
// opmask registers (5), the upper halves of ZMM0-15 (6) and ZMM16-31 (7).
constexpr uint32_t YmmState = 0x06;
constexpr uint32_t ZmmState = 0xE6;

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
    const unsigned highestLeaf = eax;
    __cpuid(1, eax, ebx, ecx, edx);
    features.leaf1Eax = eax;
    features.leaf1Ecx = ecx;
    features.leaf1Edx = edx;
    uint32_t family = (eax >> 8) & 0xF;
    if (family > 4)
        features.family = static_cast<uint8_t>(family);
    if (ecx & OsXsaveBit)
        features.xcr0 = readXcr0();
    if (highestLeaf >= 7) {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        features.leaf7Ebx = ebx;
        features.leaf7Ecx = ecx;
    }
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
        uint32_t leaf = f.in == Register::Leaf1Ecx ? features.leaf1Ecx
            : f.in == Register::Leaf1Edx           ? features.leaf1Edx
            : f.in == Register::Leaf7Ebx           ? features.leaf7Ebx
                                                   : features.leaf7Ecx;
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
// AVX, AVX2 and AVX-512 need asking: the OS has enabled XSAVE and saves the XMM and YMM registers, and
// for AVX-512 the opmask and whole ZMM registers too.
bool CpuFeatures::isOsSupported(uint32_t feature) const
{
    if (feature & Avx512)
        return (leaf1Ecx & OsXsaveBit) && (xcr0 & ZmmState) == ZmmState;
    if (feature == Avx || feature == Avx2)
        return (leaf1Ecx & OsXsaveBit) && (xcr0 & YmmState) == YmmState;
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

bool wideKernelsUsable(uint32_t feature)
{
#if defined(__SSE2__)
    if ((feature & CpuFeatures::Avx512) && useAvx512Kernels == 0)
        return false;
    return useWideKernels != 0 && (cpuFeatures().usable & feature) == feature;
#else
    (void)feature;
    return false;
#endif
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
