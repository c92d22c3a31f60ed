/*
 * Encodes an ARGB pixel array as a PNG by hand. Rows become filter-0 RGB scanlines, which go into
 * a zlib stream of stored deflate blocks with an Adler-32 trailer. chunk() frames IHDR, IDAT and
 * IEND with big-endian lengths and CRC-32. The alpha byte of each pixel is dropped.
 */
#include "tests/support/scene3d/PngWriter.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tyr::testsupport {

namespace {

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    // The CRC-32 table for the reflected polynomial 0xEDB88320 is built once, on the first call.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t {};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void putBig32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    // The length counts only the data, while the CRC covers the type and the data.
    putBig32(out, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    putBig32(out, crc32(body.data(), body.size()));
}

}

bool writePng(const std::string& path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height))
        return false;
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (1 + 3 * size_t(width)));
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        for (int32_t x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            raw.push_back(uint8_t(p >> 16));
            raw.push_back(uint8_t(p >> 8));
            raw.push_back(uint8_t(p));
        }
    }
    // zlib stream of stored blocks.
    std::vector<uint8_t> z { 0x78, 0x01 };
    // A stored block holds at most 65535 bytes. Its header byte is 1 only on the final block,
    // followed by LEN and its complement NLEN, both little-endian. A 1x1 image gives 4 raw bytes
    // and one block starting 01 04 00 FB FF.
    for (size_t at = 0; at < raw.size() || at == 0;) {
        size_t n = std::min<size_t>(65535, raw.size() - at);
        bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
        if (last)
            break;
    }
    // The Adler-32 sum of the uncompressed data is stored big-endian, b before a.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(z, b << 16 | a);

    std::vector<uint8_t> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    std::vector<uint8_t> header;
    putBig32(header, uint32_t(width));
    putBig32(header, uint32_t(height));
    // Bit depth 8, colour type 2 (truecolour RGB), default compression and filter, no interlace.
    header.insert(header.end(), { 8, 2, 0, 0, 0 });
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // A failing close also counts as a failed write.
    return std::fclose(f) == 0 && ok;
}

}
