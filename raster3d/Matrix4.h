#pragma once

#include <optional>

namespace ruvo::gl {

// A point or direction.
struct Vector3 {
    float x { 0 };
    float y { 0 };
    float z { 0 };
};

// The upper-left 3x3 block of a rotation, row-major; row i is the image of the i-th axis.
struct RotationBasis {
    float e[9] {};

    float& operator()(int row, int column) { return e[row * 3 + column]; }
    float operator()(int row, int column) const { return e[row * 3 + column]; }
};

// A 4x4 single-precision matrix, row-major (element (r, c) at index 4r + c). Points are row vectors
// multiplied on the left (v' = v x M), so a translation lives in row 3 and in A x B, A applies first.
// Every set operation overwrites all 16 elements and returns the matrix, so calls chain.
struct Matrix4 {
    float e[16] {};

    float& operator()(int row, int column) { return e[row * 4 + column]; }
    float operator()(int row, int column) const { return e[row * 4 + column]; }

    Matrix4& setZero();
    Matrix4& setIdentity();
    Matrix4& setTranslation(float tx, float ty, float tz);
    // Diagonal (sx, sy, sz, sw); sw is a real fourth factor.
    Matrix4& setScale(float sx, float sy, float sz, float sw);
    // Rotations by an angle in radians; sin and cos are taken in double and rounded to float.
    Matrix4& setRotationX(float angle);
    Matrix4& setRotationY(float angle);
    Matrix4& setRotationZ(float angle);
    Matrix4& setRotationBasis(const RotationBasis& basis);
    // this = a x b. Reads every input element before writing, so this may be a, b or both.
    Matrix4& setProduct(const Matrix4& a, const Matrix4& b);

    bool operator==(const Matrix4&) const = default;
};

// result = a x b, stored row by row; result may be a, but must not be b. Returns result.
Matrix4& multiplyMatrix(Matrix4& result, const Matrix4& a, const Matrix4& b);

// The inverse by cofactors, or nothing when the determinant is +0, -0 or NaN (no tolerance).
std::optional<Matrix4> invertMatrix(const Matrix4& m);

// A right-handed orthonormal basis whose third row points from `from` toward `to`, with (0, -1, 0) as the
// reference up vector. Directions within 1e-6 of the Y axis (or of zero) take fixed bases.
RotationBasis makeLookAtBasis(const Vector3& from, const Vector3& to);

}
