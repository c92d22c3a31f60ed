#pragma once

#include "image/Matrix3.h"

#include <cstdint>

namespace ruvo::image {

class Image;

// The arguments of a transformed blit as the entries hand them to the per-pair functions.
struct TransformBlitParams {
    Image* dst { nullptr };
    const Image* src { nullptr };
    imagecompo::Matrix3 matrix;
    int32_t sx { 0 };
    int32_t sy { 0 };
    int32_t sw { 0 };
    int32_t sh { 0 };
    int32_t opacity { 255 };
};

// The inverse mapping of a transformed blit in 19.13 fixed point (source buffer coordinates times
// 8192), computed once per call. Positions are 64-bit so that no step along a row can wrap.
struct TransformSetup {
    bool valid { false };
    // The destination pixels that may be drawn, buffer coordinates.
    int32_t x { 0 };
    int32_t y { 0 };
    int32_t width { 0 };
    int32_t height { 0 };
    // The source bounds: a pixel is drawn when its source position lies in [left, left + width) x
    // [top, top + height).
    int64_t srcLeft { 0 };
    int64_t srcTop { 0 };
    int64_t srcWidth { 0 };
    int64_t srcHeight { 0 };
    // The source position of the centre of pixel (x, y), and its change per column and per row.
    int64_t startU { 0 };
    int64_t startV { 0 };
    int64_t dudx { 0 };
    int64_t dvdx { 0 };
    int64_t dudy { 0 };
    int64_t dvdy { 0 };
};

// Maps the matrix's source rectangle (clipped to the source array) into the destination, bounds the
// result by the destination's clip rectangle and pixel array, and inverts the mapping. Not valid when
// nothing can be drawn: an empty source rectangle, an area outside the clip, a matrix that cannot be
// inverted, or one whose third column is not (0, 0, 1) (only affine mappings are drawn).
TransformSetup buildTransformSetup(const TransformBlitParams& params);

// Draws the source rectangle (sx, sy, sw, sh) through the matrix, which maps source image
// coordinates to destination image coordinates: every destination pixel whose centre maps back into
// the rectangle takes the nearest source pixel. transformBlit composites it by the normal rules with
// the opacity, transformBlitAdd adds it weighted by its alpha and the opacity (blend mode 20).
// Opacity 0 or less draws nothing, above 254 is opaque. Pairs: RGB, ARGB and grey (BS) sources onto
// RGB and ARGB destinations.
void transformBlit(Image* dst, const Image* src, const imagecompo::Matrix3& matrix, int32_t sx, int32_t sy, int32_t sw,
    int32_t sh, int32_t opacity);
void transformBlitAdd(Image* dst, const Image* src, const imagecompo::Matrix3& matrix, int32_t sx, int32_t sy,
    int32_t sw, int32_t sh, int32_t opacity);

}
