/*
 * Base-class behaviour shared by every image: the constructor takes over the buffer and starts the
 * clip rectangle as the whole array. The virtual queries return neutral values (no format, null
 * pixel address, zero stride and bytes per pixel, no clone), which the pixel-format subclasses
 * override. Origin and array changes only store the new values.
 */
#include "image/Image.h"

#include "image/ImageAttributes.h"
#include "image/PixelFormat.h"

namespace ruvo::image {

Image::Image(ImageMemoryPtr& holder, uint8_t* firstRow, int32_t width, int32_t height, int32_t originX, int32_t originY)
    : m_buffer(std::move(holder))
    , m_firstRow(firstRow)
    , m_width(width)
    , m_height(height)
    , m_originX(originX)
    , m_originY(originY)
    , m_clipRect { 0, 0, width, height }
{
}

// The attributes go first, then the buffer, in reverse order of the members.
Image::~Image() = default;

PixelFormat Image::format() const
{
    return PixelFormat::None;
}

RasterFormat Image::rasterFormat() const
{
    return RasterFormat::Other;
}

bool Image::isBitmap() const
{
    return false;
}

uint8_t* Image::pixelAddress(int32_t, int32_t) const
{
    return nullptr;
}

int32_t Image::stride() const
{
    return 0;
}

int32_t Image::bytesPerPixel() const
{
    return 0;
}

std::unique_ptr<Image> Image::clone() const
{
    return nullptr;
}

// The base image has no pixel layout, so there is nothing to narrow and crop does nothing.
void Image::crop(const Rect&)
{
}

void Image::setOrigin(int32_t x, int32_t y)
{
    m_originX = x;
    m_originY = y;
}

void Image::setAttributes(std::unique_ptr<ImageAttributes> attributes)
{
    if (attributes.get() != m_attributes.get())
        m_attributes = std::move(attributes);
}

// Only the array pointer and size change; buffer ownership, origin and clip rectangle stay as they
// were.
void Image::setArray(uint8_t* firstRow, int32_t width, int32_t height)
{
    m_firstRow = firstRow;
    m_width = width;
    m_height = height;
}

}
