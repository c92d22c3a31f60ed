#include "ui/PresentationStretch.h"

#include "image/Image.h"
#include "image/ImageClipScope.h"
#include "image/SubpixelStretch.h"
#include "ui/BandWorkers.h"

#include <algorithm>

namespace ruvo::screen2d {

namespace {

// Fewer rows than this make no band of their own: each band filters its first source rows again.
constexpr int32_t MinBandRows = 16;
// Bands per thread: more, smaller bands balance a pool whose threads share the processors with
// other work, and keep a band's rows in the cache for whoever passes them on.
constexpr int64_t BandsPerThread = 4;

}

void stretchPresentationArea(image::Image& dst, const image::Image& src, int32_t sourceWidth, int32_t sourceHeight,
    const imagecompo::Rect& area, BandWorkers* workers, const FinishedRows& finished)
{
    stretchPresentationArea(dst, src, sourceWidth, sourceHeight, { 0, 0, dst.width(), dst.height() }, area, workers,
        finished);
}

void stretchPresentationArea(image::Image& dst, const image::Image& src, int32_t sourceWidth, int32_t sourceHeight,
    const imagecompo::Rect& view, const imagecompo::Rect& area, BandWorkers* workers, const FinishedRows& finished)
{
    // Integral view positions keep every sample position exact: (x + 0.5 - view.x) is the same
    // double as it would be for x - view.x in a view-sized destination.
    const double vx = view.x;
    const double vy = view.y;
    const double dw = view.width;
    const double dh = view.height;
    const double sw = sourceWidth;
    const double sh = sourceHeight;
    // The rows handed to finished: those of area inside dst (64-bit: the area's bottom may not fit).
    const int32_t top = std::max<int32_t>(area.y, 0);
    const int32_t bottom = static_cast<int32_t>(std::min<int64_t>(int64_t { area.y } + area.height, dst.height()));
    auto finish = [&finished](int32_t from, int32_t to) {
        if (finished && from < to)
            finished(from, to);
    };
    if (!workers) {
        {
            image::ImageClipScope clip(dst, area.x, area.y, area.width, area.height);
            image::stretchBlitSubpixel(&dst, &src, vx, vy, dw, dh, 0, 0, sw, sh, 255);
        }
        finish(top, bottom);
        return;
    }
    image::SubpixelStretchParams p { &dst, &src, vx, vy, dw, dh, 0, 0, sw, sh, 0, 0, 0, 0, 255 };
    bool drawn;
    {
        image::ImageClipScope clip(dst, area.x, area.y, area.width, area.height);
        drawn = image::clipSubpixelRects(dst, src, p.dx, p.dy, dw, dh, p.sx, p.sy, sw, sh, p.x0, p.y0, p.x1, p.y1);
    }
    if (!drawn || p.x0 >= p.x1 || p.y0 >= p.y1) {
        finish(top, bottom);
        return;
    }
    // Rows of the area that the stretch leaves alone (none when the view covers the window).
    const int32_t drawnTop = std::clamp(p.y0, top, std::max(top, bottom));
    const int32_t drawnBottom = std::clamp(p.y1, drawnTop, std::max(drawnTop, bottom));
    finish(top, drawnTop);
    finish(drawnBottom, bottom);
    const int64_t rows = int64_t { p.y1 } - p.y0;
    const int64_t maxBands = int64_t { workers->threads() } * BandsPerThread;
    const int32_t bands = static_cast<int32_t>(std::clamp<int64_t>(rows / MinBandRows, 1, maxBands));
    if (bands == 1) {
        image::drawSubpixelStretch(p);
        finish(drawnTop, drawnBottom);
        return;
    }
    workers->run(bands, [&p, rows, bands, drawnTop, drawnBottom, &finish](int32_t i) {
        image::SubpixelStretchParams band = p;
        band.y0 = static_cast<int32_t>(p.y0 + rows * i / bands);
        band.y1 = static_cast<int32_t>(p.y0 + rows * (i + 1) / bands);
        image::drawSubpixelStretch(band);
        finish(std::clamp(band.y0, drawnTop, drawnBottom), std::clamp(band.y1, drawnTop, drawnBottom));
    });
}

}
