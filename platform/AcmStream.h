#pragma once

#include "platform/PcmWaveFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ruvo::platform {

// Decodes compressed wave data to 16-bit PCM: IMA ADPCM (format tag 0x0011), Microsoft ADPCM
// (0x0002), A-law (0x0006) and µ-law (0x0007). Data is converted in whole blocks of the source
// format's block align; each block decodes on its own, so a stream opened afresh after a seek
// starts clean.
class AcmStream {
public:
    static constexpr uint16_t TagMsAdpcm = 0x0002;
    static constexpr uint16_t TagALaw = 0x0006;
    static constexpr uint16_t TagMuLaw = 0x0007;
    static constexpr uint16_t TagImaAdpcm = 0x0011;

    virtual ~AcmStream();

    // The PCM format the source format decodes to: format tag 1, the same channels and rate,
    // 16 bits. False when the format (a whole fmt chunk of `length` bytes) is not one of the four
    // or its fields do not describe decodable data (1 or 2 channels, a rate, a block align that
    // holds at least one sample, the coefficient table of Microsoft ADPCM).
    static bool suggestPcm(const uint8_t* format, size_t length, PcmWaveFormat& pcm);
    // A decoder from the source format to `pcm`, which must be the suggested format; null otherwise.
    static std::unique_ptr<AcmStream> open(const uint8_t* format, size_t length, const PcmWaveFormat& pcm);

    // An upper bound of the PCM bytes that `sourceBytes` bytes of source data decode to.
    virtual size_t outputSize(size_t sourceBytes) const = 0;

    // Decodes whole blocks from `in` while the output has room for them. With wholeBlocksOnly
    // false, a final partial block is decoded as far as its complete samples go and consumed
    // whole. Answers the bytes consumed and produced.
    virtual void convert(const uint8_t* in, size_t inLength, uint8_t* out, size_t outCapacity, bool wholeBlocksOnly,
        size_t& consumed, size_t& produced) = 0;

    uint16_t sourceBlockAlign() const { return m_blockAlign; }
    uint16_t channels() const { return m_channels; }

protected:
    AcmStream(uint16_t blockAlign, uint16_t channels);

    const uint16_t m_blockAlign;
    const uint16_t m_channels;
};

}
