/*
 * Benchmarks the scenario reader and saved code positions over small scenario files built in
 * memory. Random code bytes are scrambled with VyrCodeScrambler and wrapped in a minimal file: the
 * magic, the format version, then CODE, CZIT and ENDS chunks. VyrReader parses that file from a
 * MemoryInputStream. The relocation benchmark writes a code position against one reader and reads
 * it back against a second reader whose code has three bytes inserted before that position.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/MemoryInputStream.h"
#include "scenario/CodePosition.h"
#include "scenario/VyrReader.h"
#include "scenario/VyrCodeScrambler.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace tyr;

namespace {

// Deterministic for a given seed, so every run measures the same bytes; each byte keeps only the
// low 8 bits of a 32-bit draw.
std::vector<uint8_t> randomCode(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> code(n);
    for (auto& byte : code)
        byte = static_cast<uint8_t>(random());
    return code;
}

// Parses the whole stream before returning; the result of readStream is not looked at.
std::unique_ptr<VyrReader> readerFor(const std::vector<uint8_t>& bytes)
{
    auto reader = std::make_unique<VyrReader>();
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    reader->readStream(in);
    return reader;
}

// Little-endian: 0x01020304 is appended as 04 03 02 01.
void append32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Chunk layout: four tag characters, the body length as a little-endian 32-bit value, then the
// body; tag must point to at least four chars and an empty body gives an 8-byte chunk.
void appendChunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& body)
{
    out.insert(out.end(), tag, tag + 4);
    append32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// A scenario with the code in one section "main".
std::vector<uint8_t> scenarioWithCode(const std::vector<uint8_t>& code)
{
    std::vector<uint8_t> file { 'V', 'Y', 'R', '5' };
    append32(file, VyrReader::kFormatVersion);
    // Scrambled on a copy because code is const; the reader has to unscramble CODE again on every
    // read.
    std::vector<uint8_t> scrambled = code;
    VyrCodeScrambler::scramble(scrambled.data(), scrambled.size());
    appendChunk(file, "CODE", scrambled);
    appendChunk(file, "CZIT", { 1, 0, 0, 0, 'm', 'a', 'i', 'n', 0, 0, 0, 0, 0 });
    appendChunk(file, "ENDS", {});
    return file;
}

// Reading a scenario with 1 MiB of code (unscrambling dominates).
void readScenario(benchmark::State& state)
{
    // Built once outside the timing loop, so only parsing and unscrambling are timed.
    auto bytes = scenarioWithCode(randomCode(1 << 20, 1));
    for (auto _ : state) {
        VyrReader reader;
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        benchmark::DoNotOptimize(reader.readStream(in));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(readScenario)->Unit(benchmark::kMillisecond);

// Placing a saved position (512 context bytes) after 3 bytes were inserted 20 bytes before it,
// in a section of the given size.
void relocatePosition(benchmark::State& state)
{
    auto code = randomCode(static_cast<size_t>(state.range(0)), 2);
    auto original = readerFor(scenarioWithCode(code));
    // The middle of the section, so position - 20 stays inside the code for every argument, the
    // smallest being 4096.
    int32_t position = static_cast<int32_t>(code.size() / 2);
    ruvo::io::ByteArrayOutputStream saved;
    writeCodePosition(saved, *original, position);
    // The byte that was at the saved position now sits at position + 3, and readCodePosition has
    // to find it again from the saved context.
    code.insert(code.begin() + position - 20, { 1, 2, 3 });
    auto rebuilt = readerFor(scenarioWithCode(code));
    for (auto _ : state) {
        // A fresh stream for each iteration, since reading consumes it.
        ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.length());
        benchmark::DoNotOptimize(readCodePosition(in, *rebuilt));
    }
}
BENCHMARK(relocatePosition)->Arg(4096)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}
