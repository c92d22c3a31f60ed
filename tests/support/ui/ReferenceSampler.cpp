/*
 * Predicts what drawing a source rectangle through a 4x4 matrix should produce. ReferenceSampler
 * inverts the matrix's map from the source plane to the screen, finds the source texel under each
 * pixel centre, and marks it ambiguous when it lies within margin of a texel edge or of the depth
 * range. compareWithReference checks every unambiguous target pixel against that texel or against
 * the background.
 */
#include "tests/support/ui/ReferenceSampler.h"

#include "image/Image.h"

#include <cmath>
#include <sstream>

namespace ruvo::test {

namespace {

// Distance of t to the nearest integer.
double boundaryDistance(double t) { return std::fabs(t - std::round(t)); }

// 0xRRGGBB of buffer pixel (x, y) of an RGB or ARGB bitmap (bytes B, G, R first).
uint32_t rgbOf(const image::Image& image, int32_t x, int32_t y)
{
    const uint8_t* p = image.pixelAddress(x, y);
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}

}

ReferenceSampler::ReferenceSampler(const gl::Matrix4& matrix, const imagecompo::Rect& source, double margin)
    : m_matrix(matrix)
    , m_source(source)
    , m_margin(margin)
{
    const float* e = matrix.e;
    // h keeps the entries that map source (u, v, 1) to screen (x, y, w) and drops those for z. c
    // is its adjugate, so c / det is its inverse, and a zero determinant leaves the sampler
    // invalid.
    double h[9] = { e[0], e[1], e[3], e[4], e[5], e[7], e[12], e[13], e[15] };
    double c[9] = {
        h[4] * h[8] - h[5] * h[7], h[2] * h[7] - h[1] * h[8], h[1] * h[5] - h[2] * h[4],
        h[5] * h[6] - h[3] * h[8], h[0] * h[8] - h[2] * h[6], h[2] * h[3] - h[0] * h[5],
        h[3] * h[7] - h[4] * h[6], h[1] * h[6] - h[0] * h[7], h[0] * h[4] - h[1] * h[3],
    };
    double det = h[0] * c[0] + h[1] * c[3] + h[2] * c[6];
    m_valid = det != 0.0;
    for (int i = 0; m_valid && i < 9; ++i)
        m_inverse[i] = c[i] / det;
}

ReferenceSampler::Sample ReferenceSampler::at(int32_t x, int32_t y) const
{
    if (!m_valid)
        return {};
    const double* a = m_inverse;
    // Samples at the pixel centre. With an identity matrix, pixel (2, 3) maps to u = 2.5, v = 3.5,
    // z = 0 and w = 1, which is half a texel from every boundary.
    double X = x + 0.5, Y = y + 0.5;
    double s = X * a[2] + Y * a[5] + a[8];
    if (s == 0.0)
        return {};
    double u = (X * a[0] + Y * a[3] + a[6]) / s;
    double v = (X * a[1] + Y * a[4] + a[7]) / s;
    const float* e = m_matrix.e;
    // Depth and w come from the full matrix at (u, v, 0, 1). A w of zero or less returns a default
    // sample, as the singular cases do.
    double z = u * e[2] + v * e[6] + e[14];
    double w = u * e[3] + v * e[7] + e[15];
    if (w <= 0.0)
        return {};
    // A plane the whole image lies in (z = 0 for 2D drawing) is inside and never ambiguous.
    bool nearZ = (z != 0.0 && std::fabs(z) < m_margin * w) || (w != z && std::fabs(w - z) < m_margin * w);
    bool nearEdge = boundaryDistance(u) < m_margin || boundaryDistance(v) < m_margin || nearZ;
    bool inside = u >= m_source.x && u < m_source.x + m_source.width && v >= m_source.y
        && v < m_source.y + m_source.height && z >= 0.0 && z <= w;
    Sample sample;
    sample.u = int32_t(std::floor(u));
    sample.v = int32_t(std::floor(v));
    // Texel boundaries matter only inside; the rectangle's edges are texel boundaries too.
    double du = u - m_source.x, dv = v - m_source.y;
    // A texel edge within margin also counts as ambiguous just outside the rectangle, so pixels on
    // the border are skipped rather than compared.
    bool nearOutside = du > -m_margin && du < m_source.width + m_margin && dv > -m_margin
        && dv < m_source.height + m_margin;
    if (nearEdge && (inside || nearOutside))
        sample.state = State::Ambiguous;
    else
        sample.state = inside ? State::Inside : State::Outside;
    return sample;
}

ReferenceComparison compareWithReference(const image::Image& target, const image::Image& source,
    const gl::Matrix4& matrix, const imagecompo::Rect& sourceRect, uint32_t background, double margin)
{
    ReferenceSampler sampler(matrix, sourceRect, margin);
    ReferenceComparison result;
    for (int32_t by = 0; by < target.height(); ++by) {
        for (int32_t bx = 0; bx < target.width(); ++bx) {
            // Buffer coordinates are shifted by the target's origin into drawing coordinates, and
            // texel coordinates by the source's origin back into buffer coordinates.
            ReferenceSampler::Sample s = sampler.at(bx - target.originX(), by - target.originY());
            if (s.state == ReferenceSampler::State::Ambiguous)
                continue;
            ++result.checked;
            // Alpha is masked off because rgbOf returns only 24 bits. Every mismatch is counted,
            // but only the first is described.
            uint32_t expected = background & 0xFFFFFF;
            if (s.state == ReferenceSampler::State::Inside) {
                ++result.drawn;
                expected = rgbOf(source, s.u + source.originX(), s.v + source.originY());
            }
            uint32_t actual = rgbOf(target, bx, by);
            if (actual != expected) {
                if (result.mismatches++ == 0) {
                    std::ostringstream out;
                    out << "pixel (" << bx << ", " << by << "): 0x" << std::hex << actual << " expected 0x" << expected;
                    result.firstMismatch = out.str();
                }
            }
        }
    }
    return result;
}

}
