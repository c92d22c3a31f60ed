#pragma once

#include <cstdint>

namespace ruvo::image {

// What the processor offers, filled once during static initialisation and only read afterwards.
struct CpuFeatures {
    // Feature bits of present, osSupported and usable.
    static constexpr uint32_t Mmx = 1;
    static constexpr uint32_t Sse = 2;
    static constexpr uint32_t Sse2 = 4;
    static constexpr uint32_t Avx = 8;
    static constexpr uint32_t Ssse3 = 16;
    static constexpr uint32_t Sse41 = 32;
    static constexpr uint32_t Avx2 = 64;

    char vendor[13] {};
    uint8_t reserved { 0 };
    uint8_t family { 0 };
    uint8_t hasCpuid { 0 };
    uint32_t leaf1Eax { 0 };
    uint32_t leaf1Ecx { 0 };
    uint32_t leaf1Edx { 0 };
    uint32_t leaf7Ebx { 0 };
    uint32_t xcr0 { 0 };
    uint32_t present { 0 };
    uint32_t osSupported { 0 };
    uint32_t usable { 0 };

    static CpuFeatures detect();
    bool isOsSupported(uint32_t feature) const;
};

const CpuFeatures& cpuFeatures();

// Process-wide switches: the SIMD row kernels run only while they are non-zero. The library never
// changes them; tests clear them to run the plain kernels.
extern uint8_t useMmxKernels;
extern uint8_t useSseKernels;
// The kernels on wider vectors (SSSE3, SSE4.1, AVX2) run in place of the SSE2 ones, with the same
// results, only while this is non-zero and the processor has them; tests clear it to compare.
extern uint8_t useWideKernels;

// True when the wide kernels needing feature (CpuFeatures bits) may run: they are switched on and
// the processor and system offer it. Callers check their own SIMD switch as well.
bool wideKernelsUsable(uint32_t feature);

// True when the per-pair functions take their SIMD ("MMX") kernels.
bool mmxKernelsEnabled();

}
