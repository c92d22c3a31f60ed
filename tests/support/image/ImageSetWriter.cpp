/*
 * Builds image-set byte streams for tests. The stream has a VGF0 tag, the item count and a table
 * of 4-byte offsets. Each item follows as a 48-byte header, its skipped bytes and its data, which
 * is compressed with compressLz when flag 2 is set. makePlainItem and makeRunLengthItem fill an
 * item from an image or from encoded data. The optional layout reports where each item header
 * starts.
 */
#include "tests/support/image/ImageSetWriter.h"

#include "image/Image.h"
#include "image/PixelFormat.h"
#include "tests/support/image/LittleEndianBytes.h"
#include "tests/support/image/LzCompressor.h"

#include <cstring>
#include <stdexcept>

namespace ruvo::test {

std::vector<uint8_t> writeImageSet(const std::vector<ImageSetItem>& items, ImageSetLayout* layout)
{
    std::vector<uint8_t> out { 'V', 'G', 'F', '0' };
    put32(out, static_cast<uint32_t>(items.size()));
    // The table is reserved up front, and each slot is filled as its item is appended, so no
    // second pass is needed.
    size_t tableEnd = 8 + 4 * items.size();
    out.resize(tableEnd);
    ImageSetLayout positions;
    for (size_t i = 0; i < items.size(); ++i) {
        const ImageSetItem& item = items[i];
        size_t at = out.size();
        positions.itemOffsets.push_back(at);
        // Table offsets count from the end of the table: the first item gets 0, while the layout
        // records absolute positions.
        uint32_t relative = static_cast<uint32_t>(at - tableEnd);
        // memcpy stores the value in host byte order, unlike put32; the two agree on a
        // little-endian host.
        std::memcpy(out.data() + 8 + 4 * i, &relative, 4);
        std::vector<uint8_t> data = item.flags & 2 ? compressLz(item.data) : item.data;
        put32(out, item.flags);
        put32(out, item.indexedMarker);
        // Size is the uncompressed data length; Stored is the length actually written.
        put32(out, static_cast<uint32_t>(item.data.size()));
        put32(out, static_cast<uint32_t>(item.skipped.size()));
        put32(out, static_cast<uint32_t>(data.size()));
        put32(out, static_cast<uint32_t>(item.originX));
        put32(out, static_cast<uint32_t>(item.originY));
        put32(out, item.width);
        put32(out, item.height);
        put16(out, item.kind);
        put16(out, item.bytesPerPixel);
        put16(out, item.stride);
        // Six 0xA5 bytes pad the 42 bytes of fields to a 48-byte header.
        out.insert(out.end(), { 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5 });
        // The skipped bytes sit between the header and the data, and only their count is recorded.
        out.insert(out.end(), item.skipped.begin(), item.skipped.end());
        out.insert(out.end(), data.begin(), data.end());
    }
    if (layout)
        *layout = positions;
    return out;
}

// BRGB, BS and BI share kind 2 and are told apart by bytesPerPixel and the indexed marker; BARGB
// uses kind 6.
ImageSetItem makePlainItem(const image::Image& image, bool compress, uint16_t stride)
{
    ImageSetItem item;
    switch (image.format()) {
    case image::PixelFormat::BRGB:
        item.kind = 2;
        item.bytesPerPixel = 3;
        break;
    case image::PixelFormat::BARGB:
        item.kind = 6;
        item.bytesPerPixel = 4;
        break;
    case image::PixelFormat::BS:
        item.kind = 2;
        item.bytesPerPixel = 1;
        break;
    case image::PixelFormat::BI:
        item.kind = 2;
        item.bytesPerPixel = 1;
        item.indexedMarker = 1;
        break;
    default:
        throw std::invalid_argument("makePlainItem: not a plain image");
    }
    item.width = static_cast<uint32_t>(image.width());
    item.height = static_cast<uint32_t>(image.height());
    item.originX = image.originX();
    item.originY = image.originY();
    size_t rowBytes = size_t { item.width } * item.bytesPerPixel;
    // A stride of 0 means the packed row size. A larger stride leaves zero bytes after each row;
    // width 5 in BRGB packs to 15.
    item.stride = stride ? stride : static_cast<uint16_t>(rowBytes);
    item.data.assign(size_t { item.stride } * item.height, 0);
    for (uint32_t y = 0; y < item.height; ++y)
        std::memcpy(item.data.data() + size_t { y } * item.stride, image.pixelAddress(0, static_cast<int32_t>(y)), rowBytes);
    item.flags = compress ? 2 : 0;
    return item;
}

ImageSetItem makeRunLengthItem(bool argb, std::vector<uint8_t> data, uint32_t width, uint32_t height, bool compress)
{
    ImageSetItem item;
    // Kinds 1 and 5, with 3 or 4 bytes per pixel, mark run-length data; the stride stays 0.
    item.kind = argb ? 5 : 1;
    item.bytesPerPixel = argb ? 4 : 3;
    item.width = width;
    item.height = height;
    item.data = std::move(data);
    item.flags = compress ? 2 : 0;
    return item;
}

}
