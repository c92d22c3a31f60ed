/*
 * Converts the 16-byte wave format record to and from its struct, and builds PCM formats whose
 * derived fields agree with the rest.
 */
#include "platform/PcmWaveFormat.h"

namespace ruvo::platform {

namespace {

// Bytes are assembled little-endian one at a time, so the record reads the same whatever the host
// byte order or the pointer's alignment.
uint16_t load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t load32(const uint8_t* p) { return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24; }
void store16(uint8_t* p, uint16_t v) { p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8); }
void store32(uint8_t* p, uint32_t v) { store16(p, static_cast<uint16_t>(v)); store16(p + 2, static_cast<uint16_t>(v >> 16)); }

}

PcmWaveFormat PcmWaveFormat::fromBytes(const uint8_t* b)
{
    PcmWaveFormat f;
    f.formatTag = load16(b);
    f.channels = load16(b + 2);
    f.samplesPerSec = load32(b + 4);
    f.avgBytesPerSec = load32(b + 8);
    f.blockAlign = load16(b + 12);
    f.bitsPerSample = load16(b + 14);
    return f;
}

void PcmWaveFormat::toBytes(uint8_t* b) const
{
    store16(b, formatTag);
    store16(b + 2, channels);
    store32(b + 4, samplesPerSec);
    store32(b + 8, avgBytesPerSec);
    store16(b + 12, blockAlign);
    store16(b + 14, bitsPerSample);
}

PcmWaveFormat PcmWaveFormat::pcm(uint16_t channels, uint32_t rate, uint16_t bits)
{
    PcmWaveFormat f;
    f.formatTag = TagPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    // Example: 2 channels of 16 bits at 22050 Hz give a block align of 4 bytes and 88200 bytes per
    // second.
    f.blockAlign = static_cast<uint16_t>(channels * (bits / 8));
    f.avgBytesPerSec = rate * f.blockAlign;
    f.bitsPerSample = bits;
    return f;
}

}
