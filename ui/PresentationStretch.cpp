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

}

void stretchPresentationArea(image::Image& dst, const image::Image& src, int32_t sourceWidth, int32_t sourceHeight,
    const imagecompo::Rect& area, BandWorkers* workers)
{
    const double dw = dst.width();
    const double dh = dst.height();
    const double sw = sourceWidth;
    const double sh = sourceHeight;
    if (!workers) {
        image::ImageClipScope clip(dst, area.x, area.y, area.width, area.height);
        image::stretchBlitSubpixel(&dst, &src, 0, 0, dw, dh, 0, 0, sw, sh, 255);
        return;
    }
    image::SubpixelStretchParams p { &dst, &src, 0, 0, dw, dh, 0, 0, sw, sh, 0, 0, 0, 0, 255 };
    bool drawn;
    {
        image::ImageClipScope clip(dst, area.x, area.y, area.width, area.height);
        drawn = image::clipSubpixelRects(dst, src, p.dx, p.dy, dw, dh, p.sx, p.sy, sw, sh, p.x0, p.y0, p.x1, p.y1);
    }
    if (!drawn || p.x0 >= p.x1 || p.y0 >= p.y1)
        return;
    const int64_t rows = int64_t { p.y1 } - p.y0;
    const int32_t bands
        = static_cast<int32_t>(std::clamp<int64_t>(rows / MinBandRows, 1, int64_t { workers->threads() } * 2));
    if (bands == 1) {
        image::drawSubpixelStretch(p);
        return;
    }
    workers->run(bands, [&p, rows, bands](int32_t i) {
        image::SubpixelStretchParams band = p;
        band.y0 = static_cast<int32_t>(p.y0 + rows * i / bands);
        band.y1 = static_cast<int32_t>(p.y0 + rows * (i + 1) / bands);
        image::drawSubpixelStretch(band);
    });
}

}
