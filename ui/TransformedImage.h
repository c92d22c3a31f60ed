#pragma once

#include "core/Rect.h"

#include <cstdint>

namespace ruvo::image {
class Image;
}

namespace ruvo::gl {
struct Matrix4;
class DepthBuffer;
}

namespace ruvo::imagecompo {

// A source rectangle in floats.
struct RectF {
    float x { 0 };
    float y { 0 };
    float width { 0 };
    float height { 0 };
};

// Draws the source rectangle (sx, sy, sw, sh; source image coordinates) through matrix, which maps
// source image coordinates (x, y, 0, 1) to target image coordinates, with the opacity (clamped to
// 255), the blend mode, bilinear filtering when filter is set, and the depth test against depth when
// one is given. Clipped to the target's clip rectangle and pixel array. Draws nothing when target or
// source is missing, a size is negative, or the opacity is 0 or less.
void drawTransformedImage(image::Image* target, const image::Image* source, const gl::Matrix4& matrix, int32_t sx,
    int32_t sy, int32_t sw, int32_t sh, int32_t opacity, int32_t blendMode, bool filter, gl::DepthBuffer* depth);

// The raster step of drawTransformedImage, over pixel arrays: matrix maps source buffer positions to
// target buffer positions; clip is in target buffer positions; raster formats as Image::rasterFormat.
// The quadrilateral is clipped against z >= 0, the clip rectangle and z <= w, divided by w and filled
// with perspective-correct texture coordinates. Draws nothing for missing pixels, empty sizes or clip,
// opacity 0 or less, a depth buffer smaller than the target, formats without a span function, or a
// clipped vertex on w = 0 or not finite.
void rasterizeTransformedImage(uint8_t* targetPixels, int32_t targetStride, int32_t targetWidth, int32_t targetHeight,
    int32_t targetFormat, const uint8_t* sourcePixels, int32_t sourceStride, int32_t sourceWidth, int32_t sourceHeight,
    int32_t sourceFormat, const gl::Matrix4& matrix, const Rect& clip, const RectF& source, int32_t opacity,
    int32_t blendMode, bool filter, int32_t* depthPixels, int32_t depthStride, int32_t depthWidth, int32_t depthHeight);

}
