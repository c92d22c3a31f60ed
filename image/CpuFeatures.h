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
    static constexpr uint32_t Avx512F = 128;
    static constexpr uint32_t Avx512Dq = 256;
    static constexpr uint32_t Avx512Bw = 512;
    static constexpr uint32_t Avx512Vl = 1024;
    static constexpr uint32_t Avx512Vbmi = 2048;
    // What the 16-lane kernels need: 32-, 16- and 8-bit lanes, masks, byte permutes across the register.
    static constexpr uint32_t Avx512 = Avx512F | Avx512Dq | Avx512Bw | Avx512Vl | Avx512Vbmi;

    char vendor[13] {};
    uint8_t reserved { 0 };
    uint8_t family { 0 };
    uint8_t hasCpuid { 0 };
    uint32_t leaf1Eax { 0 };
    uint32_t leaf1Ecx { 0 };
    uint32_t leaf1Edx { 0 };
    uint32_t leaf7Ebx { 0 };
    uint32_t leaf7Ecx { 0 };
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
// The 16-lane AVX-512 kernels run in place of the AVX2 ones only while this is non-zero as well; tests
// clear it to compare the two.
extern uint8_t useAvx512Kernels;

// True when the wide kernels needing feature (CpuFeatures bits) may run: they are switched on (AVX-512
// ones by both switches) and the processor and system offer it. Callers check their own SIMD switch as
// well.
bool wideKernelsUsable(uint32_t feature);

// True when the per-pair functions take their SIMD ("MMX") kernels.
bool mmxKernelsEnabled();

}
