// Reads arbitrary bytes as a WAR archive: the header, the table, each payload kind and the inner
// readers must never crash, hang or over-allocate.
#include "audio/WarFileReader.h"
#include "fuzz/audio/FuzzFile.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string path = writeFuzzFile(data, size);
    std::vector<uint8_t> buffer(8192);
    for (int32_t index = 0; index < 3; ++index) {
        ruvo::dsound::WarFileReader reader;
        if (!reader.open(path, index))
            continue;
        uint32_t got = 0;
        while (reader.read(buffer.data(), static_cast<uint32_t>(buffer.size()), &got) && got > 0 && !reader.isEnd()) {
        }
        reader.seek(reader.getLoopStart());
        reader.read(buffer.data(), 100, &got);
        reader.getLoopEnd();
    }
    return 0;
}
