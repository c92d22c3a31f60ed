/*
 * Writes audio byte images for tests: RIFF WAVE files with PCM, IMA ADPCM or MS ADPCM data, Ogg
 * Vorbis streams through libvorbisenc, and WAR archives. Sample generators make tones and frame
 * counters. The ADPCM encoders track a decoder's state and return, beside the data and its fmt
 * body, the samples a decoder must produce. Those bodies feed makeWav or warWavPayload, and
 * oggPageOffsets locates pages so that tests can damage one. Every multi-byte field goes through
 * the little-endian append helpers.
 */
#include "tests/support/audio/AudioWriters.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace tyr::testsupport {

void appendLe16(std::string& out, uint32_t v)
{
    // Only the low 16 bits are written, low byte first; higher bits are dropped.
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void appendLe32(std::string& out, uint32_t v)
{
    // Example: 0x12345678 is written as 78 56 34 12.
    appendLe16(out, v & 0xFFFF);
    appendLe16(out, v >> 16);
}

std::string samplesToBytes(const std::vector<int16_t>& samples)
{
    std::string out;
    out.reserve(samples.size() * 2);
    // A negative sample goes out as its two's-complement bits: -2 becomes FE FF.
    for (int16_t s : samples)
        appendLe16(out, static_cast<uint16_t>(s));
    return out;
}

std::vector<int16_t> bytesToSamples(const std::vector<uint8_t>& bytes)
{
    // An odd trailing byte is dropped.
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return out;
}

std::string pcmFormatBytes(uint16_t channels, uint32_t rate, uint16_t bits, bool withCbSize)
{
    std::string f;
    // Bytes per frame: stereo 16-bit gives 4, so at 44100 Hz the byte rate is 176400.
    const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    // Format tag 1 marks integer PCM.
    appendLe16(f, 1);
    appendLe16(f, channels);
    appendLe32(f, rate);
    appendLe32(f, rate * block);
    appendLe16(f, block);
    appendLe16(f, bits);
    // A cbSize of 0 says no extension bytes follow.
    if (withCbSize)
        appendLe16(f, 0);
    return f;
}

std::string makeWav(const WavSpec& spec)
{
    std::string body = "WAVE";
    body += "fmt ";
    appendLe32(body, static_cast<uint32_t>(spec.format.size()));
    body += spec.format;
    for (const WavChunk& chunk : spec.chunksBeforeData) {
        body += chunk.id;
        // Odd-length chunks get no pad byte, so the next chunk starts right after the last byte.
        appendLe32(body, static_cast<uint32_t>(chunk.bytes.size()));
        body += chunk.bytes;
    }
    if (!spec.withoutData) {
        body += "data";
        appendLe32(body, static_cast<uint32_t>(spec.data.size()));
        body += spec.data;
    }
    std::string file = "RIFF";
    // The RIFF size counts everything after the size field, including "WAVE".
    appendLe32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

std::string makePcmWav(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, uint16_t bits)
{
    WavSpec spec;
    spec.format = pcmFormatBytes(channels, rate, bits);
    if (bits == 8) {
        // Each value's low byte is written as is, so callers pass unsigned 8-bit values: 128
        // writes 0x80 and -1 writes 0xFF.
        for (int16_t s : samples)
            spec.data.push_back(static_cast<char>(s & 0xFF));
    } else {
        spec.data = samplesToBytes(samples);
    }
    return makeWav(spec);
}

std::vector<int16_t> makeTone(uint32_t frames, uint16_t channels, uint32_t rate, double hz, double amplitude)
{
    std::vector<int16_t> out(size_t { frames } * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint16_t c = 0; c < channels; ++c) {
            // Channel 0 plays at hz and every other channel at 1.5 × hz.
            const double f = hz * (c == 0 ? 1.0 : 1.5);
            // The sample is amplitude × sin(2π·f·i/rate), rounded. At rate 1760 and 440 Hz, frame
            // 1 lies a quarter period in and gives the full 12000.
            out[size_t { i } * channels + c] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * f * i / rate)));
        }
    }
    return out;
}

