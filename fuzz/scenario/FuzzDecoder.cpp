// Runs scenario code with the decoder's own commands and a text sink for a bounded number of units,
// then loads a saved decoder block into the same decoder and resumes it. The input carries the code
// and the saved block separately (see DecoderInput), so that a seed's block belongs to its code.
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "fuzz/scenario/DecoderHarness.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const tyr::fuzz::DecoderInput input = tyr::fuzz::DecoderInput::split(data, size);
    tyr::fuzz::DecoderHarness harness(input.codePage, input.code);
    tyr::Decoder* decoder = harness.decoder();
    if (!decoder)
        return 0;
    // Every operand stops after the harness's instruction budget, so a unit stays short under the
    // sanitizers: a few hundred units go round every loop of such short code and stay well inside
    // the time limit.
    harness.run(400);
    decoder->cancel();

    ruvo::io::MemoryInputStream saved(input.saved, input.saved + input.savedSize);
    try {
        if (decoder->load(saved) && decoder->postLoad()) {
            tyr::fuzz::SliceLimit::limit(*decoder); // the saved block brings its own slice
            for (int i = 0; i < 200 && decoder->state() == tyr::Decoder::Running; ++i)
                decoder->run();
        }
    } catch (const ruvo::io::IOException&) {
    }
    decoder->cancel();
    return 0;
}
