/*
 * Presents the back buffer through the window's frame buffer, either as a plain copy when the view
 * matches the screen size or by software scaling. Invalidated rectangles collect in the dirty
 * list, and present hands each one to presentRect between one acquire and one update of the frame
 * buffer. The scaled path writes straight into the window's pixels when windowImage can wrap them,
 * otherwise through a reused scale surface. In fullscreen mode start enters fullscreen on the raw
 * window, and the destructor leaves it only if that succeeded.
 */
#include "ui/Screen2DImplSdlSurface.h"

#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "image/Image.h"
#include "image/ImageBARGB.h"
#include "platform/WindowFramebuffer.h"
#include "platform/WindowSdlRaw.h"
#include "ui/BandWorkers.h"
#include "ui/PresentationStretch.h"
#include "ui/Surface.h"

#include <algorithm>

namespace ruvo::screen2d::sdl {

using imagecompo::Rect;

namespace {

// Hands the image's first row and stride to the frame buffer, which copies the source rectangle at
// sx, sy to dx, dy in the client area.
void copyImage(platform::WindowFramebuffer& framebuffer, const image::Image& image, int32_t sx, int32_t sy,
    int32_t width, int32_t height, int32_t dx, int32_t dy)
{
    framebuffer.copyBgr24(image.firstRow(), image.stride(), sx, sy, width, height, dx, dy);
}

}

Screen2DImplSdlSurface::Screen2DImplSdlSurface(core::WindowSdlRaw* window,
    std::unique_ptr<platform::WindowFramebuffer> framebuffer, sdlutil::Surface* backBuffer, int32_t width,
    int32_t height, bool fullscreen)
    : Screen2DImpl(window, backBuffer, width, height)
    , m_framebuffer(std::move(framebuffer))
    , m_fullscreen(fullscreen)
{
}

// The wanted flag is cleared before leaving, so the window is not asked to return to fullscreen
// afterwards.
Screen2DImplSdlSurface::~Screen2DImplSdlSurface()
{
    if (m_enteredFullscreen && m_window) {
        m_window->setFullscreenWanted(false);
        m_window->leaveFullscreen();
    }
}

// Windowed mode needs only the frame buffer and a back buffer with an image. Fullscreen also needs
// an existing window, and the keep-desktop flag and display overrides must be set before
// enterFullscreen reads them.
bool Screen2DImplSdlSurface::start()
{
    if (!m_framebuffer || !m_backBuffer || !m_backBuffer->getImage())
        return false;
    if (m_fullscreen) {
        if (!m_window || !m_window->exists())
            return false;
        m_window->setKeepDesktopMode(m_keepDesktopMode);
        m_window->setFullscreenOverrides(static_cast<uint32_t>(m_displayWidth), static_cast<uint32_t>(m_displayHeight),
            static_cast<uint32_t>(m_displayBits), static_cast<uint32_t>(m_displayFrequency));
        if (!m_window->enterFullscreen(static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height)))
            return false;
        // Recorded only after entering succeeded, and m_enteredFullscreen then lets the destructor
        // undo it.
        m_window->setFullscreenWanted(true, static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height));
        m_enteredFullscreen = true;
    }
    core::log(4, u"%s", core::translate("Start DIBSection screen presentation."));
    return true;
}

void Screen2DImplSdlSurface::invalidateAll()
{
    // Not merged with earlier entries: every rectangle in the list is presented, so a full
    // invalidation after partial ones draws those parts twice.
    m_dirtyList.push_back({ 0, 0, m_width, m_height });
}

void Screen2DImplSdlSurface::invalidateRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Empty and negative sizes add nothing.
    if (width <= 0 || height <= 0)
        return;
    // No margin around the rectangle: the back buffer changed only inside it, and the scaled
    // presentation widens it by the one source pixel that its filter reads. 64-bit sums: the
    // edges of a far-out rectangle must not wrap.
    int64_t x0 = std::max<int64_t>(0, x);
    // Example: x = -10, width 30 on a 640-wide screen gives x0 = 0 and x1 = 20, so only the
    // visible 20 columns are kept.
    int64_t x1 = std::min<int64_t>(m_width, int64_t(x) + width);
    int64_t y0 = std::max<int64_t>(0, y);
    int64_t y1 = std::min<int64_t>(m_height, int64_t(y) + height);
    // The rectangle lies wholly outside the screen.
    if (x0 >= x1 || y0 >= y1)
        return;
    m_dirtyList.push_back({ int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0) });
}

// The surface is reused while its size matches the view. The old one is freed before the new one
// is allocated, so two never exist at once.
void Screen2DImplSdlSurface::ensureScaleSurface(int32_t width, int32_t height)
{
    const image::Image* image = m_scaleSurface ? m_scaleSurface->getImage().get() : nullptr;
    if (image && image->width() == width && image->height() == height)
        return;
    m_scaleSurface.reset();
    m_scaleSurface = std::make_unique<sdlutil::Surface>(width, height, 3, false);
}

// Four bytes per pixel are required, so a pitch below 4 * width is rejected. The wrapper is
// rebuilt whenever the pixel address, size or pitch differs from the last acquire, because the
// frame buffer may move its pixels.
image::Image* Screen2DImplSdlSurface::windowImage()
{
    platform::WindowFramebuffer::DirectPixels pixels;
    if (!m_framebuffer->directPixels(pixels) || !pixels.firstRow || pixels.width <= 0 || pixels.height <= 0
        || pixels.pitch < 4 * pixels.width) {
        m_windowImage.reset();
        return nullptr;
    }
    image::Image* image = m_windowImage.get();
    if (!image || image->firstRow() != pixels.firstRow || image->width() != pixels.width
        || image->height() != pixels.height || image->stride() != pixels.pitch) {
        image::ImageMemoryPtr notOwned;
        m_windowImage = std::make_unique<image::ImageBARGB>(notOwned, pixels.firstRow, pixels.width, pixels.height, 0, 0,
            pixels.pitch);
    }
    return m_windowImage.get();
}

