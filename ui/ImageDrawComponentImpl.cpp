/*
 * Keeps an image draw component's settings as pending values, which applyDeferredChanges commits.
 * It then recomputes, in dependency order, the draw matrix and its 2D inverse, the bounds with the
 * exact-rectangle flag, and the owner's opaque flag. Painting draws the clipped source rectangle
 * through the draw matrix, after telling prepareRegion which image area the paint will read. Hit
 * testing and mapToImage carry a component pixel centre back through the inverse into image
 * coordinates, and mapFromImage carries one forward through the draw matrix.
 */
#include "ui/ImageDrawComponentImpl.h"

#include "core/FloatToInt.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageAttributes.h"
#include "image/PixelFormat.h"
#include "raster3d/Canvas.h"
#include "raster3d/Clipping.h"
#include "ui/InputableComponent.h"
#include "ui/TransformedImage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ruvo::imagecompo {

namespace {

// What a committed change needs recomputed; applyDeferredChanges treats each of the first three as
// implying the ones after it.
enum Request : uint32_t {
    RequestMatrix = 1,
    RequestBounds = 2,
    RequestOpaque = 4,
    RequestRepaint = 8,
};

constexpr int32_t kPaintMargin = 16;

// ceil(v - 0.5) of a coordinate clamped into the int32 range.
int32_t roundMapped(double v)
{
    // Clamping first keeps the truncation in range; halves round down: 2.5 gives ceil(2.0) = 2,
    // 2.6 gives 3, -0.5 gives -1.
    v = std::clamp(v, -2147483648.0, 2147483647.0);
    return core::truncateToInt(std::ceil(v - 0.5));
}

int32_t clampToInt32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A rectangle from int64 corners, clamped into the int32 range.
Rect rectFromCorners(int64_t minX, int64_t minY, int64_t maxX, int64_t maxY)
{
    int32_t x = clampToInt32(minX);
    int32_t y = clampToInt32(minY);
    // The width and height are measured from the clamped x and y, so the far corner stays where it
    // was whenever it fits.
    return { x, y, clampToInt32(maxX - x), clampToInt32(maxY - y) };
}

Rect imageRect(const image::Image& image)
{
    // The image origin sits at (0, 0): an image of 32x16 with origin (8, 4) spans (-8, -4, 32,
    // 16).
    return { -image.originX(), -image.originY(), image.width(), image.height() };
}

// The z part of the 2D cross product; for two consecutive edges of an axis-aligned rectangle it is
// plus or minus width times height.
int64_t cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ax * by - ay * bx; }

}

ImageDrawComponentImpl::ImageDrawComponentImpl()
{
    m_transform.setIdentity();
    // Read only once ChangeTransform is set, so its zero value is never committed unless
    // setTransform wrote it.
    m_pendingTransform.setZero();
    m_drawMatrix.setIdentity();
    m_inverse = { true, Matrix3::identity() };
}

ImageDrawComponentImpl::~ImageDrawComponentImpl() = default;

void ImageDrawComponentImpl::prepareRegion(const Rect&) { }

void ImageDrawComponentImpl::setImage(std::shared_ptr<image::Image> image)
{
    m_pendingImage = std::move(image);
    // Change bits accumulate across setter calls until the next applyDeferredChanges.
    m_changeBits |= ChangeImage;
}

void ImageDrawComponentImpl::setBlendMode(int32_t mode)
{
    m_pendingBlendMode = mode;
    m_changeBits |= ChangeBlendMode;
}

void ImageDrawComponentImpl::setOpacity(int32_t opacity)
{
    m_pendingOpacity = opacity;
    m_changeBits |= ChangeOpacity;
}

void ImageDrawComponentImpl::setTransform(const gl::Matrix4& transform)
{
    m_pendingTransform = transform;
    m_changeBits |= ChangeTransform;
}

void ImageDrawComponentImpl::setClipEnabled(bool enabled)
{
    m_pendingClipEnabled = enabled;
    m_changeBits |= ChangeClipEnabled;
}

void ImageDrawComponentImpl::setClipRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_pendingClipX = x;
    m_pendingClipY = y;
    m_pendingClipWidth = width;
    m_pendingClipHeight = height;
    m_changeBits |= ChangeClipX | ChangeClipY | ChangeClipWidth | ChangeClipHeight;
}

void ImageDrawComponentImpl::setInterpolation(int32_t interpolation)
{
    m_pendingInterpolation = interpolation;
    m_changeBits |= ChangeInterpolation;
}

void ImageDrawComponentImpl::setDepthTest(bool on)
{
    m_pendingDepthTest = on;
    m_changeBits |= ChangeDepthTest;
}

