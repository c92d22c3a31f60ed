/*
 * Builds, updates and stores 3D cameras. createDefault places the eye so that the plane z = 0 maps
 * one to one onto window pixels. update composes six rotations and, when autoOrientMode is 1, a
 * look-at basis into the view matrix, then multiplies view, perspective projection and viewport
 * into one matrix. write and readCamera3D use the same 72-byte field order, and reading recomputes
 * the matrices at once.
 */
#include "layers/motion/Camera3D.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"

#include <cmath>

namespace tyr {

using ruvo::gl::Matrix4;

namespace {

constexpr float kPi = 3.1415927f;

struct Matrix3 {
    float e[3][3] {};
};

// Element (i, j) is row i of a dotted with column j of b.
Matrix3 multiply(const Matrix3& a, const Matrix3& b)
{
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.e[i][j] = a.e[i][0] * b.e[0][j] + a.e[i][1] * b.e[1][j] + a.e[i][2] * b.e[2][j];
    return r;
}

// The conversion to radians is done in float, sine and cosine in double, and both are narrowed
// back; 90 gives s ≈ 1, c ≈ 0.
void sinCos(float degrees, float& s, float& c)
{
    double radians = double(degrees * kPi / 180.0f);
    s = float(std::sin(radians));
    c = float(std::cos(radians));
}

// The camera's elementary rotations (the transposes of the rasterizer's).
Matrix3 rotationX(float degrees)
{
    float s, c;
    sinCos(degrees, s, c);
    return { { { 1, 0, 0 }, { 0, c, -s }, { 0, s, c } } };
}

Matrix3 rotationY(float degrees)
{
    float s, c;
    sinCos(degrees, s, c);
    return { { { c, 0, s }, { 0, 1, 0 }, { -s, 0, c } } };
}

Matrix3 rotationZ(float degrees)
{
    float s, c;
    sinCos(degrees, s, c);
    return { { { c, -s, 0 }, { s, c, 0 }, { 0, 0, 1 } } };
}

}

std::shared_ptr<Camera3D> Camera3D::createDefault(int32_t left, int32_t top, int32_t width, int32_t height)
{
    auto camera = std::make_shared<Camera3D>();
    camera->changed = true;
    camera->left = left;
    camera->top = top;
    camera->width = width;
    camera->height = height;
    camera->fovY = 30.2209f;
    camera->eyeX = float(width) * 0.5f + float(left);
    camera->eyeY = float(height) * 0.5f + float(top);
    // 0.26372… rad is half of fovY, so the eye sits where the viewport height exactly fills the
    // field of view; height 600 gives eyeZ ≈ −300 / 0.27 ≈ −1111.
    camera->eyeZ = 0.0f - (float(height) * 0.5f) / float(std::tan(0.2637270987033844));
    camera->targetX = camera->eyeX;
    camera->targetY = camera->eyeY;
    camera->targetZ = 0;
    camera->autoOrientMode = 1;
    return camera;
}

void Camera3D::update()
{
    // A = Qx(orx) Qy(ory) Qz(orz) Qx(rx) Qy(ry) Qz(rz), multiplied from the left.
    Matrix3 a = rotationX(orx);
    a = multiply(a, rotationY(ory));
    a = multiply(a, rotationZ(orz));
    a = multiply(a, rotationX(rx));
    a = multiply(a, rotationY(ry));
    a = multiply(a, rotationZ(rz));
    // b starts as the rotation product; in look-at mode it is premultiplied by lt, the transpose
    // of the basis.
    Matrix3 b = a;
    if (autoOrientMode == 1) {
        ruvo::gl::RotationBasis look = ruvo::gl::makeLookAtBasis({ eyeX, eyeY, eyeZ }, { targetX, targetY, targetZ });
        Matrix3 lt;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                lt.e[i][j] = look(j, i);
        b = multiply(lt, a);
    }

    Matrix4 view;
    view.setIdentity();
    const float eye[3] = { eyeX, eyeY, eyeZ };
    // The rotation fills the upper-left 3×3. Row 3 holds −(eye · column j of b), so a point taken
    // as a row vector times the matrix has the eye land at the origin.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            view(i, j) = b.e[i][j];
    for (int j = 0; j < 3; ++j)
        view(3, j) = -(eye[0] * b.e[0][j] + eye[1] * b.e[1][j] + eye[2] * b.e[2][j]);
    viewMatrix = view;

    // sy = 1/tan(fovY/2), and sx scales it by height/width; 800×600 gives sx = 0.75·sy.
    float t = float(std::tan(double(fovY * kPi / 180.0f * 0.5f)));
    float sy = 1.0f / t;
    float sx = (float(height) / float(width)) * sy;
    Matrix4 projection;
    projection.setZero();
    projection(0, 0) = sx;
    projection(1, 1) = sy;
    // From kNear 30 and kFar 30000: 30000/29970 ≈ 1.001001 and −30·30000/29970 ≈ −30.03003, and
    // (2,3) = 1 copies view depth into w. Depth is 0 at distance 30 and (30030.03 − 30.03)/30000 =
    // 1 at 30000.
    projection(2, 2) = 1.001001f;
    projection(2, 3) = 1.0f;
    projection(3, 2) = -30.03003f;

    Matrix4 viewport;
    viewport.setIdentity();
    // Maps −1..1 to the viewport; left 0 and width 800 give scale 400 and offset 400, with y not
    // flipped.
    viewport(0, 0) = float(width) / 2;
    viewport(1, 1) = float(height) / 2;
    viewport(3, 0) = float(left) + float(width) / 2;
    viewport(3, 1) = float(top) + float(height) / 2;

    Matrix4 m;
    // A world point passes through view, then projection, then viewport.
    m.setProduct(view, projection);
    viewProjectionViewportMatrix.setProduct(m, viewport);
}

void Camera3D::write(ruvo::io::OutputStream& stream) const
{
    // Four int32, thirteen floats and one int32 make the 72 bytes that readCamera3D reads in the
    // same order.
    ruvo::io::writeInt32(stream, left);
    ruvo::io::writeInt32(stream, top);
    ruvo::io::writeInt32(stream, width);
    ruvo::io::writeInt32(stream, height);
    for (float v : { fovY, eyeX, eyeY, eyeZ, rx, ry, rz, orx, ory, orz, targetX, targetY, targetZ })
        ruvo::io::writeFloat(stream, v);
    ruvo::io::writeInt32(stream, autoOrientMode);
}

std::shared_ptr<Camera3D> readCamera3D(ruvo::io::InputStream& stream)
{
    auto camera = std::make_shared<Camera3D>();
    camera->left = ruvo::io::readInt32(stream);
    camera->top = ruvo::io::readInt32(stream);
    camera->width = ruvo::io::readInt32(stream);
    camera->height = ruvo::io::readInt32(stream);
    for (float* v : { &camera->fovY, &camera->eyeX, &camera->eyeY, &camera->eyeZ, &camera->rx, &camera->ry,
             &camera->rz, &camera->orx, &camera->ory, &camera->orz, &camera->targetX, &camera->targetY,
             &camera->targetZ })
        *v = ruvo::io::readFloat(stream);
    camera->autoOrientMode = ruvo::io::readInt32(stream);
    // Unlike createDefault, a read camera gets its matrices computed at once.
    camera->changed = true;
    camera->update();
    return camera;
}

}
