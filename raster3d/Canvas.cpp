/*
 * Gives a canvas a bitmap and a depth buffer that is made on first use, with two flags that let
 * per-frame clears skip work. getDepthBuffer makes the buffer and marks it touched. clearDepthRect
 * resets a region and drops that mark once the region covers the whole buffer.
 * clearDepthBufferOnce clears at most once until endFrame. An allocation failure goes to a
 * replaceable handler that writes to stderr by default.
 */
#include "raster3d/Canvas.h"

#include "image/Image.h"
#include "raster3d/DepthBuffer.h"

#include <cstdio>
#include <new>

namespace ruvo::screen2d {

namespace {

void reportToStderr(int32_t width, int32_t height)
{
    std::fprintf(stderr, "Canvas: no memory for a %dx%d depth buffer; drawing without depth test\n", width, height);
}

DepthBufferFailureHandler g_depthBufferFailureHandler = reportToStderr;

}

void setDepthBufferFailureHandler(DepthBufferFailureHandler handler)
{
    // A null handler restores the stderr default, so getDepthBuffer never calls through a null
    // pointer.
    g_depthBufferFailureHandler = handler ? handler : reportToStderr;
}

Canvas::Canvas(std::shared_ptr<image::Image> bitmap, std::shared_ptr<gl::DepthBuffer> depthBuffer)
    : m_bitmap(std::move(bitmap))
    , m_depthBuffer(std::move(depthBuffer))
{
}

// The depth buffer goes before the bitmap.
Canvas::~Canvas()
{
    // Reverse declaration order would release it first anyway; the explicit reset keeps that order
    // even if the members are reordered.
    m_depthBuffer.reset();
}

imagecompo::Rect Canvas::getClipRect() const
{
    return m_bitmap ? m_bitmap->clipRect() : imagecompo::Rect {};
}

int32_t Canvas::getOffsetX() const
{
    return m_bitmap ? m_bitmap->originX() : 0;
}

int32_t Canvas::getOffsetY() const
{
    return m_bitmap ? m_bitmap->originY() : 0;
}

gl::DepthBuffer* Canvas::getDepthBuffer()
{
    if (!m_depthBuffer && m_bitmap) {
        try {
            // Cleared at once, so that a buffer first had after a failed clear-once holds no stale values.
            auto depth = std::make_shared<gl::DepthBuffer>(m_bitmap->width(), m_bitmap->height());
            depth->clear();
            m_depthBuffer = std::move(depth);
        } catch (const std::bad_alloc&) {
            // Nothing is stored, so the next call tries the allocation again.
            g_depthBufferFailureHandler(m_bitmap->width(), m_bitmap->height());
        }
    }
    // Every handout marks the buffer touched because the caller may write depth values;
    // clearDepthRect relies on this to skip work.
    if (m_depthBuffer)
        m_depthTouched = true;
    return m_depthBuffer.get();
}

void Canvas::clearDepthRect(const imagecompo::Rect& rect)
{
    if (!m_depthBuffer || !m_depthTouched)
        return;
    gl::DepthBuffer& depth = *m_depthBuffer;
    depth.clearRect(rect.x, rect.y, rect.width, rect.height);
    // Only a rectangle that covers the whole buffer resets every cell, e.g. {0, 0, 640, 480} on a
    // 640x480 buffer. The int64 sums keep x + width from overflowing int32.
    if (rect.x <= 0 && rect.y <= 0 && int64_t { rect.x } + rect.width >= depth.width()
        && int64_t { rect.y } + rect.height >= depth.height())
        m_depthTouched = false;
}

void Canvas::clearDepthBufferOnce()
{
    if (m_depthCleared)
        return;
    // Set before the call, so a failed allocation still counts as this frame's clear and is not
    // retried until endFrame.
    m_depthCleared = true;
    if (gl::DepthBuffer* depth = getDepthBuffer())
        depth->clear();
}

}
