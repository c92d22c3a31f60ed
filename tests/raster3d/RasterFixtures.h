#pragma once

// Images and end records for the span and triangle tests.

#include "image/Image.h"
#include "image/ImageBARGB.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"
#include "image/SpanContext.h"
#include "raster3d/ClipVertex.h"

#include <cstring>
#include <memory>

namespace raster3d_test {

using ruvo::gl::ClipVertex;
using ruvo::gl::SpanContext;
using ruvo::image::Image;

enum class Format { Rgb, Argb };

inline std::shared_ptr<Image> makeImage(Format format, int width, int height, bool bottomUp = false)
{
    if (format == Format::Rgb)
        return ruvo::image::createImageBRGB(width, height, 4, bottomUp);
    return ruvo::image::createImageBARGB(width, height, true);
}

// Pixels as 0xAARRGGBB; an RGB pixel reads with alpha 0 and writes its low three bytes.
inline uint32_t pixel(const Image& image, int x, int y)
{
    const uint8_t* p = image.pixelAddress(x, y);
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return image.bytesPerPixel() == 4 ? v | uint32_t(p[3]) << 24 : v;
}

inline void setPixel(Image& image, int x, int y, uint32_t value)
{
    uint8_t* p = image.pixelAddress(x, y);
    for (int b = 0; b < image.bytesPerPixel(); ++b)
        p[b] = uint8_t(value >> (8 * b));
}

inline void fill(Image& image, uint32_t value)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            setPixel(image, x, y, value);
    }
}

// A texel whose colour names its position: blue = column * 8 + 1, green = row * 8 + 2, red = 0x40.
inline uint32_t codedTexel(int col, int row) { return 0xFF400000u | uint32_t(row * 8 + 2) << 8 | uint32_t(col * 8 + 1); }

inline std::shared_ptr<Image> makeCodedTexture(Format format, int width, int height, bool bottomUp = false)
{
    auto image = makeImage(format, width, height, bottomUp);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            setPixel(*image, x, y, codedTexel(x, y));
    }
    return image;
}

// A coded texture inside a border of poison pixels (0xFFFFFFFF): the texture's pixels are the inner part
// of a larger array and its stride spans the border, so any read outside the texture sees the poison.
constexpr uint32_t kPoison = 0xFFFFFFFFu;

inline std::shared_ptr<Image> makePoisonedTexture(Format format, int width, int height, int border)
{
    auto image = makeImage(format, width + 2 * border, height + 2 * border);
    fill(*image, kPoison);
    image->crop({ border, border, width, height });
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            setPixel(*image, x, y, codedTexel(x, y));
    }
    return image;
}

inline SpanContext contextFor(Image& target, Image& texture, int32_t opacity = 255, int32_t blendMode = 0,
    int32_t* depth = nullptr)
{
    return SpanContext(target.pixelAddress(0, 0), target.stride(), target.width(), target.height(),
        texture.pixelAddress(0, 0), texture.stride(), texture.width(), texture.height(),
        reinterpret_cast<uint8_t*>(depth), target.width() * 4, target.width(), target.height(), opacity, blendMode);
}

// A projected end record at screen x for texel-space (u, v), with q = 1/w and depth z.
inline ClipVertex endRecord(float x, float u, float v, float q = 1.0f, float z = 0.0f)
{
    return { x, 0.0f, z, q, u * q, v * q };
}

}
