// Decodes arbitrary bytes with every compressed format: the first byte picks the format tag, the
// next 49 bytes are the rest of its fmt chunk, and what follows is the data.
#include "platform/AcmStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using ruvo::platform::AcmStream;
    constexpr size_t formatLength = 50;
    if (size < formatLength)
        return 0;
    static const uint16_t tags[] = { AcmStream::TagImaAdpcm, AcmStream::TagMsAdpcm, AcmStream::TagALaw, AcmStream::TagMuLaw };
    std::vector<uint8_t> format(data, data + formatLength);
    format[0] = static_cast<uint8_t>(tags[data[0] % 4]);
    format[1] = 0;
    ruvo::platform::PcmWaveFormat pcm;
    if (!AcmStream::suggestPcm(format.data(), format.size(), pcm))
        return 0;
    auto stream = AcmStream::open(format.data(), format.size(), pcm);
    if (!stream)
        return 0;
    const uint8_t* in = data + formatLength;
    size_t left = size - formatLength;
    std::vector<uint8_t> out(stream->outputSize(std::min<size_t>(left, 16384)) + 1);
    while (left > 0) {
        const size_t chunk = std::min<size_t>(left, 16384);
        size_t consumed = 0, produced = 0;
        stream->convert(in, chunk, out.data(), out.size(), chunk == 16384, consumed, produced);
        if (consumed == 0)
            break;
        in += consumed;
        left -= consumed;
    }
    return 0;
}
