/*
 * Builds, multiplies and inverts row-major 4x4 matrices and derives a look-at rotation. Set
 * functions rewrite all sixteen elements, products sum each element left to right, inversion goes
 * through twelve 2x2 minors and the adjugate, and makeLookAtBasis yields a 3x3 basis for
 * setRotationBasis. Sine, cosine and square root are taken in double and rounded once to float.
 */
#include "raster3d/Matrix4.h"

#include <cmath>

namespace ruvo::gl {

namespace {

float sinOf(float angle) { return static_cast<float>(std::sin(static_cast<double>(angle))); }
float cosOf(float angle) { return static_cast<float>(std::cos(static_cast<double>(angle))); }
float sqrtOf(float value) { return static_cast<float>(std::sqrt(static_cast<double>(value))); }

// Starts from identity so that row 3 and column 3 end as (0, 0, 0, 1); only the 3x3 block comes
// from the arguments.
void setRows(Matrix4& m, float r0c0, float r0c1, float r0c2, float r1c0, float r1c1, float r1c2, float r2c0,
    float r2c1, float r2c2)
{
    m.setIdentity();
    m(0, 0) = r0c0;
    m(0, 1) = r0c1;
    m(0, 2) = r0c2;
    m(1, 0) = r1c0;
    m(1, 1) = r1c1;
    m(1, 2) = r1c2;
    m(2, 0) = r2c0;
    m(2, 1) = r2c1;
    m(2, 2) = r2c2;
}

// Element (r, c) of a x b, summed from the left.
float productElement(const float* aRow, const Matrix4& b, int c)
{
    // The grouping fixes the order of the float additions; regrouping would change the low bits of
    // products.
    return ((aRow[0] * b(0, c) + aRow[1] * b(1, c)) + aRow[2] * b(2, c)) + aRow[3] * b(3, c);
}

}

Matrix4& Matrix4::setZero()
{
    for (float& v : e)
        v = 0.0f;
    return *this;
}

Matrix4& Matrix4::setIdentity()
{
    setZero();
    e[0] = e[5] = e[10] = e[15] = 1.0f;
    return *this;
}

Matrix4& Matrix4::setTranslation(float tx, float ty, float tz)
{
    setIdentity();
    // Row 3 holds the offset because points are row vectors: (x, y, z, 1) x M adds tx, ty, tz.
    e[12] = tx;
    e[13] = ty;
    e[14] = tz;
    return *this;
}

Matrix4& Matrix4::setScale(float sx, float sy, float sz, float sw)
{
    setZero();
    e[0] = sx;
    e[5] = sy;
    e[10] = sz;
    // sw scales w, so sw = 2 halves a point's coordinates after the divide by w.
    e[15] = sw;
    return *this;
}

Matrix4& Matrix4::setRotationX(float angle)
{
    float s = sinOf(angle), c = cosOf(angle);
    // Row 1 is the image of the y axis, so an angle of pi/2 turns +y into +z.
    setRows(*this, 1, 0, 0, 0, c, s, 0, -s, c);
    return *this;
}

Matrix4& Matrix4::setRotationY(float angle)
{
    float s = sinOf(angle), c = cosOf(angle);
    // Row 0 is the image of x: an angle of pi/2 takes +x to -z.
    setRows(*this, c, 0, -s, 0, 1, 0, s, 0, c);
    return *this;
}

Matrix4& Matrix4::setRotationZ(float angle)
{
    float s = sinOf(angle), c = cosOf(angle);
    setRows(*this, c, s, 0, -s, c, 0, 0, 0, 1);
    return *this;
}

Matrix4& Matrix4::setRotationBasis(const RotationBasis& b)
{
    setRows(*this, b(0, 0), b(0, 1), b(0, 2), b(1, 0), b(1, 1), b(1, 2), b(2, 0), b(2, 1), b(2, 2));
    return *this;
}

Matrix4& Matrix4::setProduct(const Matrix4& a, const Matrix4& b)
{
    // Computed into a local and copied back only when complete, which is what lets this alias a or
    // b.
    Matrix4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            result(r, c) = productElement(&a.e[r * 4], b, c);
    }
    *this = result;
    return *this;
}

Matrix4& multiplyMatrix(Matrix4& result, const Matrix4& a, const Matrix4& b)
{
    // The row of a is copied before any element of the same row of result is written, so result may be a.
    for (int r = 0; r < 4; ++r) {
        float aRow[4] = { a(r, 0), a(r, 1), a(r, 2), a(r, 3) };
        // Each element reads a whole column of b, so if result were b, row 0 written into it would
        // feed row 1.
        for (int c = 0; c < 4; ++c)
            result(r, c) = productElement(aRow, b, c);
    }
    return result;
}

