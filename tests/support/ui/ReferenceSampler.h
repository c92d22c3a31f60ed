#pragma once

#include "core/Rect.h"
#include "raster3d/Matrix4.h"

#include <cstdint>
#include <string>

namespace ruvo::image {
class Image;
}

namespace ruvo::test {

// What drawing a source rectangle through a matrix with nearest sampling puts on one target pixel,
// worked out backwards in double precision: the pixel centre is mapped into the source; the pixel is
// drawn when that point lies in the source rectangle with 0 <= z <= w and w > 0, and it takes the texel
// the point falls in. Points within the margin (in texels) of a texel boundary, the rectangle's edges or
// the z planes are Ambiguous: float rounding may decide either way there.
class ReferenceSampler {
public:
    enum class State { Outside, Inside, Ambiguous };
    struct Sample {
        State state { State::Outside };
        int32_t u { 0 }; // texel, source image coordinates
        int32_t v { 0 };
    };

    // matrix maps source image coordinates (x, y, 0, 1) to target image coordinates.
    ReferenceSampler(const gl::Matrix4& matrix, const imagecompo::Rect& source, double margin = 0.02);

    // The sample of target pixel (x, y), target image coordinates.
    Sample at(int32_t x, int32_t y) const;

private:
    gl::Matrix4 m_matrix;
    imagecompo::Rect m_source;
    double m_margin;
    double m_inverse[9] {};
    bool m_valid { false };
};

struct ReferenceComparison {
    int checked { 0 };  // pixels that are not ambiguous
    int drawn { 0 };    // of those, pixels the reference draws
    int mismatches { 0 };
    std::string firstMismatch;
};

// Compares an RGB or ARGB target (every pixel of its array, origin applied) with an opaque copy of the
// texels of an RGB or ARGB source: a drawn pixel must hold its texel's colour, any other pixel the
// background colour (0xRRGGBB; alpha is not compared).
ReferenceComparison compareWithReference(const image::Image& target, const image::Image& source,
    const gl::Matrix4& matrix, const imagecompo::Rect& sourceRect, uint32_t background, double margin = 0.02);

}
