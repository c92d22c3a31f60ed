/*
 * Palette-indexed bitmap: the constructor turns up to 256 four-byte palette records into opaque
 * colours, and the format query reports BI.
 */
#include "image/ImageBI.h"

#include "image/PixelFormat.h"

#include <algorithm>

namespace ruvo::image {

ImageBI::ImageBI(ImageMemoryPtr& holder, uint8_t* firstRow, int32_t width, int32_t height, int32_t originX,
    int32_t originY, int32_t stride, int32_t bytesPerPixel, const uint8_t* paletteRecords, int32_t paletteCount)
    : ImageBitmap(holder, firstRow, width, height, originX, originY, stride, bytesPerPixel)
{
    // A null record pointer gives no entries, and a negative count reads none.
    int32_t count = paletteRecords ? std::clamp(paletteCount, 0, 256) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* record = paletteRecords + i * 4;
        // Red, green and blue become 0xFFRRGGBB, and the fourth byte is skipped; e.g. bytes 0x12,
        // 0x34, 0x56 give 0xFF123456.
        m_palette[i] = 0xFF000000u | uint32_t { record[0] } << 16 | uint32_t { record[1] } << 8 | record[2];
    }
}

PixelFormat ImageBI::format() const
{
    return PixelFormat::BI;
}

}
