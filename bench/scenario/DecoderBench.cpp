// The decoder's throughput in continuous mode (commands per second: a 200 ms slice should hold
// well over 200,000 simple commands) and the cost of reading one small operand through the code
// reader (a code execution built, run and torn down).

#include "core/MemoryInputStream.h"
#include "scenario/CodeReader.h"
#include "scenario/Decoder.h"
#include "scenario/DecoderCmdExecutor.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <benchmark/benchmark.h>

using tyr::test::CommandAssembler;
using tyr::test::ScenarioBuilder;

namespace {

bool readScenario(tyr::VyrReader& reader, const ScenarioBuilder& builder)
{
    std::vector<uint8_t> bytes = builder.bytes();
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    return reader.readStream(stream);
}

// n commands 7 that set the time slice (one int operand each), then the end.
void BM_DecoderImmediateCommands(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    ScenarioBuilder builder;
    CommandAssembler c(builder.code());
    c.command(7, { CommandAssembler::boolValue(0, true), CommandAssembler::intValue(1, 1000000) });
    for (int i = 0; i < n; ++i)
        c.command(7, { CommandAssembler::intValue(1, 1000000) });
    c.end();
    tyr::VyrReader reader;
    if (!readScenario(reader, builder)) {
        state.SkipWithError("scenario not read");
        return;
    }
    tyr::NativeFunctionManager natives;
    tyr::DecoderCmdExecutor commands;
    tyr::Decoder decoder(nullptr, &natives, reader);
    decoder.registerExecutor(&commands);
    for (auto _ : state) {
        decoder.start(0);
        while (decoder.state() == tyr::Decoder::Running)
            decoder.run();
    }
    decoder.cancel();
    state.SetItemsProcessed(state.iterations() * (n + 1));
}
BENCHMARK(BM_DecoderImmediateCommands)->Arg(10000);

void BM_CodeReaderReadInt(benchmark::State& state)
{
    ScenarioBuilder builder;
    CommandAssembler(builder.code()).operand(CommandAssembler::intValue(0, 7));
    tyr::VyrReader reader;
    if (!readScenario(reader, builder)) {
        state.SkipWithError("scenario not read");
        return;
    }
    tyr::NativeFunctionManager natives;
    tyr::CodeReader codeReader(nullptr, &natives, reader);
    for (auto _ : state) {
        uint32_t position = 1;
        benchmark::DoNotOptimize(codeReader.readIntAt(position));
    }
}
BENCHMARK(BM_CodeReaderReadInt);

}
