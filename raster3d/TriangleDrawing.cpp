#include "raster3d/TriangleDrawing.h"

#include "core/Rect.h"
#include "image/Image.h"
#include "image/PixelFormat.h"
#include "image/SpanContext.h"
#include "raster3d/Clipping.h"
#include "raster3d/R3MRenderState.h"
#include "raster3d/ScanConversion.h"
#include "raster3d/SpanSelection.h"

#include <cmath>

namespace ruvo::gl {

namespace {

constexpr int kClipCapacity = 9;

// The target's clip rectangle, also kept inside the image itself: the span fillers rely on every row they
// are handed lying inside the target.
imagecompo::Rect viewportOf(const image::Image* target)
{
    if (!target)
        return {};
    imagecompo::Rect viewport;
    intersectRect(viewport, target->clipRect(), target->bounds());
    return viewport;
}

// q = 1/w, then x, y, z, u*W, v*H times q, clamped to the viewport. False for a vertex that cannot be
// projected (w = 0, or a coordinate that is not finite).
bool project(ClipVertex& p, float textureWidth, float textureHeight, const imagecompo::Rect& viewport)
{
    if (p.w == 0.0f)
        return false;
    float q = 1.0f / p.w;
    p = { p.x * q, p.y * q, p.z * q, q, (textureWidth * p.u) * q, (textureHeight * p.v) * q };
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return false;
    clampPointToRect(p, viewport);
    return true;
}

int32_t rasterFormatOf(const image::Image* image)
{
    return image ? static_cast<int32_t>(image->rasterFormat()) : 0;
}

}

void drawTriangle(const r3m::R3MRenderState& state, const image::Image& texture, const ClipVertex& a,
    const ClipVertex& b, const ClipVertex& c)
{
    imagecompo::Rect viewport = viewportOf(state.target);
    if (viewport.width <= 0 || viewport.height <= 0)
        return;
    if (texture.width() < 1 || texture.height() < 1)
        return;

    ClipVertex input[3] = { a, b, c };
    ClipVertex scratch1[kClipCapacity], scratch2[kClipCapacity], result[kClipCapacity];
    ClipVertex* end = clipTriangle(input, input + 3, scratch1, scratch1 + kClipCapacity, scratch2,
        scratch2 + kClipCapacity, result, result + kClipCapacity, float(viewport.x), float(viewport.y),
        float(viewport.x + viewport.width), float(viewport.y + viewport.height));
    int n = int(end - result);
    if (n < 3)
        return;

    float textureWidth = float(texture.width()), textureHeight = float(texture.height());
    for (int i = 0; i < n; ++i) {
        if (!project(result[i], textureWidth, textureHeight, viewport))
            return;
    }

    SpanContext context = r3m::makeSpanContext(state, texture);
    bool depth = state.depthTest && state.depthPixels;
    int32_t targetFormat = rasterFormatOf(state.target), textureFormat = rasterFormatOf(&texture);
    bool translucent = state.opacity < 255;
    SpanFunction span = depth ? selectSpanFunctionDepth(targetFormat, textureFormat, false, translucent, state.filter)
                              : selectSpanFunction(targetFormat, textureFormat, false, translucent, state.filter);
    if (!span)
        return;

    const ClipVertex& first = result[0];
    for (int i = 1; i + 1 < n; ++i) {
        const ClipVertex& p = result[i];
        const ClipVertex& q = result[i + 1];
        float cross = (q.y - p.y) * (p.x - first.x) - (q.x - p.x) * (p.y - first.y);
        if (cross <= 0.0f) // counter-clockwise on the screen, or degenerate
            continue;
        scanConvertTriangle(first, p, q, span, &context);
    }
}

}
