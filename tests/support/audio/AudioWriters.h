#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tyr::testsupport {

// Bytes of a 16-byte PCM fmt chunk body; with cbSize the 18-byte form (cbSize 0).
std::string pcmFormatBytes(uint16_t channels, uint32_t rate, uint16_t bits, bool withCbSize = false);

// A RIFF WAVE file: "RIFF", size, "WAVE", the fmt chunk, the extra chunks in order, then (unless
// withoutData) the data chunk. Chunk sizes are written as given, without pad bytes.
struct WavChunk {
    std::string id;
    std::string bytes;
};
struct WavSpec {
    std::string format; // fmt chunk body
    std::vector<WavChunk> chunksBeforeData;
    std::string data;
    bool withoutData { false };
};
std::string makeWav(const WavSpec& spec);
// A PCM WAV of the interleaved samples (16-bit) or bytes (8-bit, as the low byte of each value).
std::string makePcmWav(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, uint16_t bits = 16);

// Interleaved 16-bit samples: a sine tone per channel (the right channel at 1.5 times the pitch).
std::vector<int16_t> makeTone(uint32_t frames, uint16_t channels, uint32_t rate, double hz = 440.0, double amplitude = 12000.0);
// Mono 16-bit samples whose value is the frame number modulo 32768: any frame shows its origin.
std::vector<int16_t> makeFrameCounter(uint32_t frames);

// Compressed data with the fmt chunk body that describes it and the samples a decoder must
// produce from it (the encoder tracks the decoder's state, so this is its reference output).
// Every block is complete: the input is padded with silence to whole blocks.
struct EncodedAdpcm {
    std::string format;
    std::string data;
    std::vector<int16_t> decoded;
    uint32_t samplesPerBlock { 0 };
};
EncodedAdpcm encodeImaAdpcm(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, uint16_t blockAlign);
// Blocks use predictor (block number mod 7), so every coefficient pair of the standard table is used.
EncodedAdpcm encodeMsAdpcm(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, uint16_t blockAlign);

// A complete Ogg Vorbis stream of the samples (libvorbisenc, variable bit rate).
std::string encodeOggVorbis(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, float quality = 0.3f,
    int serial = 0x7972);

// The byte offsets of the Ogg pages in the stream, in order: a page is its 27-byte header, the
// segment table and the segments. Changing any byte of a page breaks its checksum, and a decoder
// then drops the whole page.
std::vector<size_t> oggPageOffsets(const std::string& ogg);

// A WAR archive. Payloads follow the 16-byte header; the table comes last: 8 unused bytes, then
// one slot of `stride` bytes per entry.
struct WarWriterEntry {
    uint8_t codec { 0 };
    uint8_t flags { 0 };
    uint32_t loopStart { 0 };
    uint32_t loopEnd { 0 };
    int32_t loopCount { 0 };
    std::string payload;
    // When set, written in place of the payload's real offset and size.
    int64_t dataOffsetOverride { -1 };
    int64_t dataSizeOverride { -1 };
};
std::string makeWar(const std::vector<WarWriterEntry>& entries, uint32_t stride = 24);
// Payload of codecs 0 and 1: format length, sample length, format, samples.
std::string warWavPayload(const std::string& format, const std::string& data);

// Little-endian helpers.
void appendLe16(std::string& out, uint32_t v);
void appendLe32(std::string& out, uint32_t v);
std::string samplesToBytes(const std::vector<int16_t>& samples);
std::vector<int16_t> bytesToSamples(const std::vector<uint8_t>& bytes);

}
