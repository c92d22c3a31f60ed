/*
 * Holds the shared destructor and the pitch-to-frequency conversion.
 */
#include "audio/SoundBuffer.h"

#include <algorithm>
#include <cmath>

namespace ruvo::dsound {

SoundBuffer::~SoundBuffer() = default;

uint32_t frequencyForPitch(uint32_t rate, int32_t pitch)
{
    // Rate 22050 at pitch 12000 gives 44100, while pitch -120000 is clamped up to 100.
    const double frequency = std::clamp(rate * std::pow(2.0, pitch / 12000.0), 100.0, 100000.0);
    return static_cast<uint32_t>(frequency);
}

}
