#include "layers/ImageTransform.h"

#include "layers/ImageLayerBase.h"

#include <cmath>

namespace tyr {

using ruvo::gl::Matrix4;

namespace {

void translate(Matrix4& m, float x, float y)
{
    if (x == 0 && y == 0)
        return;
    Matrix4 t;
    t.setTranslation(x, y, 0);
    m.setProduct(m, t);
}

}

Matrix4 ImageTransformAffine::computeMatrix() const
{
    Matrix4 m;
    m.setIdentity();
    translate(m, localX, localY);
    translate(m, -sox, -soy);
    if (sx != 1 || sy != 1) {
        Matrix4 s;
        s.setScale(sx, sy, 1, 1);
        m.setProduct(m, s);
    }
    if (skx != 0 || sky != 0) {
        // x' = x + y tan(SKX), y' = y + x tan(SKY).
        Matrix4 k;
        k.setIdentity();
        k(0, 1) = float(std::tan(double(transformRadians(sky))));
        k(1, 0) = float(std::tan(double(transformRadians(skx))));
        m.setProduct(m, k);
    }
    if (angle != 0) {
        Matrix4 r;
        r.setRotationZ(transformRadians(angle));
        m.setProduct(m, r);
    }
    translate(m, sox, soy);
    translate(m, moveX, moveY);
    return m;
}

Matrix4 ImageTransformFree::getMatrix(ImageLayerBase& owner)
{
    return computeMatrix(corners, owner.getSourceRect());
}

Matrix4 ImageTransformFree::computeMatrix(const float p[8], const ruvo::imagecompo::Rect& rect)
{
    // H maps the unit square, [u v 1] x H; worked out in double, stored as float.
    double h[3][3] = {};
    const double p0x = p[0], p0y = p[1], p1x = p[2], p1y = p[3], p2x = p[4], p2y = p[5], p3x = p[6], p3y = p[7];
    double w = rect.width, hgt = rect.height;
    Matrix4 result;
    result.setZero();
    if (std::fabs(w) < 1e-6 || std::fabs(hgt) < 1e-6) {
        // A rectangle without area: every point goes to P0.
        h[2][0] = p0x;
        h[2][1] = p0y;
        h[2][2] = 1;
    } else {
        double sx = p0x - p1x + p2x - p3x;
        double sy = p0y - p1y + p2y - p3y;
        double unit[3][3] = {};
        if (std::fabs(sx) <= 1e-6 && std::fabs(sy) <= 1e-6) {
            // A parallelogram: (u, v) -> P0 + u (P1 - P0) + v (P2 - P1).
            unit[0][0] = p1x - p0x, unit[0][1] = p1y - p0y;
            unit[1][0] = p2x - p1x, unit[1][1] = p2y - p1y;
            unit[2][0] = p0x, unit[2][1] = p0y, unit[2][2] = 1;
        } else {
            // Strictly convex: the cross products at the four corners are non-zero and of one sign
            // (either orientation; a mirrored quadrilateral draws mirrored).
            const double xs[4] = { p0x, p1x, p2x, p3x }, ys[4] = { p0y, p1y, p2y, p3y };
            int positive = 0, negative = 0;
            for (int i = 0; i < 4; ++i) {
                int j = (i + 1) % 4, k = (i + 2) % 4;
                double cross = (xs[j] - xs[i]) * (ys[k] - ys[j]) - (ys[j] - ys[i]) * (xs[k] - xs[j]);
                positive += cross > 0;
                negative += cross < 0;
            }
            double dx1 = p1x - p2x, dx2 = p3x - p2x, dy1 = p1y - p2y, dy2 = p3y - p2y;
            double den = dx1 * dy2 - dy1 * dx2;
            if ((positive != 4 && negative != 4) || std::fabs(den) <= 1e-6) {
                result(2, 2) = 1; // the zero mapping, z still passing through
                return result;
            }
            double g = (sx * dy2 - sy * dx2) / den;
            double hh = (dx1 * sy - dy1 * sx) / den;
            unit[0][0] = p1x - p0x + g * p1x, unit[0][1] = p1y - p0y + g * p1y, unit[0][2] = g;
            unit[1][0] = p3x - p0x + hh * p3x, unit[1][1] = p3y - p0y + hh * p3y, unit[1][2] = hh;
            unit[2][0] = p0x, unit[2][1] = p0y, unit[2][2] = 1;
        }
        // The rectangle to the unit square first: u = (px - x) / w, v = (py - y) / h.
        const double r[3][3] = { { 1 / w, 0, 0 }, { 0, 1 / hgt, 0 }, { -rect.x / w, -rect.y / hgt, 1 } };
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                h[i][j] = r[i][0] * unit[0][j] + r[i][1] * unit[1][j] + r[i][2] * unit[2][j];
    }
    // z passes through unchanged.
    result(0, 0) = float(h[0][0]), result(0, 1) = float(h[0][1]), result(0, 3) = float(h[0][2]);
    result(1, 0) = float(h[1][0]), result(1, 1) = float(h[1][1]), result(1, 3) = float(h[1][2]);
    result(2, 2) = 1;
    result(3, 0) = float(h[2][0]), result(3, 1) = float(h[2][1]), result(3, 3) = float(h[2][2]);
    return result;
}

}
