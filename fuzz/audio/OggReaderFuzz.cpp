// Reads arbitrary bytes as an Ogg Vorbis file: the page walk, the headers, chained streams, the
// decode and the seeks through our data-source callbacks must never crash, hang or over-allocate.
#include "audio/OggFileReader.h"
#include "fuzz/audio/FuzzFile.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string path = writeFuzzFile(data, size);
    ruvo::dsound::OggFileReader reader;
    if (!reader.open(path))
        return 0;
    std::vector<uint8_t> buffer(8192);
    for (int round = 0; round < 3; ++round) {
        uint32_t got = 0;
        while (reader.read(buffer.data(), static_cast<uint32_t>(buffer.size()), &got) && got > 0 && !reader.isEnd()) {
        }
        reader.seek(reader.getLength() / (round + 2));
        reader.tell();
    }
    reader.seek(reader.getLength());
    reader.seek(reader.getLength() + 1);
    return 0;
}
