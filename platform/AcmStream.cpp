/*
 * Decodes IMA ADPCM, Microsoft ADPCM, A-law and µ-law wave data to interleaved 16-bit
 * little-endian PCM. Both suggestPcm and open run parseSource, which checks the fmt chunk and
 * collects the Microsoft ADPCM coefficient pairs. open builds a decoder only for exactly the PCM
 * format that suggestPcm would answer. The two ADPCM decoders share BlockStream, whose convert
 * walks the input block by block and has the subclass's decodeBlock write whole interleaved
 * frames. The G.711 decoder keeps BlockStream's fields but replaces convert with a 256-entry
 * lookup table built in its constructor.
 */
#include "platform/AcmStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ruvo::platform {

namespace {

// Little-endian: byte 0 is the low half, so the bytes 0x34 0x12 read as 0x1234.
uint16_t load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t loadS16(const uint8_t* p) { return static_cast<int16_t>(load16(p)); }

// Writes the low 16 bits in little-endian order. Callers pass values already in the int16 range
// (clamped, loaded as int16, or taken from a table), so no bits are lost.
void store16(uint8_t* p, int sample)
{
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(sample));
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Saturates to the int16 range. The predictor arithmetic stays in 64 bits until this point, so an
// overshoot is clipped to -32768 or 32767 rather than wrapping.
int clamp16(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, -32768, 32767));
}

// Shared frame of the block decoders: whole blocks in, interleaved 16-bit samples out.
class BlockStream : public AcmStream {
public:
    BlockStream(uint16_t blockAlign, uint16_t channels, uint32_t samplesPerBlock)
        : AcmStream(blockAlign, channels)
        , m_samplesPerBlock(samplesPerBlock)
    {
    }

    size_t outputSize(size_t sourceBytes) const override
    {
        // A trailing partial block counts as a whole one. For example, 600 bytes with a block
        // align of 256 give 3 blocks; IMA mono then bounds the output at 3 × 505 × 1 × 2 = 3030
        // bytes.
        const size_t blocks = sourceBytes / m_blockAlign + (sourceBytes % m_blockAlign != 0);
        return blocks * m_samplesPerBlock * m_channels * 2;
    }

    void convert(const uint8_t* in, size_t inLength, uint8_t* out, size_t outCapacity, bool wholeBlocksOnly,
        size_t& consumed, size_t& produced) override
    {
        consumed = 0;
        produced = 0;
        const size_t blockOut = size_t { m_samplesPerBlock } * m_channels * 2;
        // Stops when either the input holds no whole block or the output lacks room for a full
        // block's frames. Unconsumed bytes are left for the caller's next call.
        while (inLength - consumed >= m_blockAlign && outCapacity - produced >= blockOut) {
            produced += decodeBlock(in + consumed, m_blockAlign, out + produced) * m_channels * 2;
            consumed += m_blockAlign;
        }
        const size_t rest = inLength - consumed;
        // A partial block also needs room for a full block's output, because its frame count is
        // only known after decoding. It is consumed whole, even when its last bytes form no
        // complete sample.
        if (!wholeBlocksOnly && rest > 0 && rest < m_blockAlign && outCapacity - produced >= blockOut) {
            produced += decodeBlock(in + consumed, rest, out + produced) * m_channels * 2;
            consumed += rest;
        }
    }

protected:
    // Decodes one block of `length` bytes (the block align, or fewer for a final partial block);
    // answers the frames written.
    virtual uint32_t decodeBlock(const uint8_t* block, size_t length, uint8_t* out) = 0;

    // Frames in one full block, header samples included; each subclass computes it from the block
    // align.
    const uint32_t m_samplesPerBlock;
};

constexpr int imaStepTable[89] = {
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
    107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
    876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428,
    4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350,
    22385, 24623, 27086, 29794, 32767
};
constexpr int imaIndexTable[16] = { -1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8 };

