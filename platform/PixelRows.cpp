#include "platform/PixelRows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace ruvo::platform {

namespace {

// B, G, R bytes into 32-bit pixels whose blue, green and red bytes are the first three (0xXXRRGGBB
// little-endian): each pixel is one 4-byte load of B, G, R and the next byte, which is replaced by
// 0xFF. The last pixel of a row is read byte by byte so that nothing past the row is touched.
void copyRowsPlain(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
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
// copyRowsPlain sixteen pixels per step with byte shuffles (processors with SSSE3): the 48 source
// bytes are read as four 16-byte loads inside them, each spread to four pixels whose fourth byte
// is then set to 0xFF. The rest of a row goes the plain way.
template<bool Stream>
[[gnu::target("ssse3")]] void copyRowsSsse3(const uint8_t* src, int32_t srcStride, uint8_t* dst,
    int32_t dstStride, int32_t width, int32_t height)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i spreadLast = _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<intptr_t>(y) * srcStride;
        uint8_t* d = dst + static_cast<intptr_t>(y) * dstStride;
        int32_t x = 0;
        // Pixels up to a 16-byte boundary of the destination, then aligned stores (with Stream,
        // ones that bypass the cache).
        int32_t head = std::min(width, static_cast<int32_t>((16 - reinterpret_cast<uintptr_t>(d) % 16) % 16 / 4));
        if (reinterpret_cast<uintptr_t>(d) % 4 != 0)
            head = width; // pixels off their 4-byte boundary: stay with the plain stores
        if (head > 0) {
            copyRowsPlain(s, srcStride, d, dstStride, head, 1);
            x = head;
            s += 3 * head;
            d += 4 * head;
        }
        for (; x + 16 <= width; x += 16, s += 48, d += 64) {
            __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12));
            __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 24));
            __m128i p3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
            __m128i* out = reinterpret_cast<__m128i*>(d);
            __m128i q0 = _mm_or_si128(_mm_shuffle_epi8(p0, spread), alpha);
            __m128i q1 = _mm_or_si128(_mm_shuffle_epi8(p1, spread), alpha);
            __m128i q2 = _mm_or_si128(_mm_shuffle_epi8(p2, spread), alpha);
            __m128i q3 = _mm_or_si128(_mm_shuffle_epi8(p3, spreadLast), alpha);
            if constexpr (Stream) {
                _mm_stream_si128(out, q0);
                _mm_stream_si128(out + 1, q1);
                _mm_stream_si128(out + 2, q2);
                _mm_stream_si128(out + 3, q3);
            } else {
                _mm_store_si128(out, q0);
                _mm_store_si128(out + 1, q1);
                _mm_store_si128(out + 2, q2);
                _mm_store_si128(out + 3, q3);
            }
        }
        if (x < width)
            copyRowsPlain(s, srcStride, d, dstStride, width - x, 1);
    }
    // The streamed stores are seen by other threads (and by update) before this returns.
    if constexpr (Stream)
        _mm_sfence();
}
#endif

}

void copyBgr24ToXrgb(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
    int32_t height, bool simd, bool bypassCache)
{
#if defined(__x86_64__)
    if (simd) {
        if (bypassCache)
            copyRowsSsse3<true>(src, srcStride, dst, dstStride, width, height);
        else
            copyRowsSsse3<false>(src, srcStride, dst, dstStride, width, height);
        return;
    }
#endif
    (void)simd;
    (void)bypassCache;
    copyRowsPlain(src, srcStride, dst, dstStride, width, height);
}

bool hasSsse3()
{
#if defined(__x86_64__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
#else
    return false;
#endif
}

}
