/*
 * Draws a rectangle of one image through a 4x4 matrix onto another, optionally depth-tested.
 * drawTransformedImage folds both images' origins into the matrix and passes raw pixel arrays to
 * rasterizeTransformedImage. That step maps the four corners and clips the polygon to the visible
 * area. It then divides by w, picks a span function for the formats and modes, and fills the
 * convex result.
 */
#include "ui/TransformedImage.h"

#include "image/Image.h"
#include "image/PixelFormat.h"
#include "image/SpanContext.h"
#include "raster3d/Clipping.h"
#include "raster3d/DepthBuffer.h"
#include "raster3d/Matrix4.h"
#include "raster3d/ScanConversion.h"
#include "raster3d/SpanSelection.h"
#include "ui/PolygonFill.h"

#include <cmath>

namespace ruvo::imagecompo {

namespace {

// A quadrilateral gains at most one vertex per clip plane (six planes).
constexpr int32_t kClipCapacity = 10;

// Multiplies (px, py, 0, 1) by the column-major matrix. The z column drops out because z is 0, and
// px, py are carried along as the texture coordinates u, v.
gl::ClipVertex transformCorner(const gl::Matrix4& m, float px, float py)
{
    const float* e = m.e;
    return { (px * e[0] + py * e[4]) + e[12], (px * e[1] + py * e[5]) + e[13], (px * e[2] + py * e[6]) + e[14],
        (px * e[3] + py * e[7]) + e[15], px, py };
}

}

void drawTransformedImage(image::Image* target, const image::Image* source, const gl::Matrix4& matrix, int32_t sx,
    int32_t sy, int32_t sw, int32_t sh, int32_t opacity, int32_t blendMode, bool filter, gl::DepthBuffer* depth)
{
    if (!target || !source || sw < 0 || sh < 0 || opacity <= 0)
        return;
    int32_t targetFormat = static_cast<int32_t>(target->rasterFormat());
    int32_t sourceFormat = static_cast<int32_t>(source->rasterFormat());
    if (targetFormat == 0 || sourceFormat == 0)
        return; // no pixel array the rasterizer can address

    // Source buffer positions to target buffer positions.
    gl::Matrix4 toSource;
    // Buffer positions are image coordinates plus the origin. The image-space matrix is therefore
    // wrapped between a shift by minus the source origin and one by plus the target origin.
    toSource.setTranslation(-float(source->originX()), -float(source->originY()), 0.0f);
    gl::Matrix4 toTarget;
    toTarget.setTranslation(float(target->originX()), float(target->originY()), 0.0f);
    gl::Matrix4 m;
    m.setProduct(toSource, matrix);
    m.setProduct(m, toTarget);

    // The source rectangle moves into buffer positions the same way, summed in 64 bits before the
    // float conversion.
    RectF rect { float(int64_t(sx) + source->originX()), float(int64_t(sy) + source->originY()), float(sw), float(sh) };
    // Without a depth buffer, a null pointer and zero sizes tell the raster step to skip the depth
    // test.
    int32_t* depthPixels = depth ? depth->pixels() : nullptr;
    rasterizeTransformedImage(target->pixelAddress(0, 0), target->stride(), target->width(), target->height(),
        targetFormat, source->pixelAddress(0, 0), source->stride(), source->width(), source->height(), sourceFormat, m,
        target->clipRect(), rect, opacity, blendMode, filter, depthPixels, depth ? depth->stride() : 0,
        depth ? depth->width() : 0, depth ? depth->height() : 0);
}

void rasterizeTransformedImage(uint8_t* targetPixels, int32_t targetStride, int32_t targetWidth, int32_t targetHeight,
    int32_t targetFormat, const uint8_t* sourcePixels, int32_t sourceStride, int32_t sourceWidth, int32_t sourceHeight,
    int32_t sourceFormat, const gl::Matrix4& matrix, const Rect& clip, const RectF& source, int32_t opacity,
    int32_t blendMode, bool filter, int32_t* depthPixels, int32_t depthStride, int32_t depthWidth, int32_t depthHeight)
{
    if (!targetPixels || targetWidth <= 0 || targetHeight <= 0 || !sourcePixels || sourceWidth <= 0
        || sourceHeight <= 0 || !(source.width > 0.0f) || !(source.height > 0.0f) || opacity <= 0)
        return;
    // The depth buffer must cover every target pixel a span can reach; a smaller one stops the
    // draw.
    if (depthPixels && (depthWidth < targetWidth || depthHeight < targetHeight))
        return;
    // The span functions skip rows that leave the pixel array, so the clip is kept inside it.
    Rect area;
    intersectRect(area, clip, Rect { 0, 0, targetWidth, targetHeight });
    if (area.isEmpty())
        return;
    // Opacity is capped at 255; exactly 255 counts as opaque when the span function is chosen.
    if (opacity > 255)
        opacity = 255;

    float x0 = source.x, y0 = source.y;
    float x1 = x0 + source.width, y1 = y0 + source.height;
    // Corners run in order around the rectangle, so the clipped outline stays one convex polygon.
    gl::ClipVertex quad[4] = { transformCorner(matrix, x0, y0), transformCorner(matrix, x1, y0),
        transformCorner(matrix, x1, y1), transformCorner(matrix, x0, y1) };

    float left = float(area.x), top = float(area.y);
    float right = float(area.right()), bottom = float(area.bottom());
    gl::ClipVertex scratch1[kClipCapacity], scratch2[kClipCapacity], clipped[kClipCapacity];
    // The quad goes through clipTriangle with scratch1 and scratch2 as working space. It writes
    // the result into clipped and returns its end; fewer than three vertices means nothing is
    // visible.
    gl::ClipVertex* end = gl::clipTriangle(quad, quad + 4, scratch1, scratch1 + kClipCapacity, scratch2,
        scratch2 + kClipCapacity, clipped, clipped + kClipCapacity, left, top, right, bottom);
    int32_t n = int32_t(end - clipped);
    if (n < 3)
        return;

    for (int32_t i = 0; i < n; ++i) {
        gl::ClipVertex& p = clipped[i];
        // A w of 0 would divide by zero, so the whole draw is dropped rather than filling part of
        // the polygon.
        if (p.w == 0.0f)
            return;
        float r = 1.0f / p.w;
        // After this, w holds 1/w and u, v are divided by w. The filler can then interpolate them
        // linearly and divide by the interpolated 1/w for perspective-correct texture lookups.
        p = { p.x * r, p.y * r, p.z * r, r, p.u * r, p.v * r };
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        // Holds each vertex inside the area, so filled spans stay within the pixel array as the
        // clip intersection above requires.
        gl::clampPointToRect(p, area);
    }

    gl::SpanContext context(targetPixels, targetStride, targetWidth, targetHeight, const_cast<uint8_t*>(sourcePixels),
        sourceStride, sourceWidth, sourceHeight, reinterpret_cast<uint8_t*>(depthPixels), depthStride, depthWidth,
        depthHeight, opacity, blendMode);
    bool blend = blendMode != 0;
    bool translucent = opacity < 255;
    // Depth-tested spans have their own selector; the flags pick the variant for blending, partial
    // opacity and bilinear filtering.
    gl::SpanFunction span = depthPixels
        ? gl::selectSpanFunctionDepth(targetFormat, sourceFormat, blend, translucent, filter)
        : gl::selectSpanFunction(targetFormat, sourceFormat, blend, translucent, filter);
    // Format pairs without a span function draw nothing.
    if (!span)
        return;
    fillConvexPolygon(clipped, n, span, &context);
}

}
