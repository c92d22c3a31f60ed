/*
 * Computes expected blend results independently of the kernels. oracleChannel gives the
 * per-channel value B(d, s) for modes 1 to 12, and oracleTables caches it for every d and s.
 * oracleBlend composites one pixel pair from those tables, with separate paths for mode 0, mode 20
 * and the table modes. Either side's alpha counts only when its ARGB flag is set, and an opacity o
 * of 0 to 255 scales the source alpha.
 */
#include "tests/support/image/BlendOracle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ruvo::test {

// The oracle: the per-channel results and the compositing rules written out directly, in double
// precision for soft light and in the general form (wB, wS, wD, ao) for every family.
int oracleChannel(int mode, int d, int s)
{
    switch (mode) {
    case 1: return std::min(255, d + s);
    case 2: return d * s / 255;
    case 3: return 255 - (255 - d) * (255 - s) / 255;
    // Here d == 128 returns s itself, because the upper formula would give 1 for s = 0.
    case 4: return d < 128 ? 2 * d * s / 255 : d == 128 ? s : 255 - 2 * (255 - d) * (255 - s) / 255;
    case 5: {
        // When s == 128, d is returned unchanged without going through the floating-point curve.
        if (s == 128)
            return d;
        // e is the exponent times 255. Below 128 it is 2 * (255 - s), so s = 64 gives 382 and the
        // curve darkens. Above 128 it is 32640 / s, so s = 255 gives 128 and the curve brightens.
        // std::trunc rounds the result down, and d = 0 stays 0.
        int e = s < 128 ? 2 * (255 - s) : 32640 / s;
        return static_cast<int>(std::trunc(255.0 * std::pow(d / 255.0, e / 255.0)));
    }
    case 6: return s < 128 ? 2 * d * s / 255 : s == 128 ? d : 255 - 2 * (255 - d) * (255 - s) / 255;
    // s == 255 would divide by zero, so it yields 0 for d == 0 and 255 otherwise. d >= 255 - s
    // saturates: d = 200, s = 100 gives 255, while d = 100, s = 100 gives 25500 / 155 = 164.
    case 7: return s == 255 ? (d == 0 ? 0 : 255) : d >= 255 - s ? 255 : 255 * d / (255 - s);
    // s == 0 would divide by zero. Results that would fall to zero or below are clamped to 0. For
    // d = 100, s = 200: 155 < 200, so the result is 255 - 39525 / 200 = 255 - 197 = 58.
    case 8: return s == 0 ? (d == 255 ? 255 : 0) : 255 - d < s ? 255 - 255 * (255 - d) / s : 0;
    case 9: return std::min(d, s);
    case 10: return std::max(d, s);
    case 11: return std::abs(d - s);
    // Each term truncates separately. d = s = 255 gives 0, and d = 255, s = 0 gives 255.
    case 12: return (255 - s) * d / 255 + (255 - d) * s / 255;
    }
    return -1;
}

// floor rounds negatives down, so -1 gives -1. The same input to truncDiv256 gives 0, which is why
// the paths using each one differ by one when s < t.
int floorDiv256(int x)
{
    return static_cast<int>(std::floor(x / 256.0));
}

int truncDiv256(int x)
{
    return static_cast<int>(std::trunc(x / 256.0));
}

