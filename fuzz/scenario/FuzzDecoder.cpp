#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "scenario/CodeReader.h"
#include "scenario/Decoder.h"
#include "scenario/DecoderCmdExecutor.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Reads the text runs and finishes at once, like a message window that is always skipped.
class TextSink final : public tyr::CodeCmdExecutorBase {
public:
    int commandCode(int index) override { return index == 0 ? -1 : 0; }
    void execute(int, tyr::CodeReader* reader, tyr::Decoder* decoder) override
    {
        reader->readText();
        decoder->finishCommand(true);
    }
};

}

// The input is scenario code: the decoder runs it with its own commands and a text sink for a
// bounded number of units, then the same bytes are loaded as a saved decoder block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int codePage = size > 0 && data[0] % 3 == 1 ? 1200 : size > 0 && data[0] % 3 == 2 ? 12000 : 932;
    tyr::test::ScenarioBuilder builder(932, codePage, 932);
    builder.code().raw(std::vector<uint8_t>(data, data + size));
    std::vector<uint8_t> file = builder.bytes();
    tyr::VyrReader reader;
    ruvo::io::MemoryInputStream stream(file.data(), file.data() + file.size());
    if (!reader.readStream(stream))
        return 0;

    tyr::NativeFunctionManager natives;
    tyr::DecoderCmdExecutor commands;
    TextSink text;
    tyr::Decoder decoder(nullptr, &natives, reader);
    decoder.registerExecutor(&commands);
    decoder.registerExecutor(&text);
    decoder.start(0);
    for (int i = 0; i < 10000 && decoder.state() == tyr::Decoder::Running; ++i)
        decoder.run();
    decoder.cancel();

    ruvo::io::MemoryInputStream saved(data, data + size);
    try {
        if (decoder.load(saved))
            decoder.postLoad();
    } catch (const ruvo::io::IOException&) {
    }
    return 0;
}