std::optional<Matrix4> invertMatrix(const Matrix4& m)
{
    // 2x2 minors of rows 0-1 (s) and of rows 2-3 (c).
    float s0 = m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1);
    float s1 = m(0, 0) * m(1, 2) - m(1, 0) * m(0, 2);
    float s2 = m(0, 0) * m(1, 3) - m(1, 0) * m(0, 3);
    float s3 = m(0, 1) * m(1, 2) - m(1, 1) * m(0, 2);
    float s4 = m(0, 1) * m(1, 3) - m(1, 1) * m(0, 3);
    float s5 = m(0, 2) * m(1, 3) - m(1, 2) * m(0, 3);
    float c0 = m(2, 0) * m(3, 1) - m(3, 0) * m(2, 1);
    float c1 = m(2, 0) * m(3, 2) - m(3, 0) * m(2, 2);
    float c2 = m(2, 0) * m(3, 3) - m(3, 0) * m(2, 3);
    float c3 = m(2, 1) * m(3, 2) - m(3, 1) * m(2, 2);
    float c4 = m(2, 1) * m(3, 3) - m(3, 1) * m(2, 3);
    float c5 = m(2, 2) * m(3, 3) - m(3, 2) * m(2, 3);

    float det = ((((s0 * c5 + s3 * c2) - s1 * c4) + s2 * c3) - s4 * c1) + s5 * c0;
    // The comparison form lets NaN, +0 and -0 all return nothing; a tiny nonzero det such as 1e-30
    // is still inverted.
    if (!(det > 0.0f || det < 0.0f))
        return std::nullopt;
    float r = 1.0f / det;

    // Adjugate times 1/det: inverse(i, j) = cofactor(j, i) / det.
    Matrix4 inv;
    inv(0, 0) = ((m(1, 1) * c5 - m(1, 2) * c4) + m(1, 3) * c3) * r;
    inv(0, 1) = ((-(m(0, 1) * c5) + m(0, 2) * c4) - m(0, 3) * c3) * r;
    inv(0, 2) = ((m(3, 1) * s5 - m(3, 2) * s4) + m(3, 3) * s3) * r;
    inv(0, 3) = ((-(m(2, 1) * s5) + m(2, 2) * s4) - m(2, 3) * s3) * r;
    inv(1, 0) = ((-(m(1, 0) * c5) + m(1, 2) * c2) - m(1, 3) * c1) * r;
    inv(1, 1) = ((m(0, 0) * c5 - m(0, 2) * c2) + m(0, 3) * c1) * r;
    inv(1, 2) = ((-(m(3, 0) * s5) + m(3, 2) * s2) - m(3, 3) * s1) * r;
    inv(1, 3) = ((m(2, 0) * s5 - m(2, 2) * s2) + m(2, 3) * s1) * r;
    inv(2, 0) = ((m(1, 0) * c4 - m(1, 1) * c2) + m(1, 3) * c0) * r;
    inv(2, 1) = ((-(m(0, 0) * c4) + m(0, 1) * c2) - m(0, 3) * c0) * r;
    inv(2, 2) = ((m(3, 0) * s4 - m(3, 1) * s2) + m(3, 3) * s0) * r;
    inv(2, 3) = ((-(m(2, 0) * s4) + m(2, 1) * s2) - m(2, 3) * s0) * r;
    inv(3, 0) = ((-(m(1, 0) * c3) + m(1, 1) * c1) - m(1, 2) * c0) * r;
    inv(3, 1) = ((m(0, 0) * c3 - m(0, 1) * c1) + m(0, 2) * c0) * r;
    inv(3, 2) = ((-(m(3, 0) * s3) + m(3, 1) * s1) - m(3, 2) * s0) * r;
    inv(3, 3) = ((m(2, 0) * s3 - m(2, 1) * s1) + m(2, 2) * s0) * r;
    return inv;
}

RotationBasis makeLookAtBasis(const Vector3& from, const Vector3& to)
{
    const float eps = 1e-6f;
    float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;

    RotationBasis b;
    // A direction along Y (within eps) has no horizontal part, so the cross product with the up
    // vector would vanish.
    if (std::fabs(dx) < eps && std::fabs(dz) < eps) {
        if (std::fabs(dy) < eps) {
            b(0, 0) = b(1, 1) = b(2, 2) = 1.0f;
            return b;
        }
        // Looking toward +y: row0 is the x axis, row1 = (0, 0, -1), row2 = (0, 1, 0).
        if (dy > 0.0f) {
            b(0, 0) = 1.0f;
            b(1, 2) = -1.0f;
            b(2, 1) = 1.0f;
            return b;
        }
        if (dy < 0.0f) {
            b(0, 0) = 1.0f;
            b(1, 2) = 1.0f;
            b(2, 1) = -1.0f;
            return b;
        }
        // A NaN dy takes the general path.
    }

    // Unless a value is NaN, |dx| or |dz| is at least 1e-6 here, so len and h are above zero.
    float len = sqrtOf((dx * dx + dy * dy) + dz * dz);
    float nx = dx / len, ny = dy / len, nz = dz / len;
    // row0 = n x (0, -1, 0) normalised; row1 = n x row0; row2 = n.
    float h = sqrtOf(nz * nz + nx * nx);
    float r0x = nz / h, r0y = 0.0f, r0z = -nx / h;
    b(0, 0) = r0x;
    b(0, 1) = r0y;
    b(0, 2) = r0z;
    // For n = (0, 0, 1): row0 = (1, 0, 0) and row1 = (0, 1, 0), giving the identity.
    b(1, 0) = ny * r0z - nz * r0y;
    b(1, 1) = nz * r0x - nx * r0z;
    b(1, 2) = nx * r0y - ny * r0x;
    b(2, 0) = nx;
    b(2, 1) = ny;
    b(2, 2) = nz;
    return b;
}

}