bool ImageDrawComponentImpl::applyDeferredChanges()
{
    if (m_changeBits == 0)
        return m_owner ? m_owner->InputableComponent::applyDeferredChanges() : false;

    uint32_t requests = 0;
    // Commits a pending value that differs and requests what it affects.
    auto commit = [&](uint32_t bit, auto& current, const auto& pending, uint32_t what) {
        // A pending value equal to the current one requests nothing, even though its bit was set.
        if ((m_changeBits & bit) && current != pending) {
            current = pending;
            requests |= what;
        }
    };

    if (m_changeBits & ChangeImage) {
        if (m_pendingImage != m_image)
            m_image = m_pendingImage;
        // Dropping the pending reference leaves m_image as the only holder the image has here.
        m_pendingImage.reset();
        requests |= RequestMatrix | RequestBounds | RequestOpaque | RequestRepaint;
    }
    commit(ChangeBlendMode, m_blendMode, m_pendingBlendMode, RequestOpaque | RequestRepaint);
    commit(ChangeOpacity, m_opacity, m_pendingOpacity, RequestOpaque | RequestRepaint);
    commit(ChangeInterpolation, m_interpolation, m_pendingInterpolation, RequestOpaque | RequestRepaint);
    commit(ChangeDepthTest, m_depthTest, m_pendingDepthTest, RequestOpaque | RequestRepaint);
    commit(ChangeTransform, m_transform, m_pendingTransform,
        RequestMatrix | RequestBounds | RequestOpaque | RequestRepaint);
    const uint32_t geometry = RequestBounds | RequestOpaque | RequestRepaint;
    commit(ChangeClipEnabled, m_clipEnabled, m_pendingClipEnabled, geometry);
    commit(ChangeClipX, m_clipX, m_pendingClipX, geometry);
    commit(ChangeClipY, m_clipY, m_pendingClipY, geometry);
    commit(ChangeClipWidth, m_clipWidth, m_pendingClipWidth, geometry);
    commit(ChangeClipHeight, m_clipHeight, m_pendingClipHeight, geometry);

    // Order matters: the bounds transform corners by the draw matrix, and updateOpaque reads the
    // exact-rectangle flag that updateBounds sets.
    if (requests & RequestMatrix) {
        updateDrawMatrix();
        updateBounds();
        updateOpaque();
    } else if (requests & RequestBounds) {
        updateBounds();
        updateOpaque();
    } else if (requests & RequestOpaque) {
        updateOpaque();
    }

    bool result = m_owner ? m_owner->InputableComponent::applyDeferredChanges() : false;
    // The owner is invalidated only when its own deferred changes did not already report a
    // repaint.
    if (!result && (requests & RequestRepaint) && m_owner) {
        m_owner->invalidateRect();
        result = true;
    }
    // Cleared last, so the change bits stay readable through every commit above.
    m_changeBits = 0;
    return result;
}

void ImageDrawComponentImpl::updateDrawMatrix()
{
    m_drawMatrix = m_transform;
    if (m_image) {
        if (const image::ImageAttributes* attributes = m_image->attributes()) {
            const auto& a = attributes->values;
            // A ratio with a zero denominator (a damaged image file) is no ratio: the image is
            // drawn at its own size, as the image layers also place it.
            if (a[5] != 0 && a[7] != 0 && (a[4] != a[5] || a[6] != a[7])) {
                gl::Matrix4 scale;
                scale.setScale(float(a[4]) / float(a[5]), float(a[6]) / float(a[7]), 1.0f, 1.0f);
                m_drawMatrix.setProduct(scale, m_transform);
            }
        }
    }
    const float* m = m_drawMatrix.e;
    // Keeps the x, y and w rows and columns: an image point has z = 0, so the z row and column
    // never affect the 2D mapping.
    Matrix3 projective { { m[0], m[1], m[3], m[4], m[5], m[7], m[12], m[13], m[15] } };
    // The valid flag of the result makes mapToImage fail when the matrix has no inverse.
    m_inverse = invertMatrix3x3(projective);
}

Rect ImageDrawComponentImpl::getSourceRect() const
{
    if (!m_image)
        return {};
    Rect whole = imageRect(*m_image);
    if (!m_clipEnabled)
        return whole;
    Rect r;
    // A clip rectangle lying outside the image gives an empty source, and paint then draws
    // nothing.
    intersectRect(r, Rect { m_clipX, m_clipY, m_clipWidth, m_clipHeight }, whole);
    return r;
}

