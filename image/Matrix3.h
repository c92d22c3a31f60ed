#pragma once

#include <cstdint>

namespace ruvo::imagecompo {

// A 3 x 3 matrix of floats m0 to m8, row-major, used with row vectors:
// (x', y', w') = (x, y, 1) x M, so x' = x m0 + y m3 + m6, y' = x m1 + y m4 + m7, w' = x m2 + y m5 + m8.
struct Matrix3 {
    float m[9] {};

    static Matrix3 identity() { return Matrix3 { { 1, 0, 0, 0, 1, 0, 0, 0, 1 } }; }
    bool operator==(const Matrix3&) const = default;
};

// The elements of a Matrix3 truncated toward zero.
struct Matrix3i {
    int32_t m[9] {};
};

struct Matrix3Inverse {
    bool valid { false };
    // Meaningless when valid is false.
    Matrix3 matrix;
};

// The inverse by cofactors in single precision; not valid when the determinant is 0 or not a number.
Matrix3Inverse invertMatrix3x3(const Matrix3& matrix);

// a x b in single precision, each element summed left to right.
Matrix3 multiply(const Matrix3& a, const Matrix3& b);

}