std::vector<int16_t> makeFrameCounter(uint32_t frames)
{
    std::vector<int16_t> out(frames);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = static_cast<int16_t>(i % 32768);
    return out;
}

namespace {

constexpr int imaSteps[89] = {
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
    107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
    876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428,
    4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350,
    22385, 24623, 27086, 29794, 32767
};
constexpr int imaIndexAdjust[8] = { -1, -1, -1, -1, 2, 4, 6, 8 };

int clampSample(long v)
{
    return static_cast<int>(std::clamp<long>(v, -32768, 32767));
}

struct ImaChannel {
    int predictor { 0 };
    int index { 0 };

    // Chooses the nibble nearest the sample and moves the state as a decoder would.
    int encode(int sample)
    {
        // The step comes from the table at the current index, which encode keeps within 0..88.
        const int step = imaSteps[index];
        int diff = sample - predictor;
        int nibble = 0;
        if (diff < 0) {
            nibble = 8;
            diff = -diff;
        }
        int part = step;
        // Successive approximation against step, step/2 and step/4 sets the three magnitude bits,
        // while bit 8 holds the sign.
        for (int bit = 4; bit > 0; bit >>= 1) {
            if (diff >= part) {
                nibble |= bit;
                diff -= part;
            }
            part >>= 1;
        }
        // The difference is rebuilt from the nibble alone, as a decoder does, so that predictor
        // stays equal to the decoder's.
        long change = step >> 3;
        if (nibble & 4)
            change += step;
        if (nibble & 2)
            change += step >> 1;
        if (nibble & 1)
            change += step >> 2;
        predictor = clampSample(nibble & 8 ? predictor - change : predictor + change);
        // Example: index 0 (step 7), predictor 0, sample 10. 10 ≥ 7 sets bit 4 (3 left), 3 ≥ 3
        // sets bit 2, and 0 < 1 sets nothing. The nibble is 6, the change 0 + 7 + 3 = 10, the
        // predictor becomes 10 and the index 0 + 6 = 6.
        index = std::clamp(index + imaIndexAdjust[nibble & 7], 0, 88);
        return nibble;
    }
};

std::vector<int16_t> padToBlocks(const std::vector<int16_t>& samples, uint16_t channels, uint32_t perBlock)
{
    std::vector<int16_t> padded = samples;
    const size_t frames = samples.size() / channels;
    // There is at least one block even for empty input. Ten frames at 4 per block round up to 3
    // blocks, which is 12 frames, the extra ones filled with zeros.
    const size_t blocks = std::max<size_t>(1, (frames + perBlock - 1) / perBlock);
    padded.resize(blocks * perBlock * channels, 0);
    return padded;
}

}

