#include "platform/WindowFramebuffer.h"

#include "platform/WindowSdlRaw.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <tuple>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace ruvo::platform {

namespace {

using imagecompo::Rect;

// Clips a copy of width x height from (sx, sy) to (dx, dy) against the destination size.
bool clipCopy(int32_t& sx, int32_t& sy, int32_t& width, int32_t& height, int32_t& dx, int32_t& dy, int32_t dstWidth,
    int32_t dstHeight)
{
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
    width = std::min(width, dstWidth - dx);
    height = std::min(height, dstHeight - dy);
    return width > 0 && height > 0;
}

// B, G, R bytes into 32-bit pixels whose blue, green and red bytes are the first three (0xXXRRGGBB
// little-endian): each pixel is one 4-byte load of B, G, R and the next byte, which is replaced by
// 0xFF. The last pixel of a row is read byte by byte so that nothing past the row is touched.
void copyRowsToXrgb(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
    int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<intptr_t>(y) * srcStride;
        uint8_t* d = dst + static_cast<intptr_t>(y) * dstStride;
        int32_t x = 0;
        for (; x + 1 < width; ++x) {
            uint32_t v;
            std::memcpy(&v, s + 3 * x, 4);
            v = (v & 0x00FFFFFFu) | 0xFF000000u;
            std::memcpy(d + 4 * x, &v, 4);
        }
        if (x < width) {
            const uint8_t* p = s + 3 * x;
            uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | 0xFF000000u;
            std::memcpy(d + 4 * x, &v, 4);
        }
    }
}

#if defined(__x86_64__)
// copyRowsToXrgb sixteen pixels per step with byte shuffles (processors with SSSE3): the 48 source
// bytes are read as four 16-byte loads inside them, each spread to four pixels whose fourth byte
// is then set to 0xFF. The rest of a row goes the plain way.
[[gnu::target("ssse3")]] void copyRowsToXrgbSsse3(const uint8_t* src, int32_t srcStride, uint8_t* dst,
    int32_t dstStride, int32_t width, int32_t height)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i spreadLast = _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<intptr_t>(y) * srcStride;
        uint8_t* d = dst + static_cast<intptr_t>(y) * dstStride;
        int32_t x = 0;
        // Pixels up to a 16-byte boundary of the destination, then aligned stores that bypass the
        // cache: the frame buffer is only read again by whoever shows it.
        int32_t head = std::min(width, static_cast<int32_t>((16 - reinterpret_cast<uintptr_t>(d) % 16) % 16 / 4));
        if (reinterpret_cast<uintptr_t>(d) % 4 != 0)
            head = width; // pixels off their 4-byte boundary: stay with the plain stores
        if (head > 0) {
            copyRowsToXrgb(s, srcStride, d, dstStride, head, 1);
            x = head;
            s += 3 * head;
            d += 4 * head;
        }
        for (; x + 16 <= width; x += 16, s += 48, d += 64) {
            __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12));
            __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 24));
            __m128i p3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
            _mm_stream_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_shuffle_epi8(p0, spread), alpha));
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), _mm_or_si128(_mm_shuffle_epi8(p1, spread), alpha));
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 32), _mm_or_si128(_mm_shuffle_epi8(p2, spread), alpha));
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 48), _mm_or_si128(_mm_shuffle_epi8(p3, spreadLast), alpha));
        }
        if (x < width)
            copyRowsToXrgb(s, srcStride, d, dstStride, width - x, 1);
    }
    // The streamed stores are seen by other threads (and by update) before this returns.
    _mm_sfence();
}

bool hasSsse3()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}
#endif

// B, G, R bytes into the 0xXXRRGGBB pixels, the fastest way this processor offers.
void copyRowsToXrgbFast(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
    int32_t height)
{
#if defined(__x86_64__)
    if (hasSsse3()) {
        copyRowsToXrgbSsse3(src, srcStride, dst, dstStride, width, height);
        return;
    }
#endif
    copyRowsToXrgb(src, srcStride, dst, dstStride, width, height);
}

