#pragma once

#include <cstdint>

namespace ruvo::image {

class Image;

// Separable box blur with running sums. Destination pixel (x + i, y + j) receives the sum of the
// source pixels inside both the source rectangle (sx, sy, sw, sh) and the window of radiusX columns
// and radiusY rows around source position (centreX + i, centreY + j), divided by divisor (below 1
// counts as 1): min(255, sum / divisor) per channel. ARGB results are alpha-weighted: alpha =
// min(255, alpha sum / divisor), each colour the alpha-weighted mean of the window, and a pixel whose
// alpha comes out 0 is 0. Pixels outside the source count as empty, so the result fades out over one
// radius around it. (x, y, w, h) is clipped to the destination's clip rectangle and written
// completely; an empty source rectangle clears it. Pairs: BS from BS; BRGB and BARGB from BRGB and
// BARGB. Destination and source must be different images. The cost per pixel does not depend on the
// radii; small windows with a small divisor multiply by a reciprocal and may come out 1 lower. The
// divisor is 64-bit: a wide window's pixel count times a scale passes 32 bits.
void boxBlur(Image* dst, const Image* src, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
    int32_t sh, int32_t centreX, int32_t centreY, int32_t radiusX, int32_t radiusY, int64_t divisor);

}
