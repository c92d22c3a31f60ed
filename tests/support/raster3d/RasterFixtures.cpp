/*
 * Makes and reads test images for the rasterizer: blank RGB or ARGB images, textures whose texels
 * encode their own position, and textures framed by poison pixels. It also builds a span context
 * over whole target and texture images. Pixels are packed from their bytes low byte first, so the
 * same helpers serve 3-byte and 4-byte pixels.
 */
#include "tests/support/raster3d/RasterFixtures.h"

#include "image/ImageBARGB.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"

namespace ruvo::test {

std::shared_ptr<Image> makeImage(Format format, int width, int height, bool bottomUp)
{
    if (format == Format::Rgb)
        return image::createImageBRGB(width, height, 4, bottomUp);
    return image::createImageBARGB(width, height, true);
}

uint32_t pixel(const Image& image, int x, int y)
{
    const uint8_t* p = image.pixelAddress(x, y);
    // Byte 0 is the lowest byte, so bytes 10 20 30 read as 0x302010; a 4-byte pixel adds byte 3 as
    // the top byte.
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return image.bytesPerPixel() == 4 ? v | uint32_t(p[3]) << 24 : v;
}

void setPixel(Image& image, int x, int y, uint32_t value)
{
    uint8_t* p = image.pixelAddress(x, y);
    for (int b = 0; b < image.bytesPerPixel(); ++b)
        p[b] = uint8_t(value >> (8 * b));
}

void fill(Image& image, uint32_t value)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            setPixel(image, x, y, value);
    }
}

std::vector<uint32_t> pixels(const Image& image)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            out.push_back(pixel(image, x, y));
    }
    return out;
}

std::shared_ptr<Image> makeCodedTexture(Format format, int width, int height, bool bottomUp)
{
    auto image = makeImage(format, width, height, bottomUp);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            setPixel(*image, x, y, codedTexel(x, y));
    }
    return image;
}

std::shared_ptr<Image> makePoisonedTexture(Format format, int width, int height, int border)
{
    auto image = makeImage(format, width + 2 * border, height + 2 * border);
    fill(*image, kPoison);
    // Crop makes (border, border) the new origin and width x height the size, so the writes below
    // land inside the poison frame; with border 2, texel (0,0) sits at (2,2) of the full array.
    image->crop({ border, border, width, height });
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            setPixel(*image, x, y, codedTexel(x, y));
    }
    return image;
}

SpanContext contextFor(Image& target, Image& texture, int32_t opacity, int32_t blendMode, int32_t* depth)
{
    // The depth rows are target width * 4 bytes apart, which is one int32 per target pixel.
    return SpanContext(target.pixelAddress(0, 0), target.stride(), target.width(), target.height(),
        texture.pixelAddress(0, 0), texture.stride(), texture.width(), texture.height(),
        reinterpret_cast<uint8_t*>(depth), target.width() * 4, target.width(), target.height(), opacity, blendMode);
}

}
