/*
 * Saves an image as a PNG without a compression library. The pixels become 8-bit RGBA rows, which
 * are wrapped in a zlib stream of stored deflate blocks with an Adler-32 trailer and written as
 * IHDR, IDAT and IEND chunks, each closed by a CRC-32.
 */
#include "tests/support/image/PngWriter.h"

#include "image/DrawingPrimitives.h"
#include "image/Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <vector>

namespace ruvo::test {

namespace {

// This is a bitwise CRC-32 over the reflected polynomial, as PNG chunks use. Passing an earlier
// result as crc continues that sum.
uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes big-endian, as PNG lengths, sizes and checksums are.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The CRC covers the type and the data but not the length, so both are gathered in body first.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    put32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(body.data(), body.size()));
}

}

bool writePng(const image::Image& img, const std::string& path)
{
    const int32_t w = img.width();
    const int32_t h = img.height();
    std::vector<uint8_t> raw;
    raw.reserve(size_t(h) * (size_t(w) * 4 + 1));
    for (int32_t y = 0; y < h; ++y) {
        // Each row starts with filter type 0, so its bytes go in unfiltered.
        raw.push_back(0);
        for (int32_t x = 0; x < w; ++x) {
            // Array column x maps to image coordinates by subtracting the origin.
            int32_t ix = x - img.originX();
            int32_t iy = y - img.originY();
            uint32_t rgb = image::getPixelRGB(&img, ix, iy);
            uint32_t alpha = image::getPixelAlpha(&img, ix, iy);
            raw.push_back(static_cast<uint8_t>(rgb >> 16));
            raw.push_back(static_cast<uint8_t>(rgb >> 8));
            raw.push_back(static_cast<uint8_t>(rgb));
            raw.push_back(static_cast<uint8_t>(alpha));
        }
    }
    std::vector<uint8_t> z { 0x78, 0x01 };
    size_t pos = 0;
    // This is a do-while, so an empty image still gets one final, empty block. Each stored block
    // holds at most 65535 bytes, followed by its length and that length's complement, both
    // little-endian.
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    // The Adler-32 of the uncompressed bytes closes the stream, written big-endian.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);

    std::vector<uint8_t> png { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(w));
    put32(header, static_cast<uint32_t>(h));
    // Bit depth 8, colour type 6 (RGBA), default compression and filter, no interlace.
    header.insert(header.end(), { 8, 6, 0, 0, 0 });
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // The stream's state after the write is the result, so a path that cannot be opened gives
    // false.
    return static_cast<bool>(file);
}

std::string savePictureIfAsked(const image::Image& image, const std::string& name)
{
    const char* folder = std::getenv("TYR5_PICTURES");
    if (!folder || !*folder)
        return {};
    std::string path = std::string(folder) + "/" + name + ".png";
    return writePng(image, path) ? path : std::string();
}

}
