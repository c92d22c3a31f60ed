#pragma once

#include "ui/BandWorkers.h"
#include "ui/Screen2DImpl.h"

#include <memory>
#include <vector>

namespace ruvo::image {
class Image;
}

namespace ruvo::platform {
class WindowFramebuffer;
}

namespace ruvo::screen2d::sdl {

// The presentation over the window's frame buffer (the SDL window surface). Presented rectangles
// are clipped to the screen; only they are copied and shown. When the view rectangle differs from
// the screen size, the back buffer is scaled in software (bilinear), limited by the clip to the
// affected part (in horizontal bands on the shared worker pool from BandedScalePixels pixels on,
// below that on the calling thread): straight into the window's pixels
// when the frame buffer offers them, otherwise into a scale surface of the view's size and copied
// from there. While it lives, large blits (the repaint of the back buffer) run in bands on the same
// pool. The pixels are never scaled by the GPU. Synchronous: never lost, never presenting.
class Screen2DImplSdlSurface final : public Screen2DImpl {
public:
    // A window of 1920 x 1080 is still scaled on one thread.
    static constexpr int64_t BandedScalePixels = int64_t { 1 } << 21;

    // framebuffer: where the pixels go (null: nothing can be presented and start fails). window:
    // the raw window that enters and leaves fullscreen.
    Screen2DImplSdlSurface(core::WindowSdlRaw* window, std::unique_ptr<platform::WindowFramebuffer> framebuffer,
        sdlutil::Surface* backBuffer, int32_t width, int32_t height, bool fullscreen);
    // Leaves fullscreen when this presentation entered it.
    ~Screen2DImplSdlSurface() override;

    bool start() override;
    bool isLost() override { return false; }
    bool isPresenting() override { return false; }
    bool needsFullRedraw() override { return false; }
    void invalidateRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void invalidateAll() override;
    // Nothing is drawn while the view is empty (a minimised window); the list is emptied anyway.
    void present(const imagecompo::Rect& view) override;
    void paintWindow(const imagecompo::Rect& view) override;

    const std::vector<imagecompo::Rect>& getDirtyList() const { return m_dirtyList; }
    // The scale surface, null until a scaled view was presented through one.
    const sdlutil::Surface* getScaleSurface() const { return m_scaleSurface.get(); }
    bool isFullscreen() const { return m_fullscreen; }

private:
    void ensureScaleSurface(int32_t width, int32_t height);
    // The frame buffer's pixels as an ARGB image when it offers them (between acquire and update);
    // null otherwise.
    image::Image* windowImage();
    // Draws the back buffer's rectangle d into the view, scaled when needed.
    void presentRect(const imagecompo::Rect& d, const imagecompo::Rect& view);

    std::unique_ptr<platform::WindowFramebuffer> m_framebuffer;
    bool m_fullscreen;
    bool m_enteredFullscreen { false };
    std::vector<imagecompo::Rect> m_dirtyList;
    std::unique_ptr<sdlutil::Surface> m_scaleSurface;
    std::unique_ptr<image::Image> m_windowImage; // over the frame buffer's pixels, not owning them
    SharedPoolForBlits m_blitBands;
};

}
