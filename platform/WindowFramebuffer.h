#pragma once

#include "platform/Rect.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ruvo::core {
class WindowSdlRaw;
}

namespace ruvo::platform {

// The pixels of a native window that software drawing is copied into. Drawing goes into the
// window's frame buffer and becomes visible with update. Everything is clipped to the frame
// buffer; a window without one (no window, zero size) draws nothing.
class WindowFramebuffer {
public:
    virtual ~WindowFramebuffer() = default;

    // Takes the window's current frame buffer (its size follows the window); false when there is
    // none.
    virtual bool acquire() = 0;
    // The frame buffer's size; 0, 0 without one.
    virtual void getSize(int32_t& width, int32_t& height) const = 0;
    // Copies width x height pixels of a B, G, R (3 bytes per pixel) image from (sx, sy) to (dx, dy).
    virtual void copyBgr24(const uint8_t* firstRow, int32_t stride, int32_t sx, int32_t sy, int32_t width,
        int32_t height, int32_t dx, int32_t dy) = 0;
    // True when copyBgr24 may run on several threads at once for rectangles without a destination
    // row in common (between acquire and update; nothing else runs meanwhile).
    virtual bool copiesConcurrently() const { return false; }
    // The frame buffer's own pixels, for drawing into them directly: width x height pixels of 4
    // bytes B, G, R, X (the fourth is not shown), rows pitch bytes apart.
    struct DirectPixels {
        uint8_t* firstRow { nullptr };
        int32_t pitch { 0 };
        int32_t width { 0 };
        int32_t height { 0 };
    };
    // Between acquire and update: fills pixels and returns true when the frame buffer has that
    // layout and can be drawn into without a lock; false otherwise (copy with copyBgr24 then).
    virtual bool directPixels(DirectPixels& pixels)
    {
        (void)pixels;
        return false;
    }
    // Has a rectangle drawn through directPixels shown by the next update (clipped to the frame
    // buffer). Several threads may call it at once.
    virtual void markDrawn(const imagecompo::Rect& rect) { (void)rect; }
    virtual void fillBlack(const imagecompo::Rect& rect) = 0;
    // Shows the rectangles drawn since the last update.
    virtual void update() = 0;
    // The colour of a frame-buffer pixel as 0x00RRGGBB; false outside the frame buffer.
    virtual bool readPixel(int32_t x, int32_t y, uint32_t& rgb) const = 0;
};

// A frame buffer over the SDL window surface of the raw window.
std::unique_ptr<WindowFramebuffer> createWindowFramebuffer(core::WindowSdlRaw& window);

// Sees every frame that an SDL window's frame buffer shows: called at the end of each update that
// showed something, with the frame buffer (read it with getSize and readPixel) and whether the
// window was shown then. Tests capture the presented frames so. An empty observer (the default)
// sees nothing; returns the previous one. Main thread only.
using PresentObserver = std::function<void(const WindowFramebuffer& framebuffer, bool windowShown)>;
PresentObserver setPresentObserver(PresentObserver observer);

// Places the input method's candidate and composition window at a client point of the focused
// window.
void setImeCompositionPoint(int32_t x, int32_t y);

}
