#pragma once

#include "core/Rect.h"

#include <cstdint>

namespace ruvo::image {
class Image;
}

namespace ruvo::screen2d {

class BandWorkers;

// Scales src's rectangle (0, 0, sourceWidth, sourceHeight) bilinearly onto the whole of dst,
// drawing only dst's pixels in area (dst coordinates, clipped to dst and its clip rectangle).
// With workers the rows are split into horizontal bands drawn on them at once; without, in one
// pass on the calling thread. Both give the same bytes.
void stretchPresentationArea(image::Image& dst, const image::Image& src, int32_t sourceWidth, int32_t sourceHeight,
    const imagecompo::Rect& area, BandWorkers* workers);

}
