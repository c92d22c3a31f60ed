/*
 * Puts software-drawn frames into an SDL window surface. acquire takes the window's surface for
 * one frame and empties the list of pending rectangles. copyBgr24, markDrawn and fillBlack draw or
 * mark areas and add them to that list, with copyBgr24 and markDrawn taking a mutex. update merges
 * the list, has SDL show those rectangles and then calls the present observer. copyBgr24 picks its
 * conversion by surface format: a byte-order-aware row copier for XRGB on little-endian hosts, a
 * byte loop for the other 32-bit orders, and an SDL blit for anything else.
 */
#include "platform/WindowFramebuffer.h"

#include "platform/PixelRows.h"
#include "platform/WindowSdlRaw.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <tuple>
#include <vector>

namespace ruvo::platform {

namespace {

using imagecompo::Rect;

// Clips a copy of width x height from (sx, sy) to (dx, dy) against the destination size.
bool clipCopy(int32_t& sx, int32_t& sy, int32_t& width, int32_t& height, int32_t& dx, int32_t& dy, int32_t dstWidth,
    int32_t dstHeight)
{
    // Clips the destination only: a negative dx moves the source start right by as much and
    // shortens the copy. For example dx = -5, sx = 0, width = 20 gives sx = 5, width = 15, dx = 0.
    if (dx < 0) {
        sx -= dx;
        width += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        height += dy;
        dy = 0;
    }
    // Cuts the right and bottom edges at the destination size; a copy that lies wholly outside
    // ends with a width or height of 0 or less and is dropped.
    width = std::min(width, dstWidth - dx);
    height = std::min(height, dstHeight - dy);
    return width > 0 && height > 0;
}

// B, G, R bytes into a 32-bit pixel whose red, green and blue bytes sit at the given offsets.
void copyRowsTo32(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
    int32_t height, int redByte, int blueByte)
{
    // Green always sits at byte 1 and the fourth byte is set to 0xFF. Only the red and blue
    // positions differ between the callers.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<intptr_t>(y) * srcStride;
        uint8_t* d = dst + static_cast<intptr_t>(y) * dstStride;
        for (int32_t x = 0; x < width; ++x, s += 3, d += 4) {
            d[blueByte] = s[0];
            d[1] = s[1];
            d[redByte] = s[2];
            d[3] = 0xFF;
        }
    }
}

PresentObserver& presentObserver()
{
    // Function-local static, so the observer exists before first use wherever it is first called
    // from.
    static PresentObserver observer;
    return observer;
}

class WindowFramebufferSdl final : public WindowFramebuffer {
public:
    explicit WindowFramebufferSdl(core::WindowSdlRaw& window)
        : m_raw(window)
    {
    }