void ImageDrawComponentImpl::updateBounds()
{
    Rect r = getSourceRect();
    bool widened = false;
    if (m_hitTestImage) {
        Rect hit = imageRect(*m_hitTestImage);
        // A hit-test image reaching past the drawn part widens the bounds so that its pixels can
        // be hit; the bounds are then not treated as exact.
        if (!rectContains(r, hit)) {
            r = unionOf(r, hit);
            widened = true;
        }
    }

    Rect bounds;
    bool exact = false;
    if (!r.isEmpty()) {
        const float* m = m_drawMatrix.e;
        // The far edges are summed in 64 bits so that x + width cannot overflow.
        float xs[4] = { float(r.x), float(int64_t(r.x) + r.width), float(int64_t(r.x) + r.width), float(r.x) };
        float ys[4] = { float(r.y), float(r.y), float(int64_t(r.y) + r.height), float(int64_t(r.y) + r.height) };
        gl::Vector4 corners[4];
        for (int i = 0; i < 4; ++i) {
            // Row vector (x, y, 0, 1) times the matrix: z = 0 drops elements 8 to 11.
            corners[i] = { (xs[i] * m[0] + ys[i] * m[4]) + m[12], (xs[i] * m[1] + ys[i] * m[5]) + m[13],
                (xs[i] * m[2] + ys[i] * m[6]) + m[14], (xs[i] * m[3] + ys[i] * m[7]) + m[15] };
        }
        gl::Vector4 clipped[8];
        int32_t n = int32_t(gl::clipPolygonNear(corners, corners + 4, clipped, clipped + 8) - clipped);
        float fx[8], fy[8];
        int64_t ix[8], iy[8];
        // Fewer than 3 clipped vertices enclose no area, and the bounds stay empty.
        bool finite = n >= 3;
        for (int32_t i = 0; finite && i < n; ++i) {
            fx[i] = clipped[i].x / clipped[i].w;
            fy[i] = clipped[i].y / clipped[i].w;
            // A corner at infinity (w = 0) or beyond the int32 range gives no usable rectangle.
            finite = std::isfinite(fx[i]) && std::isfinite(fy[i]) && std::fabs(fx[i]) < 2.0e9f
                && std::fabs(fy[i]) < 2.0e9f;
            if (finite) {
                ix[i] = core::pixelCeil(fx[i]);
                iy[i] = core::pixelCeil(fy[i]);
            }
        }
        if (finite) {
            int64_t minX = ix[0], minY = iy[0], maxX = ix[0], maxY = iy[0];
            float fMinX = fx[0], fMinY = fy[0], fMaxX = fx[0], fMaxY = fy[0];
            for (int32_t i = 1; i < n; ++i) {
                minX = std::min(minX, ix[i]), maxX = std::max(maxX, ix[i]);
                minY = std::min(minY, iy[i]), maxY = std::max(maxY, iy[i]);
                fMinX = std::min(fMinX, fx[i]), fMaxX = std::max(fMaxX, fx[i]);
                fMinY = std::min(fMinY, fy[i]), fMaxY = std::max(fMaxY, fy[i]);
            }
            bounds = rectFromCorners(minX, minY, maxX, maxY);
            // Exact means the rounded quad is an axis-aligned rectangle traced in the same turning
            // order as the source: a 10x20 image under the identity has edges (10, 0) and (0, 20),
            // whose cross product is 200, equal to the area. A mirrored image gives -200 and is
            // not exact, and every float extreme must also lie within 0.499 of an integer edge.
            if (bounds.width > 0 && bounds.height > 0 && n == 4) {
                int64_t area = int64_t(bounds.width) * bounds.height;
                exact = cross(ix[1] - ix[0], iy[1] - iy[0], ix[2] - ix[1], iy[2] - iy[1]) == area
                    && cross(ix[2] - ix[1], iy[2] - iy[1], ix[3] - ix[2], iy[3] - iy[2]) == area
                    && std::fabs(double(fMinX) - double(bounds.x)) <= 0.499
                    && std::fabs(double(fMinY) - double(bounds.y)) <= 0.499
                    && std::fabs(double(fMaxX) - (double(bounds.x) + bounds.width)) <= 0.499
                    && std::fabs(double(fMaxY) - (double(bounds.y) + bounds.height)) <= 0.499;
            }
        }
    }
    m_bounds = bounds;
    m_exactRect = exact && !widened;
    if (m_owner)
        m_owner->setPendingRect(m_bounds);
}

void ImageDrawComponentImpl::updateOpaque()
{
    if (!m_owner)
        return;
    bool opaque = false;
    // Every condition must hold: full opacity, blend mode 0, exact bounds, no depth test, and one
    // of three pixel formats.
    if (m_image && m_opacity >= 255 && m_blendMode == 0 && m_exactRect && !m_depthTest) {
        image::PixelFormat format = m_image->format();
        opaque = format == image::PixelFormat::BRGB || format == image::PixelFormat::BI
            || format == image::PixelFormat::BS;
    }
    m_owner->setOpaque(opaque);
}