// IMA ADPCM: per channel a 4-byte header (first sample, step index, reserved), then groups of
// 4 bytes per channel holding 8 samples each, low nibble first.
class ImaAdpcmStream final : public BlockStream {
public:
    // Each channel has 4 header bytes, and each remaining byte holds 2 samples, plus 1 for the
    // header sample. Mono with a block align of 256 gives (256 - 4) × 2 + 1 = 505 frames.
    ImaAdpcmStream(uint16_t blockAlign, uint16_t channels)
        : BlockStream(blockAlign, channels, (blockAlign / channels - 4) * 2 + 1)
    {
    }

private:
    uint32_t decodeBlock(const uint8_t* block, size_t length, uint8_t* out) override
    {
        const size_t header = size_t { 4 } * m_channels;
        // A partial block too short for the headers yields no frames, although convert still
        // counts its bytes as consumed.
        if (length < header)
            return 0;
        // Bytes past the last complete group of 4 bytes per channel are ignored, so a partial
        // block decodes in steps of 8 frames.
        const size_t groups = (length - header) / (size_t { 4 } * m_channels);
        const uint32_t frames = static_cast<uint32_t>(1 + groups * 8);
        for (int c = 0; c < m_channels; ++c) {
            int predictor = loadS16(block + 4 * c);
            int index = std::min<int>(block[4 * c + 2], 88);
            // The header sample is output as frame 0, unchanged.
            store16(out + 2 * c, predictor);
            for (size_t g = 0; g < groups; ++g) {
                // Groups interleave the channels: for stereo, group g is 4 bytes of left and then
                // 4 bytes of right.
                const uint8_t* data = block + header + g * 4 * m_channels + 4 * c;
                for (int i = 0; i < 8; ++i) {
                    // Low nibble first: sample 0 is the low nibble of data[0], and sample 1 is its
                    // high nibble.
                    const int nibble = (data[i / 2] >> ((i & 1) * 4)) & 0xF;
                    const int step = imaStepTable[index];
                    // Each magnitude bit adds a share of the step. With step 7 and nibble 5 (bits
                    // 4 and 1), diff = 0 + 7 + 1 = 8. Bit 8 makes diff a subtraction.
                    int diff = step >> 3;
                    if (nibble & 4)
                        diff += step;
                    if (nibble & 2)
                        diff += step >> 1;
                    if (nibble & 1)
                        diff += step >> 2;
                    predictor = clamp16(nibble & 8 ? int64_t { predictor } - diff : int64_t { predictor } + diff);
                    // Small codes (magnitude 0 to 3) step the index down by 1, and larger ones
                    // step it up by 2 to 8. The clamp keeps the index a valid position in the
                    // 89-entry table.
                    index = std::clamp(index + imaIndexTable[nibble], 0, 88);
                    const size_t frame = 1 + g * 8 + i;
                    // Frame f, channel c lands at sample f × channels + c, which gives interleaved
                    // output.
                    store16(out + (frame * m_channels + c) * 2, predictor);
                }
            }
        }
        return frames;
    }
};

constexpr int msAdaptationTable[16] = { 230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230 };

