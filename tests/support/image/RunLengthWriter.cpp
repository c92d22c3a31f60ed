/*
 * Builds run-length image data for tests, either from explicit runs or from 0xAARRGGBB pixels, and
 * wraps it in ImageCRGB or ImageCARGB objects. Both encodings share one layout: a table with a
 * 32-bit offset per row, then for each row a 16-bit run count followed by its runs. The pixel
 * encoders cut each row into runs and pass them to the run encoders.
 */
#include "tests/support/image/RunLengthWriter.h"

#include "image/ImageCARGB.h"
#include "image/ImageCRGB.h"
#include "image/ImageMemory.h"
#include "tests/support/image/LittleEndianBytes.h"

#include <cstring>

namespace ruvo::test {

namespace {

template<typename Run, typename WriteRun>
std::vector<uint8_t> encodeRows(const std::vector<std::vector<Run>>& rows, WriteRun writeRun)
{
    // The offset table starts as zeros, and each row's entry is set to the size of out when that
    // row starts. With two rows, the table takes 8 bytes and row 0's entry is 8.
    std::vector<uint8_t> out(rows.size() * 4);
    for (size_t y = 0; y < rows.size(); ++y) {
        set32(out, y * 4, static_cast<uint32_t>(out.size()));
        put16(out, static_cast<uint32_t>(rows[y].size()));
        for (const Run& run : rows[y])
            writeRun(out, run);
    }
    return out;
}

// Bytes go out lowest first, so 0xAARRGGBB gives B, G, R and, with alpha, A.
void putPixel(std::vector<uint8_t>& out, uint32_t pixel, bool withAlpha)
{
    for (int i = 0; i < (withAlpha ? 4 : 3); ++i)
        out.push_back(static_cast<uint8_t>(pixel >> (8 * i)));
}

template<typename ImageType>
std::unique_ptr<ImageType> makeImage(const std::vector<uint8_t>& data, int32_t width, int32_t height)
{
    // The block comes from holder, which goes to the image with it. The copy is skipped for empty
    // data.
    image::ImageMemoryPtr holder;
    uint8_t* block = holder.allocate(data.size());
    if (!data.empty())
        std::memcpy(block, data.data(), data.size());
    return std::make_unique<ImageType>(holder, block, data.size(), width, height, 0, 0);
}

}

std::vector<uint8_t> encodeRgbRuns(const std::vector<std::vector<RgbRun>>& rows)
{
    return encodeRows(rows, [](std::vector<uint8_t>& out, const RgbRun& run) {
        put16(out, run.skip);
        // The count is of pixels, at 3 bytes each.
        put16(out, static_cast<uint32_t>(run.pixels.size() / 3));
        out.insert(out.end(), run.pixels.begin(), run.pixels.end());
    });
}

std::vector<uint8_t> encodeArgbRuns(const std::vector<std::vector<ArgbRun>>& rows)
{
    return encodeRows(rows, [](std::vector<uint8_t>& out, const ArgbRun& run) {
        // The low 14 bits hold the length, bit 15 marks a run with pixels and bit 14 adds alpha,
        // so an alpha run of 5 gives 0xC005.
        uint32_t header = run.length;
        if (run.kind != ArgbRun::Kind::Transparent)
            header |= 0x8000;
        if (run.kind == ArgbRun::Kind::Alpha)
            header |= 0x4000;
        put16(out, header);
        out.insert(out.end(), run.pixels.begin(), run.pixels.end());
    });
}

std::vector<uint8_t> encodeRgbPixels(const uint32_t* pixels, int32_t width, int32_t height)
{
    std::vector<std::vector<RgbRun>> rows(height);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width;
        int32_t x = 0;
        while (x < width) {
            RgbRun run;
            // A run's skip and count are 16-bit: longer stretches go on in the next run.
            while (x < width && row[x] >> 24 != 255 && run.skip < 0xFFFF) {
                ++run.skip;
                ++x;
            }
            while (x < width && row[x] >> 24 == 255 && run.pixels.size() < 0xFFFF * 3)
                putPixel(run.pixels, row[x++], false);
            rows[y].push_back(std::move(run));
        }
    }
    return encodeRgbRuns(rows);
}

std::vector<uint8_t> encodeArgbPixels(const uint32_t* pixels, int32_t width, int32_t height)
{
    auto kindOf = [](uint32_t p) {
        uint32_t a = p >> 24;
        return a == 0 ? ArgbRun::Kind::Transparent : a == 255 ? ArgbRun::Kind::Opaque : ArgbRun::Kind::Alpha;
    };
    std::vector<std::vector<ArgbRun>> rows(height);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width;
        int32_t x = 0;
        while (x < width) {
            ArgbRun run;
            // Each run takes the kind of its first pixel and ends at the first pixel of another
            // kind. Transparent runs store only their length.
            run.kind = kindOf(row[x]);
            // A run's length has 14 bits: longer stretches go on in the next run.
            while (x < width && kindOf(row[x]) == run.kind && run.length < 0x3FFF) {
                if (run.kind != ArgbRun::Kind::Transparent)
                    putPixel(run.pixels, row[x], run.kind == ArgbRun::Kind::Alpha);
                ++run.length;
                ++x;
            }
            rows[y].push_back(std::move(run));
        }
    }
    return encodeArgbRuns(rows);
}

std::unique_ptr<image::ImageCRGB> makeImageCRGB(const std::vector<uint8_t>& data, int32_t width, int32_t height)
{
    return makeImage<image::ImageCRGB>(data, width, height);
}

std::unique_ptr<image::ImageCARGB> makeImageCARGB(const std::vector<uint8_t>& data, int32_t width, int32_t height)
{
    return makeImage<image::ImageCARGB>(data, width, height);
}

}
