#pragma once

#include "core/Rect.h"

#include <cstdint>
#include <functional>

namespace ruvo::image {
class Image;
}

namespace ruvo::screen2d {

class BandWorkers;

// Called once the rows top to bottom - 1 of dst hold their final bytes, on the thread that drew
// them.
using FinishedRows = std::function<void(int32_t top, int32_t bottom)>;

// Scales src's rectangle (0, 0, sourceWidth, sourceHeight) bilinearly onto the whole of dst,
// drawing only dst's pixels in area (dst coordinates, clipped to dst and its clip rectangle).
// With workers the rows are split into horizontal bands drawn on them at once; without, in one
// pass on the calling thread. Both give the same bytes.
// finished, when given, is called for every row of area inside dst exactly once (in ranges, in no
// fixed order, from several threads at once when there are workers), so that a band's rows can be
// passed on while they are still in the cache; it returns before this function does.
void stretchPresentationArea(image::Image& dst, const image::Image& src, int32_t sourceWidth, int32_t sourceHeight,
    const imagecompo::Rect& area, BandWorkers* workers, const FinishedRows& finished = {});

// The same onto the rectangle view of dst (dst coordinates; it may reach outside dst) in place of
// the whole of dst: a pixel of dst gets the bytes that the pixel of a view-sized dst at its place
// relative to view would get.
void stretchPresentationArea(image::Image& dst, const image::Image& src, int32_t sourceWidth, int32_t sourceHeight,
    const imagecompo::Rect& view, const imagecompo::Rect& area, BandWorkers* workers, const FinishedRows& finished = {});

}
