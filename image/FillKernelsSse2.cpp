#include "image/FillKernels.h"

#include "image/NormalBlend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ruvo::image {

#if defined(__SSE2__)

// Each byte: d + bits 8..15 of (s - d) * alpha, computed in 16-bit lanes. The low 16 bits of the
// product carry the same bits 8..15 as the full product, so the byte equals d + floor((s - d) * a / 256).
// The 3-byte colour pattern repeats every 48 bytes: three vectors, one per phase.
void fillRowsTranslucent24Mmx(uint8_t* first, int32_t stride, int32_t width, int32_t height, uint32_t color, uint8_t alpha)
{
    const uint8_t s[3] = { static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color >> 16) };
    alignas(16) uint8_t pattern[48];
    for (int i = 0; i < 48; ++i)
        pattern[i] = s[i % 3];
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_set1_epi16(alpha);
    __m128i sLow[3];
    __m128i sHigh[3];
    for (int k = 0; k < 3; ++k) {
        __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 16 * k));
        sLow[k] = _mm_unpacklo_epi8(v, zero);
        sHigh[k] = _mm_unpackhi_epi8(v, zero);
    }
    size_t bytes = static_cast<size_t>(width) * 3;
    uint8_t* row = first;
    for (int32_t y = 0; y < height; ++y, row += stride) {
        size_t i = 0;
        int phase = 0;
        for (; i + 16 <= bytes; i += 16) {
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            __m128i dLow = _mm_unpacklo_epi8(d, zero);
            __m128i dHigh = _mm_unpackhi_epi8(d, zero);
            __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(sLow[phase], dLow), a), 8);
            __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(sHigh[phase], dHigh), a), 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(d, _mm_packus_epi16(low, high)));
            phase = phase == 2 ? 0 : phase + 1;
        }
        for (; i < bytes; ++i)
            row[i] = detail::mixFloor(row[i], s[i % 3], alpha);
    }
}

#else

void fillRowsTranslucent24Mmx(uint8_t* first, int32_t stride, int32_t width, int32_t height, uint32_t color, uint8_t alpha)
{
    fillRowsTranslucent24(first, stride, width, height, color, alpha);
}

#endif

}
