#pragma once

// Images and end records for the rasterizer's span and triangle tests.

#include "image/Image.h"
#include "image/SpanContext.h"
#include "raster3d/ClipVertex.h"
#include "raster3d/SpanSelection.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ruvo::test {

using gl::ClipVertex;
using gl::SpanContext;
using image::Image;

enum class Format { Rgb, Argb };

// A zero-filled image: RGB rows aligned to 4 bytes (optionally bottom-up), ARGB rows packed.
std::shared_ptr<Image> makeImage(Format format, int width, int height, bool bottomUp = false);

// Pixels as 0xAARRGGBB; an RGB pixel reads with alpha 0 and writes only its low three bytes.
uint32_t pixel(const Image& image, int x, int y);
void setPixel(Image& image, int x, int y, uint32_t value);
void fill(Image& image, uint32_t value);
// Every pixel, rows top to bottom.
std::vector<uint32_t> pixels(const Image& image);

// The formats of span variant k: bit 0 an ARGB texture, bit 1 an ARGB target.
inline Format textureFormatOf(int k) { return k & 1 ? Format::Argb : Format::Rgb; }
inline Format targetFormatOf(int k) { return k & 2 ? Format::Argb : Format::Rgb; }

// The three span loop forms, and a name of each for test traces.
constexpr gl::SpanLoopForm kForms[] = { gl::SpanLoopForm::Perspective, gl::SpanLoopForm::Affine, gl::SpanLoopForm::SingleRow };
inline const char* formName(gl::SpanLoopForm form)
{
    return form == gl::SpanLoopForm::Perspective ? "perspective" : form == gl::SpanLoopForm::Affine ? "affine" : "single-row";
}

// A texel whose colour names its position: blue = column * 8 + 1, green = row * 8 + 2, red = 0x40.
inline uint32_t codedTexel(int col, int row) { return 0xFF400000u | uint32_t(row * 8 + 2) << 8 | uint32_t(col * 8 + 1); }
std::shared_ptr<Image> makeCodedTexture(Format format, int width, int height, bool bottomUp = false);

// A coded texture inside a border of poison pixels (all bytes 0xFF): the texture's pixels are the inner part
// of a larger array and its stride spans the border, so any read outside the texture sees the poison.
constexpr uint32_t kPoison = 0xFFFFFFFFu;
std::shared_ptr<Image> makePoisonedTexture(Format format, int width, int height, int border);

// A span context over whole images; the depth rows (when given) are target width cells apart.
SpanContext contextFor(Image& target, Image& texture, int32_t opacity = 255, int32_t blendMode = 0,
    int32_t* depth = nullptr);

// A projected end record at screen x for texel-space (u, v), with q = 1/w and depth z.
inline ClipVertex endRecord(float x, float u, float v, float q = 1.0f, float z = 0.0f)
{
    return { x, 0.0f, z, q, u * q, v * q };
}

}
