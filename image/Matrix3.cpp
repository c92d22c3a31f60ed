/*
 * Inverts and multiplies 3x3 float matrices stored row-major, where m[i * 3 + j] is row i, column
 * j.
 */
#include "image/Matrix3.h"

namespace ruvo::imagecompo {

Matrix3Inverse invertMatrix3x3(const Matrix3& matrix)
{
    const float* m = matrix.m;
    // Cofactors of the first row; they also form the first column of the inverse, the transposed
    // cofactor matrix divided by the determinant.
    float c0 = m[4] * m[8] - m[7] * m[5];
    float c1 = m[5] * m[6] - m[3] * m[8];
    float c2 = m[7] * m[3] - m[4] * m[6];
    float det = m[0] * c0 + m[1] * c1 + m[2] * c2;
    Matrix3Inverse result;
    // The negated comparisons reject both a zero determinant and NaN, leaving result.valid false.
    if (!(det > 0 || det < 0))
        return result;
    float t = 1 / det;
    result.valid = true;
    result.matrix = Matrix3 { {
        c0 * t,
        (m[2] * m[7] - m[1] * m[8]) * t,
        (m[1] * m[5] - m[2] * m[4]) * t,
        c1 * t,
        (m[0] * m[8] - m[2] * m[6]) * t,
        (m[2] * m[3] - m[0] * m[5]) * t,
        c2 * t,
        (m[1] * m[6] - m[0] * m[7]) * t,
        (m[0] * m[4] - m[1] * m[3]) * t,
    } };
    return result;
}

Matrix3 multiply(const Matrix3& a, const Matrix3& b)
{
    Matrix3 out;
    // Each entry is row i of a dotted with column j of b, giving a * b.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i * 3 + j] = a.m[i * 3] * b.m[j] + a.m[i * 3 + 1] * b.m[3 + j] + a.m[i * 3 + 2] * b.m[6 + j];
    return out;
}

}