MappedPoint ImageDrawComponentImpl::mapToImage(int32_t x, int32_t y) const
{
    if (!m_inverse.valid)
        return { 0, 0, false };
    const float* a = m_inverse.matrix.m;
    // The centre of the component pixel is mapped, so pixel (3, 5) is taken as (3.5, 5.5).
    double X = double(x) + 0.5, Y = double(y) + 0.5;
    double w = double(a[2]) * X + double(a[5]) * Y + double(a[8]);
    if (w == 0.0)
        return { 0, 0, false };
    double u = (double(a[0]) * X + double(a[3]) * Y + double(a[6])) / w;
    double v = (double(a[1]) * X + double(a[4]) * Y + double(a[7])) / w;
    return { roundMapped(u), roundMapped(v), true };
}

MappedPoint ImageDrawComponentImpl::mapFromImage(int32_t x, int32_t y) const
{
    const float* m = m_drawMatrix.e;
    double X = double(x) + 0.5, Y = double(y) + 0.5;
    double w = double(m[3]) * X + double(m[7]) * Y + double(m[15]);
    if (w == 0.0)
        return { 0, 0, false };
    double u = (double(m[0]) * X + double(m[4]) * Y + double(m[12])) / w;
    double v = (double(m[1]) * X + double(m[5]) * Y + double(m[13])) / w;
    return { roundMapped(u), roundMapped(v), true };
}

bool ImageDrawComponentImpl::isIdentityTransform() const
{
    gl::Matrix4 identity;
    identity.setIdentity();
    // The aspect scale from the image attributes is part of the draw matrix, so such an image is
    // never reported as having the identity transform.
    return m_drawMatrix == identity;
}

int32_t ImageDrawComponentImpl::getHitAlpha(int32_t x, int32_t y) const
{
    const image::Image* image = m_hitTestImage ? m_hitTestImage.get() : m_image.get();
    if (!image)
        return 0;
    MappedPoint p = mapToImage(x, y);
    if (!p.valid)
        return 0;
    return static_cast<int32_t>(image::getPixelAlpha(image, p.x, p.y));
}

bool ImageDrawComponentImpl::hitTestAt(int32_t x, int32_t y) const
{
    if (m_hitThreshold == 0 || (!m_image && !m_hitTestImage))
        return true;
    return getHitAlpha(x, y) >= m_hitThreshold;
}

Rect ImageDrawComponentImpl::getPaintRegion(const image::Image& target) const
{
    Rect clip = target.clipRect();
    // The target's clip rectangle, shifted from target pixels into the owner's coordinates by
    // subtracting the target origin.
    Rect local { clip.x - target.originX(), clip.y - target.originY(), clip.width, clip.height };
    Rect r;
    intersectRect(r, local, m_bounds);
    if (r.isEmpty())
        return {};
    int32_t x1 = clampToInt32(int64_t(r.x) + r.width);
    int32_t y1 = clampToInt32(int64_t(r.y) + r.height);
    MappedPoint corners[4] = { mapToImage(r.x, r.y), mapToImage(x1, r.y), mapToImage(r.x, y1), mapToImage(x1, y1) };
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (const MappedPoint& p : corners) {
        // When any corner cannot be mapped, the whole source rectangle is prepared instead.
        if (!p.valid)
            return getSourceRect();
        minX = std::min<int64_t>(minX, p.x), maxX = std::max<int64_t>(maxX, p.x);
        minY = std::min<int64_t>(minY, p.y), maxY = std::max<int64_t>(maxY, p.y);
    }
    return rectFromCorners(minX - kPaintMargin, minY - kPaintMargin, maxX + kPaintMargin, maxY + kPaintMargin);
}

void ImageDrawComponentImpl::paint(screen2d::Canvas& canvas)
{
    image::Image* target = canvas.getImage().get();
    if (!target || !m_image)
        return;
    Rect source = getSourceRect();
    if (source.isEmpty())
        return;
    prepareRegion(getPaintRegion(*target));
    gl::DepthBuffer* depth = nullptr;
    if (m_depthTest) {
        if (!canvas.isDepthCleared())
            canvas.clearDepthBufferOnce();
        depth = canvas.getDepthBuffer();
    }
    // m_opacity is stored unclamped; only the drawn value is limited to 0 to 255, which is why the
    // opaque test accepts anything at or above 255.
    int32_t opacity = std::clamp(m_opacity, 0, 255);
    drawTransformedImage(target, m_image.get(), m_drawMatrix, source.x, source.y, source.width, source.height,
        opacity, m_blendMode, m_interpolation == 1, depth);
}

}