    bool acquire() override
    {
        // Cleared first so that every failure path leaves no surface and no stale rectangles from
        // the previous frame.
        m_surface = nullptr;
        m_pending.clear();
        SDL_Window* window = m_raw.nativeWindow();
        if (!window)
            return false;
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window, &w, &h);
        // A zero-sized or minimized window gets no surface, and every drawing call becomes a no-op
        // until the next successful acquire.
        if (w <= 0 || h <= 0 || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED))
            return false;
        m_surface = SDL_GetWindowSurface(window);
        return m_surface != nullptr;
    }

    void getSize(int32_t& width, int32_t& height) const override
    {
        width = m_surface ? m_surface->w : 0;
        height = m_surface ? m_surface->h : 0;
    }

    void copyBgr24(const uint8_t* firstRow, int32_t stride, int32_t sx, int32_t sy, int32_t width, int32_t height,
        int32_t dx, int32_t dy) override
    {
        if (!m_surface || !clipCopy(sx, sy, width, height, dx, dy, m_surface->w, m_surface->h))
            return;
        const uint8_t* src = firstRow + static_cast<intptr_t>(sy) * stride + static_cast<intptr_t>(sx) * 3;
        uint32_t format = m_surface->format->format;
        // locked is true only when SDL requires a lock and the lock succeeded; the pixel pointer
        // is computed after this point.
        bool locked = SDL_MUSTLOCK(m_surface) && SDL_LockSurface(m_surface) == 0;
        auto* dst = static_cast<uint8_t*>(m_surface->pixels) + static_cast<intptr_t>(dy) * m_surface->pitch
            + static_cast<intptr_t>(dx) * m_surface->format->BytesPerPixel;
        bool xrgb = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
        // A little-endian XRGB pixel lies in memory as B, G, R, X, which the shared row copier
        // writes directly.
        if (xrgb && std::endian::native == std::endian::little) {
            copyBgr24ToXrgb(src, stride, dst, m_surface->pitch, width, height, hasSsse3(), true);
        } else if (xrgb) {
            copyRowsTo32(src, stride, dst, m_surface->pitch, width, height, 2, 0);
        } else if (format == SDL_PIXELFORMAT_BGR888 || format == SDL_PIXELFORMAT_ABGR8888) {
            copyRowsTo32(src, stride, dst, m_surface->pitch, width, height, 0, 2);
        } else {
            // The surface is unlocked before the fallback because an SDL blit must not run on a
            // locked surface.
            if (locked)
                SDL_UnlockSurface(m_surface);
            locked = false;
            copyBySdl(src, stride, width, height, dx, dy);
        }
        if (locked)
            SDL_UnlockSurface(m_surface);
        // The mutex is needed because copiesConcurrently may let several threads reach this point
        // within one frame.
        std::lock_guard lock(m_pendingMutex);
        m_pending.push_back({ dx, dy, width, height });
    }

    bool directPixels(DirectPixels& pixels) override
    {
        // Direct drawing is offered only when no lock is needed and the memory layout is exactly
        // B, G, R, X, as DirectPixels promises.
        if (!m_surface || SDL_MUSTLOCK(m_surface) || std::endian::native != std::endian::little)
            return false;
        uint32_t format = m_surface->format->format;
        if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888)
            return false;
        pixels = { static_cast<uint8_t*>(m_surface->pixels), m_surface->pitch, m_surface->w, m_surface->h };
        return pixels.firstRow != nullptr;
    }

    void markDrawn(const Rect& rect) override
    {
        if (!m_surface)
            return;
        SDL_Rect r { rect.x, rect.y, rect.width, rect.height };
        SDL_Rect bounds { 0, 0, m_surface->w, m_surface->h };
        SDL_Rect clipped;
        // A rectangle wholly outside the surface is not recorded.
        if (SDL_IntersectRect(&r, &bounds, &clipped) != SDL_TRUE)
            return;
        std::lock_guard lock(m_pendingMutex);
        m_pending.push_back({ clipped.x, clipped.y, clipped.w, clipped.h });
    }

    bool copiesConcurrently() const override
    {
        // Only the four 32-bit formats that copyBgr24 converts with its own loops, on a surface
        // that needs no lock, allow parallel copies; other formats go through an SDL blit.
        if (!m_surface || SDL_MUSTLOCK(m_surface))
            return false;
        uint32_t format = m_surface->format->format;
        return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888
            || format == SDL_PIXELFORMAT_BGR888 || format == SDL_PIXELFORMAT_ABGR8888;
    }

    void fillBlack(const Rect& rect) override
    {
        if (!m_surface || rect.isEmpty())
            return;
        SDL_Rect r { rect.x, rect.y, rect.width, rect.height };
        SDL_FillRect(m_surface, &r, SDL_MapRGB(m_surface->format, 0, 0, 0));
        // Clipped by SDL: the platform library stands below the one that holds the rectangle helpers.
        SDL_Rect bounds { 0, 0, m_surface->w, m_surface->h };
        SDL_Rect clipped;
        if (SDL_IntersectRect(&r, &bounds, &clipped) == SDL_TRUE)
            m_pending.push_back({ clipped.x, clipped.y, clipped.w, clipped.h });
    }

    void update() override
    {
        SDL_Window* window = m_raw.nativeWindow();
        if (!m_surface || !window || m_pending.empty())
            return;
        // Bands copied one below the other (in any order) go out as one rectangle.
        std::sort(m_pending.begin(), m_pending.end(), [](const Rect& a, const Rect& b) {
            // Sorting by x, then width, then y puts bands of the same column and width next to
            // each other in top-to-bottom order.
            return std::tie(a.x, a.width, a.y, a.height) < std::tie(b.x, b.width, b.y, b.height);
        });
        std::vector<SDL_Rect> rects;
        rects.reserve(m_pending.size());
        for (const Rect& r : m_pending) {
            SDL_Rect* last = rects.empty() ? nullptr : &rects.back();
            // For example (0,0,100,10) followed by (0,10,100,5) becomes (0,0,100,15). A gap or an
            // overlap in y starts a new rectangle.
            if (last && last->x == r.x && last->w == r.width && last->y + last->h == r.y)
                last->h += r.height;
            else
                rects.push_back({ r.x, r.y, r.width, r.height });
        }
        SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
        m_pending.clear();
        // The observer runs only after a frame that showed something, because an empty list
        // returns early above.
        if (presentObserver())
            presentObserver()(*this, (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0);
    }

    bool readPixel(int32_t x, int32_t y, uint32_t& rgb) const override
    {
        if (!m_surface || x < 0 || y < 0 || x >= m_surface->w || y >= m_surface->h)
            return false;
        const uint8_t* p = static_cast<const uint8_t*>(m_surface->pixels) + static_cast<intptr_t>(y) * m_surface->pitch
            + static_cast<intptr_t>(x) * m_surface->format->BytesPerPixel;
        uint32_t pixel = 0;
        // At most 4 bytes are read, so a pixel narrower than 4 bytes leaves the rest of the value
        // zero. SDL_GetRGB then decodes it according to the surface format.
        std::memcpy(&pixel, p, std::min<int>(4, m_surface->format->BytesPerPixel));
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
        SDL_GetRGB(pixel, m_surface->format, &r, &g, &b);
        rgb = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
        return true;
    }

private:
    // Any other window format: SDL converts.
    void copyBySdl(const uint8_t* src, int32_t stride, int32_t width, int32_t height, int32_t dx, int32_t dy)
    {
        // Wraps the caller's rows in a BGR24 surface without copying them, so that SDL can convert
        // into the window's format during the blit.
        SDL_Surface* wrapper = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(src), width, height, 24, stride,
            SDL_PIXELFORMAT_BGR24);
        if (!wrapper)
            return;
        SDL_Rect to { dx, dy, width, height };
        SDL_BlitSurface(wrapper, nullptr, m_surface, &to);
        SDL_FreeSurface(wrapper);
    }

    core::WindowSdlRaw& m_raw;
    // The surface belongs to the SDL window and is not freed here; it is null whenever acquire
    // failed.
    SDL_Surface* m_surface { nullptr };
    std::mutex m_pendingMutex; // copies from several threads record their rectangles
    std::vector<Rect> m_pending;
};

}

std::unique_ptr<WindowFramebuffer> createWindowFramebuffer(core::WindowSdlRaw& window)
{
    return std::make_unique<WindowFramebufferSdl>(window);
}

PresentObserver setPresentObserver(PresentObserver observer)
{
    // Swapping hands the old observer back through the parameter.
    std::swap(presentObserver(), observer);
    return observer;
}

void setImeCompositionPoint(int32_t x, int32_t y)
{
    // SDL takes a rectangle; a 1 x 1 one marks the single point.
    SDL_Rect rect { x, y, 1, 1 };
    SDL_SetTextInputRect(&rect);
}

}