void Screen2DImplSdlSurface::presentRect(const Rect& d, const Rect& view)
{
    const image::Image& back = *m_backBuffer->getImage();
    // Same size: a plain copy, shifted by the view's origin.
    if (view.width == m_width && view.height == m_height) {
        copyImage(*m_framebuffer, back, d.x, d.y, d.width, d.height, view.x + d.x, view.y + d.y);
        return;
    }
    // The covered part of the view, widened by one source pixel on each side (products first,
    // truncating division).
    const int64_t vw = view.width;
    const int64_t vh = view.height;
    // The right and bottom edges use ceiling division. Example: a 640-wide screen in a 1280-wide
    // view with d.x = 10 and width 20 gives x0 = 9 * 1280 / 640 = 18 and x1 = (31 * 1280 - 1 +
    // 640) / 640 = 62.
    int64_t x0 = std::max<int64_t>(0, (int64_t(d.x) - 1) * vw / m_width);
    int64_t x1 = std::min<int64_t>(vw, ((int64_t(d.x) + d.width + 1) * vw - 1 + m_width) / m_width);
    int64_t y0 = std::max<int64_t>(0, (int64_t(d.y) - 1) * vh / m_height);
    int64_t y1 = std::min<int64_t>(vh, ((int64_t(d.y) + d.height + 1) * vh - 1 + m_height) / m_height);
    if (x0 >= x1 || y0 >= y1)
        return;
    const Rect area { int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0) };
    // Smaller areas are scaled on this thread: waking the pool for every frame costs more processor
    // time than it saves wall time.
    BandWorkers* workers = (x1 - x0) * (y1 - y0) >= BandedScalePixels ? &BandWorkers::shared() : nullptr;
    // Straight into the window's pixels where it lets us: no scale surface and no second copy.
    if (image::Image* window = windowImage()) {
        const Rect target { view.x + area.x, view.y + area.y, area.width, area.height };
        // The wrapper is reused across calls, so its clip is reset to the whole image before
        // drawing into the target.
        window->setClipRect(window->bounds());
        stretchPresentationArea(*window, back, m_width, m_height, view, target, workers);
        // Drawn behind the frame buffer's back, so the target is reported to make the following
        // update show it.
        m_framebuffer->markDrawn(target);
        return;
    }
    // The scale surface has the view's size, so area is used in view coordinates and shifted by
    // the view's origin only when copied to the window.
    ensureScaleSurface(view.width, view.height);
    image::Image* scaled = m_scaleSurface->getImage().get();
    if (!scaled)
        return;
    if (!m_framebuffer->copiesConcurrently()) {
        // Scales the whole area first, then sends it with one copy.
        stretchPresentationArea(*scaled, back, m_width, m_height, area, workers);
        copyImage(*m_framebuffer, *scaled, area.x, area.y, area.width, area.height, view.x + area.x, view.y + area.y);
        return;
    }
    // Each band goes to the window as soon as it is scaled, on the thread that scaled it.
    platform::WindowFramebuffer& framebuffer = *m_framebuffer;
    stretchPresentationArea(*scaled, back, m_width, m_height, area, workers,
        [&](int32_t top, int32_t bottom) {
            // top and bottom are the band's rows in view coordinates, and bottom is exclusive.
            copyImage(framebuffer, *scaled, area.x, top, area.width, bottom - top, view.x + area.x, view.y + top);
        });
}

void Screen2DImplSdlSurface::present(const Rect& view)
{
    // Nothing to do: the frame buffer is not even acquired.
    if (m_dirtyList.empty())
        return;
    if (!m_framebuffer || view.isEmpty() || m_width <= 0 || m_height <= 0 || !m_framebuffer->acquire()) {
        // The dirty parts are dropped, not kept for a later frame.
        m_dirtyList.clear();
        return;
    }
    for (const Rect& d : m_dirtyList)
        presentRect(d, view);
    // One update shows every rectangle drawn in this call.
    m_framebuffer->update();
    m_dirtyList.clear();
}

// Unlike present, this ignores and keeps the dirty list. Example: a 1920 x 1080 client with view
// {240, 0, 1440, 1080} gives empty top and bottom bands and black 240-wide bands at x = 0 and x =
// 1680.
void Screen2DImplSdlSurface::paintWindow(const Rect& view)
{
    if (!m_framebuffer || !m_framebuffer->acquire())
        return;
    int32_t cw = 0;
    int32_t ch = 0;
    m_framebuffer->getSize(cw, ch);
    const Rect bands[] = {
        { 0, 0, cw, view.y },
        { 0, view.y, view.x, view.height },
        { view.x + view.width, view.y, cw - (view.x + view.width), view.height },
        { 0, view.y + view.height, cw, ch - (view.y + view.height) },
    };
    for (const Rect& band : bands) {
        if (!band.isEmpty())
            m_framebuffer->fillBlack(band);
    }
    // The whole back buffer goes into the view, scaled like any dirty rectangle.
    if (!view.isEmpty() && m_width > 0 && m_height > 0)
        presentRect({ 0, 0, m_width, m_height }, view);
    m_framebuffer->update();
}

}
