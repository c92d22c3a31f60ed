#pragma once

#include "platform/Rect.h"

#include <cstdint>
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
    virtual void fillBlack(const imagecompo::Rect& rect) = 0;
    // Shows the rectangles drawn since the last update.
    virtual void update() = 0;
    // The colour of a frame-buffer pixel as 0x00RRGGBB; false outside the frame buffer.
    virtual bool readPixel(int32_t x, int32_t y, uint32_t& rgb) const = 0;
};

// A frame buffer over the SDL window surface of the raw window.
std::unique_ptr<WindowFramebuffer> createWindowFramebuffer(core::WindowSdlRaw& window);

// Places the input method's candidate and composition window at a client point of the focused
// window.
void setImeCompositionPoint(int32_t x, int32_t y);

}