// The expected result of one family: dstArgb/srcArgb say which pixels carry alpha, o < 0 means
// "no opacity".
Pixel oracleBlend(int mode, const Pixel& t, const Pixel& s, bool dstArgb, bool srcArgb, int o)
{
    const auto& tables = oracleTables();
    // With opacity, an ARGB source's alpha is scaled by o (a = 200, o = 128 gives 100), and an RGB
    // source takes o itself as its alpha.
    int sa = srcArgb ? s.a : 255;
    if (o >= 0)
        sa = srcArgb ? s.a * o / 255 : o;
    int da = dstArgb ? t.a : 255;
    Pixel r = t;
    // Negative modes, modes above 20 and modes 13 to 19 all fall back to mode 0.
    if (mode > 20 || mode < 0 || (mode >= 13 && mode <= 19))
        mode = 0;
    if (mode == 0) {
        // RGB destination: r starts as a copy of t, so t's alpha field is kept and only the colour
        // moves towards s.
        if (!dstArgb) {
            if (!srcArgb && o < 0)
                return s;
            for (int c = 0; c < 3; ++c) {
                // Each branch moves t towards s by a weight divided by 256. An RGB source uses o
                // with floor. An ARGB source without opacity uses its alpha with truncation and
                // exact results at 0 and 255. With opacity, the weight is s.a * o / 255 with
                // floor. Example: t = 0, s = 255, o = 128 gives floor(32640 / 256) = 127.
                if (!srcArgb)
                    r.c[c] = t.c[c] + floorDiv256((s.c[c] - t.c[c]) * o);
                else if (o < 0)
                    r.c[c] = s.a == 0 ? t.c[c] : s.a == 255 ? s.c[c] : t.c[c] + truncDiv256((s.c[c] - t.c[c]) * s.a);
                else
                    r.c[c] = t.c[c] + floorDiv256((s.c[c] - t.c[c]) * (s.a * o / 255));
            }
            return r;
        }
        // ARGB destination with an RGB source and no opacity: the source replaces the pixel and
        // becomes opaque.
        if (!srcArgb && o < 0) {
            r = s;
            r.a = 255;
            return r;
        }
        int a = sa;
        // A transparent destination or an opaque source takes the source colour with alpha a. An a
        // of 0 leaves t untouched.
        if (da == 0 || a == 255) {
            r = s;
            r.a = a;
        } else if (a == 0) {
        } else if (da == 255) {
            // Opaque destination: the colour interpolates with floor as above, and the alpha stays
            // t's.
            for (int c = 0; c < 3; ++c)
                r.c[c] = t.c[c] + floorDiv256((s.c[c] - t.c[c]) * a);
        } else {
            // k is the destination's remaining weight and ao the output alpha. For a = 128, da =
            // 128: k = 16256 / 255 = 63, ao = 191, and each channel is (t * 63 + s * 128) / 191.
            int k = (255 - a) * da / 255;
            int ao = a + k;
            for (int c = 0; c < 3; ++c)
                r.c[c] = (t.c[c] * k + s.c[c] * a) / ao;
            r.a = ao;
        }
        return r;
    }
    // Mode 20 adds the alpha-weighted channels of both pixels, clamps at 255 and always returns an
    // opaque pixel.
    if (mode == 20) {
        for (int c = 0; c < 3; ++c)
            r.c[c] = std::min(255, t.c[c] * da / 255 + s.c[c] * sa / 255);
        r.a = 255;
        return r;
    }
    // The source coverage is split three ways. wB is where both pixels cover and uses B(d, s). wS
    // is source only and keeps s. wD is destination only and keeps t. ao = sa + wD is both the
    // output alpha and the divisor. With sa = da = 255, wB = ao = 255 and wS = wD = 0, so the
    // channel is exactly B.
    int wB = sa * da / 255;
    int wS = (255 - da) * sa / 255;
    int wD = (255 - sa) * da / 255;
    int ao = sa + wD;
    // Both alphas being zero makes ao zero. Returning transparent black here avoids the division.
    if (ao == 0)
        return Pixel { { 0, 0, 0 }, 0 };
    for (int c = 0; c < 3; ++c)
        r.c[c] = (tables[mode][t.c[c] * 256 + s.c[c]] * wB + s.c[c] * wS + t.c[c] * wD) / ao;
    r.a = ao;
    return r;
}

const std::vector<std::array<int, 65536>>& oracleTables()
{
    // Built once, on the first call, as a function-local static. Its 13 zero-initialised arrays
    // let the mode index directly. Entry 0 stays zero and is never read, because oracleBlend
    // returns before the table path for modes 0 and 20.
    static const std::vector<std::array<int, 65536>> tables = [] {
        std::vector<std::array<int, 65536>> t(13);
        for (int mode = 1; mode <= 12; ++mode)
            for (int d = 0; d < 256; ++d)
                for (int s = 0; s < 256; ++s)
                    t[mode][d * 256 + s] = oracleChannel(mode, d, s);
        return t;
    }();
    return tables;
}

}