EncodedAdpcm encodeImaAdpcm(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, uint16_t blockAlign)
{
    EncodedAdpcm out;
    // Each channel's share of a block holds a 4-byte header carrying the first sample, plus two
    // samples per remaining byte. Mono with blockAlign 256 gives (256 − 4) × 2 + 1 = 505 samples.
    const uint32_t perBlock = (blockAlign / channels - 4) * 2 + 1;
    out.samplesPerBlock = perBlock;
    const std::vector<int16_t> in = padToBlocks(samples, channels, perBlock);
    const size_t blocks = in.size() / channels / perBlock;
    std::vector<ImaChannel> state(channels);
    out.decoded.resize(in.size());
    for (size_t b = 0; b < blocks; ++b) {
        const int16_t* src = in.data() + b * perBlock * channels;
        int16_t* dst = out.decoded.data() + b * perBlock * channels;
        std::string block;
        for (uint16_t c = 0; c < channels; ++c) {
            // Each block restarts from its exact first sample, which the decoder reads from the
            // header; the step index carries over from the previous block.
            state[c].predictor = src[c];
            dst[c] = src[c];
            appendLe16(block, static_cast<uint16_t>(src[c]));
            // The header holds, per channel, the first sample, the step index and one zero byte.
            block.push_back(static_cast<char>(state[c].index));
            block.push_back(0);
        }
        // Samples go in groups of eight per channel, four bytes each, with channels interleaved
        // group by group. For the mono example, 504 / 8 = 63 groups × 4 bytes plus 4 header bytes
        // makes 256.
        for (uint32_t g = 0; g < (perBlock - 1) / 8; ++g) {
            for (uint16_t c = 0; c < channels; ++c) {
                uint8_t bytes[4] = {};
                for (int i = 0; i < 8; ++i) {
                    const size_t frame = 1 + g * 8 + i;
                    const int nibble = state[c].encode(src[frame * channels + c]);
                    // decoded stores the reconstructed value rather than the input, so it is
                    // exactly what a decoder must output.
                    dst[frame * channels + c] = static_cast<int16_t>(state[c].predictor);
                    // Even-numbered samples fill the low nibble of each byte, odd ones the high
                    // nibble.
                    bytes[i / 2] |= static_cast<uint8_t>(nibble << ((i & 1) * 4));
                }
                block.append(reinterpret_cast<const char*>(bytes), 4);
            }
        }
        out.data += block;
    }
    std::string& f = out.format;
    appendLe16(f, 0x0011);
    appendLe16(f, channels);
    appendLe32(f, rate);
    // The average byte rate is rate × blockAlign / samples per block.
    appendLe32(f, static_cast<uint32_t>(uint64_t { rate } * blockAlign / perBlock));
    appendLe16(f, blockAlign);
    // Bits per sample is 4, then cbSize 2 covers the samplesPerBlock field that follows tag
    // 0x0011, IMA ADPCM's WAVE format tag.
    appendLe16(f, 4);
    appendLe16(f, 2);
    appendLe16(f, perBlock);
    return out;
}

namespace {

constexpr int msCoefficients[7][2] = { { 256, 0 }, { 512, -256 }, { 0, 0 }, { 192, 64 }, { 240, 0 }, { 460, -208 }, { 392, -232 } };
constexpr int msAdaptation[16] = { 230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230 };

}

