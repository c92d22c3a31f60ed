#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruvo::image {
class Image;
}

namespace ruvo::test {

// Field offsets of an image-set item header, for tests that damage one field.
namespace vgf {
constexpr size_t Flags = 0;
constexpr size_t IndexedMarker = 4;
constexpr size_t Size = 8;
constexpr size_t Skipped = 12;
constexpr size_t Stored = 16;
constexpr size_t OriginX = 20;
constexpr size_t OriginY = 24;
constexpr size_t Width = 28;
constexpr size_t Height = 32;
constexpr size_t Kind = 36;
constexpr size_t BytesPerPixel = 38;
constexpr size_t Stride = 40;
}

// One item as the writer stores it: data uncompressed, compressed by the writer when flag 2 is set.
struct ImageSetItem {
    uint32_t flags { 0 };
    uint32_t indexedMarker { 0 };
    std::vector<uint8_t> skipped;
    std::vector<uint8_t> data;
    int32_t originX { 0 };
    int32_t originY { 0 };
    uint32_t width { 0 };
    uint32_t height { 0 };
    uint16_t kind { 0 };
    uint16_t bytesPerPixel { 0 };
    uint16_t stride { 0 };
};

struct ImageSetLayout {
    // Absolute offsets of the item headers.
    std::vector<size_t> itemOffsets;
};

std::vector<uint8_t> writeImageSet(const std::vector<ImageSetItem>& items, ImageSetLayout* layout = nullptr);

// An item of an ImageBRGB, ImageBARGB, ImageBS (indexed marker 0) or ImageBI (marker 1) with rows
// at the given stride (0: the row size).
ImageSetItem makePlainItem(const image::Image& image, bool compress = false, uint16_t stride = 0);
// A run-length item of encoded data (see RunLengthWriter).
ImageSetItem makeRunLengthItem(bool argb, std::vector<uint8_t> data, uint32_t width, uint32_t height, bool compress = false);

}