// Microsoft ADPCM: a header of predictor indexes, deltas and two starting samples per channel,
// then one nibble per sample (high nibble first), channels interleaved.
class MsAdpcmStream final : public BlockStream {
public:
    // The 7 header bytes per channel yield 2 samples, and every other byte yields 2 nibbles. Mono
    // with a block align of 256 gives (256 - 7) × 2 + 2 = 500 frames; stereo with 512 also gives
    // 500.
    MsAdpcmStream(uint16_t blockAlign, uint16_t channels, std::vector<int16_t> coefficients)
        : BlockStream(blockAlign, channels, (blockAlign - 7 * channels) * 2 / channels + 2)
        , m_coefficients(std::move(coefficients))
    {
    }

private:
    uint32_t decodeBlock(const uint8_t* block, size_t length, uint8_t* out) override
    {
        const int ch = m_channels;
        if (length < size_t { 7 } * ch)
            return 0;
        int c1[2], c2[2], delta[2], s1[2], s2[2];
        // parseSource rejects a coefficient count of zero, so pairs is at least 1 and pairs - 1
        // cannot wrap.
        const size_t pairs = m_coefficients.size() / 2;
        for (int c = 0; c < ch; ++c) {
            // An index past the table is taken as the last entry: the block still decodes.
            const size_t predictor = std::min<size_t>(block[c], pairs - 1);
            c1[c] = m_coefficients[2 * predictor];
            c2[c] = m_coefficients[2 * predictor + 1];
            // The header holds, in order, ch predictor index bytes, then ch deltas, ch first
            // samples and ch second samples, each 16 bits, for 7 × ch bytes in all.
            delta[c] = loadS16(block + ch + 2 * c);
            s1[c] = loadS16(block + 3 * ch + 2 * c);
            s2[c] = loadS16(block + 5 * ch + 2 * c);
            // s2 is the older of the two starting samples, so it goes out first as frame 0, and s1
            // goes out as frame 1.
            store16(out + 2 * c, s2[c]);
            store16(out + (ch + c) * 2, s1[c]);
        }
        // Rounds down to whole frames. A stereo partial block of 17 bytes has 3 data bytes, giving
        // 6 nibbles, so 3 frames plus the 2 header frames.
        const size_t nibbles = (length - 7 * ch) * 2 / ch * ch;
        for (size_t n = 0; n < nibbles; ++n) {
            const int c = static_cast<int>(n % ch);
            // Nibble n sits in byte n / 2, high half first; in stereo each byte carries one left
            // sample (high) and one right sample (low).
            const int nibble = (block[7 * ch + n / 2] >> (n % 2 == 0 ? 4 : 0)) & 0xF;
            // The coefficients are scaled by 256, so the weighted sum of the last two samples is
            // shifted down by 8.
            const int64_t predicted = (int64_t { s1[c] } * c1[c] + int64_t { s2[c] } * c2[c]) >> 8;
            // The nibble is a signed 4-bit value: 0xF counts as -1 and 0x8 as -8, each times the
            // channel's delta.
            const int sample = clamp16(predicted + int64_t { nibble >= 8 ? nibble - 16 : nibble } * delta[c]);
            s2[c] = s1[c];
            s1[c] = sample;
            // Kept within a range where the products above cannot overflow, whatever the data.
            delta[c] = static_cast<int>(std::clamp<int64_t>(int64_t { msAdaptationTable[nibble] } * delta[c] >> 8, 16, 0xFFFFFF));
            // Nibble n belongs to frame 2 + n / ch, and 2 × ch + n is that frame's interleaved
            // slot.
            store16(out + (2 * ch + n) * 2, sample);
        }
        return static_cast<uint32_t>(2 + nibbles / ch);
    }

    std::vector<int16_t> m_coefficients;
};

int alawToLinear(uint8_t a)
{
    // The A-law byte has alternate bits toggled, so XOR undoes that; then come a 3-bit segment and
    // a 4-bit mantissa, and a set top bit means positive. For example, 0xD5 gives 0x80: segment 0,
    // mantissa 0, so the result is +8.
    a ^= 0x55;
    int magnitude = (a & 0x0F) << 4;
    const int segment = (a & 0x70) >> 4;
    if (segment == 0)
        magnitude += 8;
    else
        magnitude = (magnitude + 0x108) << (segment - 1);
    return a & 0x80 ? magnitude : -magnitude;
}

int mulawToLinear(uint8_t u)
{
    // The µ-law byte is stored inverted; after inversion come a 3-bit exponent and a 4-bit
    // mantissa, with the bias 0x84 removed. For example, 0xFF gives 0x00, so 0x84 - 0x84 = 0.
    u = static_cast<uint8_t>(~u);
    const int exponent = (u >> 4) & 0x07;
    const int magnitude = (((u & 0x0F) << 3) + 0x84) << exponent;
    return u & 0x80 ? 0x84 - magnitude : magnitude - 0x84;
}

// A-law and µ-law: one byte per sample, expanded through a table.
class G711Stream final : public BlockStream {
public:
    // With a block align of channels and 1 frame per block, the inherited outputSize gives 2
    // output bytes per input byte, rounded up to whole frames.
    G711Stream(uint16_t channels, bool alaw)
        : BlockStream(channels, channels, 1)
    {
        for (int i = 0; i < 256; ++i)
            m_table[i] = static_cast<int16_t>(alaw ? alawToLinear(static_cast<uint8_t>(i)) : mulawToLinear(static_cast<uint8_t>(i)));
    }

