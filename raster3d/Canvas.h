#pragma once

#include "core/Rect.h"

#include <cstdint>
#include <memory>

namespace ruvo::image {
class Image;
}

namespace ruvo::gl {
class DepthBuffer;
}

namespace ruvo::screen2d {

// What a paint draws into: a target bitmap and, made on first use, a depth buffer of the bitmap's full size
// that 3D drawing tests and updates. The depth buffer is cleared whole once per frame: the first
// clearDepthBufferOnce of a frame clears it, and whoever ends the frame calls endFrame.
class Canvas {
public:
    // Every caller passes an empty depth buffer; the canvas makes its own.
    explicit Canvas(std::shared_ptr<image::Image> bitmap, std::shared_ptr<gl::DepthBuffer> depthBuffer = nullptr);
    ~Canvas();

    const std::shared_ptr<image::Image>& getImage() const { return m_bitmap; }
    // The bitmap's clip rectangle; all zero without a bitmap.
    imagecompo::Rect getClipRect() const;
    // The bitmap's origin, added to every coordinate drawn into it; 0 without a bitmap.
    int32_t getOffsetX() const;
    int32_t getOffsetY() const;

    // The depth buffer, made on first use with the bitmap's width and height (not its clip rectangle);
    // null without a bitmap. When the buffer cannot be allocated (or its byte count does not fit in 32 bits)
    // the failure is reported to the depth-buffer failure handler, nothing is stored, null is returned and
    // the next call tries again: the caller draws without depth rather than failing the paint.
    gl::DepthBuffer* getDepthBuffer();
    // The depth buffer when it already exists; never makes one.
    gl::DepthBuffer* existingDepthBuffer() const { return m_depthBuffer.get(); }

    // Resets the cells of the rectangle (bitmap coordinates, cut to the buffer) to the farthest depth,
    // as an opaque component does under itself. A 2D frame costs nothing here: no buffer is made, and an
    // existing one is left alone while no cell can have changed since it was last reset whole (it was
    // not handed out by getDepthBuffer since).
    void clearDepthRect(const imagecompo::Rect& rect);

    // Clears the whole depth buffer (making it when needed) the first time it is called in a frame; later
    // calls in the same frame do nothing, also when there was nothing to clear.
    void clearDepthBufferOnce();
    bool isDepthCleared() const { return m_depthCleared; }
    // Ends the frame: the next clearDepthBufferOnce clears again.
    void endFrame() { m_depthCleared = false; }

private:
    std::shared_ptr<image::Image> m_bitmap;
    std::shared_ptr<gl::DepthBuffer> m_depthBuffer;
    bool m_depthCleared { false };
    // Some cell may differ from the farthest depth: the buffer was handed out since its last whole reset.
    bool m_depthTouched { false };
};

// Called when a canvas cannot have its depth buffer, with the bitmap's size. The default writes a line
// to stderr; the application routes it to its log.
using DepthBufferFailureHandler = void (*)(int32_t width, int32_t height);
void setDepthBufferFailureHandler(DepthBufferFailureHandler handler);

}
