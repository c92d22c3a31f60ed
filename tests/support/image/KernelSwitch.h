#pragma once

#include "image/CpuFeatures.h"

namespace ruvo::test {

// Runs the image operations on their SIMD kernels (simd true) or on the plain ones for the lifetime
// of the object, then restores the switch.
class KernelSwitch {
public:
    explicit KernelSwitch(bool simd)
        : m_saved(image::useMmxKernels)
    {
        image::useMmxKernels = simd ? 1 : 0;
    }
    ~KernelSwitch() { image::useMmxKernels = m_saved; }
    KernelSwitch(const KernelSwitch&) = delete;
    KernelSwitch& operator=(const KernelSwitch&) = delete;

private:
    uint8_t m_saved;
};

}
