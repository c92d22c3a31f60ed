/*
 * Checks the clipping helpers that cut a fill rectangle, or a blit's destination and source
 * rectangles together, in place to the drawable part and return whether any of it is left, then
 * checks the CPU feature masks and the MMX kernel switch. The cases pin down the rules: a fill's
 * negative extent is flipped about its start, image origins are added before clipping, the
 * destination clip rectangle and the array bounds both cut, and the source's clip rectangle is
 * ignored.
 */
#include "image/CpuFeatures.h"
#include "image/ImageBRGB.h"
#include "image/ImageClip.h"
#include "image/ImageFactories.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ruvo::image;
using ruvo::imagecompo::Rect;

namespace {

// Fields in the order clipBlitRects takes them: destination x and y, source x and y, width,
// height.
struct Blit {
    int32_t dx, dy, sx, sy, w, h;
    bool operator==(const Blit&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Blit& b)
{
    return out << "{" << b.dx << "," << b.dy << "," << b.sx << "," << b.sy << "," << b.w << "," << b.h << "}";
}

}

TEST(ClipFillRect, OriginNegativeSizesAndClip)
{
    auto image = createImageBRGB(50, 40, 4, false);
    struct Case {
        Rect in;
        bool drawn;
        Rect out;
    } cases[] = {
        { { 20, 0, -10, 5 }, true, { 10, 0, 10, 5 } },
        { { -5, -5, 10, 10 }, true, { 0, 0, 5, 5 } },
        { { 45, 35, 10, 10 }, true, { 45, 35, 5, 5 } },
        { { 60, 0, 5, 5 }, false, {} },
        { { 0, 0, 0, 5 }, false, {} },
        { { 0, 10, 5, -20 }, true, { 0, 0, 5, 10 } },
        { { 0x7FFFFFFF, 0, 0x7FFFFFFF, 1 }, false, {} },
        { { 0, 0, INT32_MIN, INT32_MIN }, false, {} },
    };
    // A negative extent counts back from the start, so {20, 0, -10, 5} becomes {10, 0, 10, 5};
    // cases whose end or negated extent cannot fit in int32 must report nothing drawn.
    for (const Case& c : cases) {
        Rect r = c.in;
        EXPECT_EQ(clipFillRect(*image, r.x, r.y, r.width, r.height), c.drawn) << r.x;
        if (c.drawn) {
            EXPECT_EQ(r, c.out);
        }
    }

    // The origin moves the rectangle before the clip cuts it: 0..100 becomes 3..103 across and
    // 4..104 down, and the clip leaves 10..30 both ways, so the result is in array coordinates.
    image->setOrigin(3, 4);
    image->setClipRect(Rect { 10, 10, 20, 20 });
    Rect r { 0, 0, 100, 100 };
    ASSERT_TRUE(clipFillRect(*image, r.x, r.y, r.width, r.height));
    EXPECT_EQ(r, (Rect { 10, 10, 20, 20 }));
}

TEST(ClipFillRect, ClipWiderThanACroppedArrayStopsAtTheArray)
{
    auto image = createImageBRGB(50, 40, 4, false);
    image->crop(Rect { 10, 10, 10, 10 });
    Rect r { -3, 0, 100, 100 };
    ASSERT_TRUE(clipFillRect(*image, r.x, r.y, r.width, r.height));
    EXPECT_EQ(r, (Rect { 0, 0, 10, 10 }));
    // Even a clip rectangle reaching far outside the 10 by 10 cropped array leaves the fill
    // stopping at the array's edge, so 5..105 is cut to 5..10.
    image->setClipRect(Rect { -100, -100, 1000, 1000 });
    r = Rect { 5, 5, 100, 100 };
    ASSERT_TRUE(clipFillRect(*image, r.x, r.y, r.width, r.height));
    EXPECT_EQ(r, (Rect { 5, 5, 5, 5 }));
}

TEST(ClipBlitRects, DestinationClipSourceArrayAndOrigins)
{
    auto dst = createImageBRGB(50, 50, 4, false);
    auto src = createImageBRGB(40, 40, 4, false);
    src->setClipRect(Rect { 0, 0, 1, 1 }); // plays no part
    struct Case {
        Rect clip;
        Blit in;
        bool drawn;
        Blit out;
    } cases[] = {
        { { 10, 10, 20, 20 }, { 0, 0, 0, 0, 50, 50 }, true, { 10, 10, 10, 10, 20, 20 } },
        { { 0, 0, 50, 50 }, { 7, 3, -5, 0, 10, 10 }, true, { 12, 3, 0, 0, 5, 10 } },
        { { 0, 0, 50, 50 }, { 0, 0, 35, 38, 10, 10 }, true, { 0, 0, 35, 38, 5, 2 } },
        { { 0, 0, 50, 50 }, { 0, 0, 0, 0, 0, 10 }, false, {} },
        { { 0, 0, 50, 50 }, { 0, 0, 0, 0, 10, -3 }, false, {} },
        { { 0, 0, 50, 50 }, { 0, 0, 40, 0, 10, 10 }, false, {} },
        { { 0, 0, 0x7FFFFFFF, 0x7FFFFFFF }, { 45, 45, 0, 0, 10, 10 }, true, { 45, 45, 0, 0, 5, 5 } },
    };
    // Trimming one side moves both positions: in the second case sx of -5 cuts five columns, so dx
    // goes from 7 to 12 and w from 10 to 5. Unlike fills, a negative height gives nothing drawn.
    for (const Case& c : cases) {
        dst->setClipRect(c.clip);
        Blit b = c.in;
        EXPECT_EQ(clipBlitRects(*dst, *src, b.dx, b.dy, b.sx, b.sy, b.w, b.h), c.drawn) << c.in;
        if (c.drawn) {
            EXPECT_EQ(b, c.out) << c.in;
        }
    }

    dst->setClipRect(dst->bounds());
    dst->setOrigin(2, 1);
    src->setOrigin(10, 20);
    // Each position gets its own image's origin added, so dx 0 becomes 2 and sx -10 becomes 0.
    Blit b { 0, 0, -10, -20, 5, 5 };
    ASSERT_TRUE(clipBlitRects(*dst, *src, b.dx, b.dy, b.sx, b.sy, b.w, b.h));
    EXPECT_EQ(b, (Blit { 2, 1, 0, 0, 5, 5 }));
}

TEST(CpuFeatures, MasksAreConsistent)
{
    const CpuFeatures& f = cpuFeatures();
    EXPECT_EQ(f.usable, f.present & f.osSupported);
#if defined(__x86_64__)
    EXPECT_EQ(f.hasCpuid, 1);
    EXPECT_GE(f.family, 4);
    // MMX, SSE and SSE2 belong to every x86-64 processor, so they must be usable there.
    EXPECT_EQ(f.usable & (CpuFeatures::Mmx | CpuFeatures::Sse | CpuFeatures::Sse2),
        CpuFeatures::Mmx | CpuFeatures::Sse | CpuFeatures::Sse2);
    EXPECT_EQ(std::strlen(f.vendor), 12u);
    EXPECT_TRUE(mmxKernelsEnabled());
#endif
    // useMmxKernels starts at 1; clearing it must turn the kernels off on any platform, and it is
    // set back so later tests see the default.
    EXPECT_EQ(useMmxKernels, 1);
    useMmxKernels = 0;
    EXPECT_FALSE(mmxKernelsEnabled());
    useMmxKernels = 1;
}