EncodedAdpcm encodeMsAdpcm(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, uint16_t blockAlign)
{
    EncodedAdpcm out;
    // The header takes 7 bytes per channel and includes two whole samples; the rest holds two
    // samples per byte. Mono with blockAlign 256 gives (256 − 7) × 2 + 2 = 500.
    const uint32_t perBlock = (blockAlign - 7 * channels) * 2 / channels + 2;
    out.samplesPerBlock = perBlock;
    const std::vector<int16_t> in = padToBlocks(samples, channels, perBlock);
    const size_t blocks = in.size() / channels / perBlock;
    out.decoded.resize(in.size());
    for (size_t b = 0; b < blocks; ++b) {
        const int16_t* src = in.data() + b * perBlock * channels;
        int16_t* dst = out.decoded.data() + b * perBlock * channels;
        // The predictor cycles through all seven coefficient pairs over successive blocks.
        const int predictor = static_cast<int>(b % 7);
        std::vector<int> delta(channels), s1(channels), s2(channels);
        std::string header(7 * channels, '\0');
        for (uint16_t c = 0; c < channels; ++c) {
            // Frames 0 and 1 are stored whole: s2 is the older frame and s1 the newer, and the
            // header writes s1 before s2.
            s2[c] = src[c];
            s1[c] = src[channels + c];
            // The starting delta is the gap between the two first samples, never below 16.
            delta[c] = std::max(16, std::abs(s1[c] - s2[c]));
            dst[c] = static_cast<int16_t>(s2[c]);
            dst[channels + c] = static_cast<int16_t>(s1[c]);
            // Header fields are grouped by kind: all predictor bytes, then all deltas, then all
            // s1, then all s2, each in channel order.
            header[c] = static_cast<char>(predictor);
            header[channels + 2 * c] = static_cast<char>(delta[c] & 0xFF);
            header[channels + 2 * c + 1] = static_cast<char>((delta[c] >> 8) & 0xFF);
            header[3 * channels + 2 * c] = static_cast<char>(s1[c] & 0xFF);
            header[3 * channels + 2 * c + 1] = static_cast<char>((s1[c] >> 8) & 0xFF);
            header[5 * channels + 2 * c] = static_cast<char>(s2[c] & 0xFF);
            header[5 * channels + 2 * c + 1] = static_cast<char>((s2[c] >> 8) & 0xFF);
        }
        std::string nibbles((perBlock - 2) * channels / 2, '\0');
        // Nibbles run frame by frame with channels alternating; n % channels picks the channel.
        for (size_t n = 0; n < size_t { perBlock - 2 } * channels; ++n) {
            const int c = static_cast<int>(n % channels);
            const size_t frame = 2 + n / channels;
            // The prediction uses the two previous reconstructed samples, with coefficients scaled
            // by 256.
            const long predicted = (long { s1[c] } * msCoefficients[predictor][0] + long { s2[c] } * msCoefficients[predictor][1]) >> 8;
            const long error = src[frame * channels + c] - predicted;
            // The error is divided by delta, rounding half away from zero, then clamped to the
            // 4-bit range −8..7.
            const long rounded = error >= 0 ? (error + delta[c] / 2) / delta[c] : -((-error + delta[c] / 2) / delta[c]);
            const int code = static_cast<int>(std::clamp<long>(rounded, -8, 7));
            const int sample = clampSample(predicted + long { code } * delta[c]);
            s2[c] = s1[c];
            s1[c] = sample;
            const int nibble = code & 0xF;
            // Example: delta 16 and pair (256, 0), so predicted = s1. An error of 40 gives (40 +
            // 8) / 16 = 3, the sample becomes s1 + 48, and the new delta 230 × 16 >> 8 = 14 is
            // raised to 16. Negative codes index the table through their low four bits.
            delta[c] = static_cast<int>(std::clamp<long>(long { msAdaptation[nibble] } * delta[c] >> 8, 16, 0xFFFFFF));
            dst[frame * channels + c] = static_cast<int16_t>(sample);
            // The first nibble of each pair goes in the high half of the byte.
            nibbles[n / 2] = static_cast<char>(static_cast<uint8_t>(nibbles[n / 2]) | (n % 2 == 0 ? nibble << 4 : nibble));
        }
        out.data += header + nibbles;
    }
    std::string& f = out.format;
    appendLe16(f, 0x0002);
    appendLe16(f, channels);
    appendLe32(f, rate);
    appendLe32(f, static_cast<uint32_t>(uint64_t { rate } * blockAlign / perBlock));
    appendLe16(f, blockAlign);
    appendLe16(f, 4);
    // cbSize 32 is 2 bytes for samples per block, 2 for the coefficient count and 7 pairs × 4
    // bytes, following tag 0x0002, MS ADPCM's WAVE format tag.
    appendLe16(f, 32);
    appendLe16(f, perBlock);
    appendLe16(f, 7);
    for (const auto& pair : msCoefficients) {
        // Coefficients are written as signed 16-bit values, so -256 becomes 0xFF00.
        appendLe16(f, static_cast<uint16_t>(static_cast<int16_t>(pair[0])));
        appendLe16(f, static_cast<uint16_t>(static_cast<int16_t>(pair[1])));
    }
    return out;
}

