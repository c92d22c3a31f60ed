#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ruvo::image {
class ImageCRGB;
class ImageCARGB;
}

namespace ruvo::test {

// One run of an opaque run-length row: skip transparent pixels, then opaque pixels (B, G, R each).
struct RgbRun {
    uint16_t skip { 0 };
    std::vector<uint8_t> pixels;
};

// One run of an alpha run-length row: length transparent pixels, or length pixels of 3 bytes
// (opaque) or 4 bytes (B, G, R, A, blended by alpha).
struct ArgbRun {
    enum class Kind { Transparent, Opaque, Alpha };
    Kind kind { Kind::Transparent };
    uint16_t length { 0 };
    std::vector<uint8_t> pixels;
};

std::vector<uint8_t> encodeRgbRuns(const std::vector<std::vector<RgbRun>>& rows);
std::vector<uint8_t> encodeArgbRuns(const std::vector<std::vector<ArgbRun>>& rows);

// Encodes 0xAARRGGBB pixels: alpha 0 becomes transparent, 255 opaque, anything else an alpha run
// (the opaque kind drops alpha below 255 to a skip).
std::vector<uint8_t> encodeRgbPixels(const uint32_t* pixels, int32_t width, int32_t height);
std::vector<uint8_t> encodeArgbPixels(const uint32_t* pixels, int32_t width, int32_t height);

// Images owning a copy of the data.
std::unique_ptr<image::ImageCRGB> makeImageCRGB(const std::vector<uint8_t>& data, int32_t width, int32_t height);
std::unique_ptr<image::ImageCARGB> makeImageCARGB(const std::vector<uint8_t>& data, int32_t width, int32_t height);

}