    void convert(const uint8_t* in, size_t inLength, uint8_t* out, size_t outCapacity, bool, size_t& consumed,
        size_t& produced) override
    {
        // Converts whole frames only, limited by input and output room. Stereo with 5 input bytes
        // and 100 output bytes converts 4 samples, leaving 1 byte unconsumed; wholeBlocksOnly
        // makes no difference here.
        const size_t samples = std::min(inLength, outCapacity / 2) / m_channels * m_channels;
        for (size_t i = 0; i < samples; ++i)
            store16(out + 2 * i, m_table[in[i]]);
        consumed = samples;
        produced = samples * 2;
    }

private:
    uint32_t decodeBlock(const uint8_t*, size_t, uint8_t*) override { return 0; }

    int16_t m_table[256];
};

struct SourceFormat {
    PcmWaveFormat base;
    std::vector<int16_t> coefficients; // Microsoft ADPCM only
};

bool parseSource(const uint8_t* format, size_t length, SourceFormat& source)
{
    if (!format || length < PcmWaveFormat::Size)
        return false;
    const PcmWaveFormat f = PcmWaveFormat::fromBytes(format);
    // These checks apply to all four formats; the switch then adds the per-format rules.
    if (f.channels < 1 || f.channels > 2 || f.samplesPerSec == 0 || f.blockAlign == 0)
        return false;
    switch (f.formatTag) {
    case AcmStream::TagImaAdpcm:
        // Header plus at least one group of 8 samples per channel.
        if (f.bitsPerSample != 4 || f.blockAlign % (4 * f.channels) != 0 || f.blockAlign < 8 * f.channels)
            return false;
        break;
    case AcmStream::TagMsAdpcm: {
        if (f.bitsPerSample != 4 || f.blockAlign < 7 * f.channels || length < 22)
            return false;
        // The 16-bit count at byte 20 is the number of coefficient pairs that follow from byte 22.
        // Each pair takes 4 bytes, hence the length check below.
        const size_t count = load16(format + 20);
        if (count == 0 || length < 22 + 4 * count)
            return false;
        for (size_t i = 0; i < 2 * count; ++i)
            source.coefficients.push_back(loadS16(format + 22 + 2 * i));
        break;
    }
    case AcmStream::TagALaw:
    case AcmStream::TagMuLaw:
        // One byte per sample, so a block is exactly one frame.
        if (f.bitsPerSample != 8 || f.blockAlign != f.channels)
            return false;
        break;
    default:
        return false;
    }
    // base is written only on success, and callers drop source when the parse fails.
    source.base = f;
    return true;
}

}

AcmStream::AcmStream(uint16_t blockAlign, uint16_t channels)
    : m_blockAlign(blockAlign)
    , m_channels(channels)
{
}

AcmStream::~AcmStream() = default;

bool AcmStream::suggestPcm(const uint8_t* format, size_t length, PcmWaveFormat& pcm)
{
    SourceFormat source;
    if (!parseSource(format, length, source))
        return false;
    pcm = PcmWaveFormat::pcm(source.base.channels, source.base.samplesPerSec, 16);
    return true;
}

std::unique_ptr<AcmStream> AcmStream::open(const uint8_t* format, size_t length, const PcmWaveFormat& pcm)
{
    SourceFormat source;
    if (!parseSource(format, length, source))
        return nullptr;
    // Anything but the exact format from suggestPcm (same channels and rate, 16 bits) is refused.
    if (pcm != PcmWaveFormat::pcm(source.base.channels, source.base.samplesPerSec, 16))
        return nullptr;
    const PcmWaveFormat& f = source.base;
    switch (f.formatTag) {
    case TagImaAdpcm:
        return std::make_unique<ImaAdpcmStream>(f.blockAlign, f.channels);
    case TagMsAdpcm:
        return std::make_unique<MsAdpcmStream>(f.blockAlign, f.channels, std::move(source.coefficients));
    case TagALaw:
        return std::make_unique<G711Stream>(f.channels, true);
    default:
        // Only µ-law remains here, because parseSource admits just the four tags.
        return std::make_unique<G711Stream>(f.channels, false);
    }
}

}