std::string encodeOggVorbis(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, float quality, int serial)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // Throws when libvorbisenc rejects the channel count, rate and quality.
    if (vorbis_encode_init_vbr(&info, channels, static_cast<long>(rate), quality) != 0)
        throw std::runtime_error("vorbis_encode_init_vbr failed");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    std::string out;
    ogg_page page;
    const auto appendPage = [&] { out.append(reinterpret_cast<const char*>(page.header), page.header_len); out.append(reinterpret_cast<const char*>(page.body), page.body_len); };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing forces the three header packets onto their own pages, so audio data starts on a
    // fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage();

    const size_t frames = samples.size() / channels;
    size_t done = 0;
    bool finished = false;
    while (!finished) {
        // At most 4096 frames are fed per pass; once every frame is in, writing 0 frames marks the
        // end of input.
        const size_t n = std::min<size_t>(4096, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (uint16_t c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        // This drains every block and packet the encoder has ready. Pageout only emits full pages,
        // and the final page carries the end-of-stream flag that stops the outer loop.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage();
                    if (ogg_page_eos(&page))
                        finished = true;
                }
            }
        }
    }
    // Teardown runs in reverse order of setup.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::string warWavPayload(const std::string& format, const std::string& data)
{
    std::string out;
    // An 8-byte prefix holds the format length and the data length, each 32-bit little-endian.
    appendLe32(out, static_cast<uint32_t>(format.size()));
    appendLe32(out, static_cast<uint32_t>(data.size()));
    return out + format + data;
}

std::vector<size_t> oggPageOffsets(const std::string& ogg)
{
    std::vector<size_t> pages;
    size_t at = 0;
    // Stops at the first spot that lacks a 27-byte header beginning "OggS", so trailing bytes or a
    // broken page end the list.
    while (at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0) {
        const size_t segments = static_cast<uint8_t>(ogg[at + 26]);
        if (at + 27 + segments > ogg.size())
            break;
        size_t size = 27 + segments;
        // A page's size is its header plus segment table plus the sum of its lacing values: one
        // 30-byte segment gives 27 + 1 + 30 = 58.
        for (size_t i = 0; i < segments; ++i)
            size += static_cast<uint8_t>(ogg[at + 27 + i]);
        pages.push_back(at);
        at += size;
    }
    return pages;
}

std::string makeWar(const std::vector<WarWriterEntry>& entries, uint32_t stride)
{
    std::string payloads;
    std::vector<uint32_t> offsets;
    for (const WarWriterEntry& e : entries) {
        // Payload offsets count from the start of the file, past the 16-byte header.
        offsets.push_back(static_cast<uint32_t>(16 + payloads.size()));
        payloads += e.payload;
    }
    std::string out = "war ";
    // The header is "war ", the table's offset just after the payloads, the entry count and the
    // stride.
    appendLe32(out, static_cast<uint32_t>(16 + payloads.size()));
    appendLe32(out, static_cast<uint32_t>(entries.size()));
    appendLe32(out, stride);
    out += payloads;
    out += std::string(8, '\0');
    for (size_t i = 0; i < entries.size(); ++i) {
        const WarWriterEntry& e = entries[i];
        std::string slot;
        // A slot holds offset, size, loop start, loop end, loop count, codec and flags, 22 bytes
        // in all.
        appendLe32(slot, e.dataOffsetOverride >= 0 ? static_cast<uint32_t>(e.dataOffsetOverride) : offsets[i]);
        appendLe32(slot, e.dataSizeOverride >= 0 ? static_cast<uint32_t>(e.dataSizeOverride) : static_cast<uint32_t>(e.payload.size()));
        appendLe32(slot, e.loopStart);
        appendLe32(slot, e.loopEnd);
        appendLe32(slot, static_cast<uint32_t>(e.loopCount));
        slot.push_back(static_cast<char>(e.codec));
        slot.push_back(static_cast<char>(e.flags));
        // The slot is padded with zeros up to the stride and is never shorter than 24 bytes.
        slot.resize(std::max<size_t>(stride, 24), '\0');
        out += slot.substr(0, std::max<uint32_t>(stride, 24));
    }
    return out;
}

}
