// Reads arbitrary bytes as a WAV file with the plain and the compressed reader: the chunk walk, the
// format checks, the decoders and seeks must never crash, hang or over-allocate.
#include "audio/AcmWavFileReader.h"
#include "audio/PlainWavFileReader.h"
#include "fuzz/audio/FuzzFile.h"

#include <vector>

namespace {

void drain(ruvo::dsound::WaveReader& reader)
{
    std::vector<uint8_t> buffer(8192);
    for (int round = 0; round < 3; ++round) {
        uint32_t got = 0;
        while (reader.read(buffer.data(), static_cast<uint32_t>(buffer.size()), &got) && got > 0 && !reader.isEnd()) {
        }
        reader.seek(reader.getLength() / (round + 2));
        reader.tell();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string path = writeFuzzFile(data, size);
    ruvo::dsound::PlainWavFileReader plain;
    if (plain.open(path))
        drain(plain);
    ruvo::dsound::AcmWavFileReader compressed;
    if (compressed.open(path))
        drain(compressed);
    return 0;
}
