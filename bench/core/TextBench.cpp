// Costs of text conversion, formatting, catalog lookups and stream reads that the engine pays per
// message line, per log line and per saved value.
#include "core/ByteArrayOutputStream.h"
#include "core/MemoryInputStream.h"
#include "core/MessageCatalog.h"
#include "core/TextEncoding.h"
#include "core/WideFormat.h"

#include <benchmark/benchmark.h>

using namespace ruvo;

// The line is forty copies of one two-byte pair, 80 bytes in all, built once before timing; bytes
// processed is therefore iterations times 80.
static void decodeShiftJisLine(benchmark::State& state)
{
    // About forty characters of Japanese text, as a message-window line.
    std::string line;
    for (int i = 0; i < 40; ++i)
        line += "\x82\xA0";
    for (auto _ : state)
        benchmark::DoNotOptimize(util::decodeString(line, 932));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}
BENCHMARK(decodeShiftJisLine);

static void formatLogLine(benchmark::State& state)
{
    // The path argument is built outside the loop, so each iteration times only the formatting of
    // one string, one decimal and one zero-padded hex argument.
    std::u16string path = u"C:\\game\\data\\images\\title.iar";
    for (auto _ : state)
        benchmark::DoNotOptimize(util::formatString(u"Cannot open %s (%d, 0x%08x).", path, 42, 0xBEEFu));
}
BENCHMARK(formatLogLine);

static void translateBuiltInMessage(benchmark::State& state)
{
    // Loading and selecting the catalog happen once before timing, so each iteration measures just
    // the lookup of one key.
    core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_");
    core::selectMessageCatalog("TYR5_WITH_ALBUM");
    for (auto _ : state)
        benchmark::DoNotOptimize(core::translate("Error: changeToFullscreen failed."));
}
BENCHMARK(translateBuiltInMessage);

static void writeAndReadSavedValues(benchmark::State& state)
{
    // A new stream each iteration makes the timed cost include growing the buffer from empty.
    for (auto _ : state) {
        io::ByteArrayOutputStream out;
        for (int i = 0; i < 1000; ++i) {
            io::writeInt32(out, i);
            io::writeWString(out, u"\x30BB\x30FC\x30D6");
        }
        // The values are read back in the order they were written, one int then one string per
        // round, which is why items processed counts 2000 per iteration.
        io::MemoryInputStream in(out.data(), out.data() + out.length());
        for (int i = 0; i < 1000; ++i) {
            benchmark::DoNotOptimize(io::readInt32(in));
            benchmark::DoNotOptimize(io::readWString(in, 256));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2000);
}
BENCHMARK(writeAndReadSavedValues);