// B, G, R bytes into a 32-bit pixel whose red, green and blue bytes sit at the given offsets.
void copyRowsTo32(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
    int32_t height, int redByte, int blueByte)
{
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

class WindowFramebufferSdl final : public WindowFramebuffer {
public:
    explicit WindowFramebufferSdl(core::WindowSdlRaw& window)
        : m_raw(window)
    {
    }

    bool acquire() override
    {
        m_surface = nullptr;
        m_pending.clear();
        SDL_Window* window = m_raw.nativeWindow();
        if (!window)
            return false;
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window, &w, &h);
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
        bool locked = SDL_MUSTLOCK(m_surface) && SDL_LockSurface(m_surface) == 0;
        auto* dst = static_cast<uint8_t*>(m_surface->pixels) + static_cast<intptr_t>(dy) * m_surface->pitch
            + static_cast<intptr_t>(dx) * m_surface->format->BytesPerPixel;
        bool xrgb = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
        if (xrgb && std::endian::native == std::endian::little) {
            copyRowsToXrgbFast(src, stride, dst, m_surface->pitch, width, height);
        } else if (xrgb) {
            copyRowsTo32(src, stride, dst, m_surface->pitch, width, height, 2, 0);
        } else if (format == SDL_PIXELFORMAT_BGR888 || format == SDL_PIXELFORMAT_ABGR8888) {
            copyRowsTo32(src, stride, dst, m_surface->pitch, width, height, 0, 2);
        } else {
            if (locked)
                SDL_UnlockSurface(m_surface);
            locked = false;
            copyBySdl(src, stride, width, height, dx, dy);
        }
        if (locked)
            SDL_UnlockSurface(m_surface);
        std::lock_guard lock(m_pendingMutex);
        m_pending.push_back({ dx, dy, width, height });
    }

    bool copiesConcurrently() const override
    {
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
            return std::tie(a.x, a.width, a.y, a.height) < std::tie(b.x, b.width, b.y, b.height);
        });
        std::vector<SDL_Rect> rects;
        rects.reserve(m_pending.size());
        for (const Rect& r : m_pending) {
            SDL_Rect* last = rects.empty() ? nullptr : &rects.back();
            if (last && last->x == r.x && last->w == r.width && last->y + last->h == r.y)
                last->h += r.height;
            else
                rects.push_back({ r.x, r.y, r.width, r.height });
        }
        SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
        m_pending.clear();
    }

    bool readPixel(int32_t x, int32_t y, uint32_t& rgb) const override
    {
        if (!m_surface || x < 0 || y < 0 || x >= m_surface->w || y >= m_surface->h)
            return false;
        const uint8_t* p = static_cast<const uint8_t*>(m_surface->pixels) + static_cast<intptr_t>(y) * m_surface->pitch
            + static_cast<intptr_t>(x) * m_surface->format->BytesPerPixel;
        uint32_t pixel = 0;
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
        SDL_Surface* wrapper = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(src), width, height, 24, stride,
            SDL_PIXELFORMAT_BGR24);
        if (!wrapper)
            return;
        SDL_Rect to { dx, dy, width, height };
        SDL_BlitSurface(wrapper, nullptr, m_surface, &to);
        SDL_FreeSurface(wrapper);
    }

    core::WindowSdlRaw& m_raw;
    SDL_Surface* m_surface { nullptr };
    std::mutex m_pendingMutex; // copies from several threads record their rectangles
    std::vector<Rect> m_pending;
};

}

std::unique_ptr<WindowFramebuffer> createWindowFramebuffer(core::WindowSdlRaw& window)
{
    return std::make_unique<WindowFramebufferSdl>(window);
}

void setImeCompositionPoint(int32_t x, int32_t y)
{
    SDL_Rect rect { x, y, 1, 1 };
    SDL_SetTextInputRect(&rect);
}

}
