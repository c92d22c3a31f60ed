#pragma once

#include <cstddef>
#include <cstdint>

namespace ruvo::platform {

// The 16-byte PCM wave format of sound files and sound buffers, in its file layout:
// format tag, channels, samples per second, average bytes per second, block align, bits per sample.
struct PcmWaveFormat {
    uint16_t formatTag { 0 };
    uint16_t channels { 0 };
    uint32_t samplesPerSec { 0 };
    uint32_t avgBytesPerSec { 0 };
    uint16_t blockAlign { 0 };
    uint16_t bitsPerSample { 0 };

    static constexpr size_t Size = 16;
    static constexpr uint16_t TagPcm = 1;

    // Reads the first 16 bytes of a format record.
    static PcmWaveFormat fromBytes(const uint8_t* bytes);
    void toBytes(uint8_t* bytes) const;

    // 16-bit (or 8-bit) PCM with the block align and byte rate that follow from the other fields.
    static PcmWaveFormat pcm(uint16_t channels, uint32_t rate, uint16_t bits);

    bool operator==(const PcmWaveFormat&) const = default;
};

}
