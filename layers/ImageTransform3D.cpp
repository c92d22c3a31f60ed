/*
 * Builds the matrix that places an image layer in a camera's space. getPlacementMatrix composes
 * the placement from the values array by right-multiplying one step at a time, so with row vectors
 * each step acts after the ones before it. getMatrix then multiplies in the camera matrix when the
 * camera exists and may set the owner's z order. The camera subscription exists only between
 * attach and detach; setCamera moves it, and cameraChanged re-places the owner only in that
 * window.
 */
#include "layers/ImageTransform3D.h"

#include "layers/ImageLayerBase.h"
#include "layers/motion/Camera3DManager.h"

#include <memory>

namespace tyr {

using ruvo::gl::Matrix4;

namespace {

// m becomes m × step: with row vectors a point goes through the steps already in m first, then
// through step.
void multiplyBy(Matrix4& m, const Matrix4& step) { m.setProduct(m, step); }

void translate(Matrix4& m, float x, float y, float z)
{
    // A zero translation is skipped, which saves a matrix product and leaves m unchanged.
    if (x == 0 && y == 0 && z == 0)
        return;
    Matrix4 t;
    t.setTranslation(x, y, z);
    multiplyBy(m, t);
}

enum class Axis { X, Y, Z };

void rotate(Matrix4& m, Axis axis, float degrees)
{
    // A zero angle is skipped for the same reason, so an unrotated layer costs no trigonometry.
    if (degrees == 0)
        return;
    Matrix4 r;
    // For example, 90 degrees gives 90 / 360 × 6.2831855 ≈ 1.5707964 radians.
    float radians = transformRadians(degrees);
    if (axis == Axis::X)
        r.setRotationX(radians);
    else if (axis == Axis::Y)
        r.setRotationY(radians);
    else
        r.setRotationZ(radians);
    multiplyBy(m, r);
}

}

ImageTransform3D::ImageTransform3D(Camera3DManager* cameras)
    : m_cameras(cameras)
{
    // m_cameraId already starts at 0, so the setCamera(0) inside resetValues returns at once here
    // and touches no subscription.
    resetValues();
}

// Detaching removes this listener from the manager before the object is destroyed. After an
// explicit detach this call does nothing.
ImageTransform3D::~ImageTransform3D() { detach(); }

void ImageTransform3D::resetValues()
{
    for (float& v : values)
        v = 0;
    values[SX] = values[SY] = values[SZ] = 1;
    autoOrient = 0;
    autoZEnabled = 0;
    autoZMin = 0;
    autoZMax = kDefaultAutoZMax;
    setCamera(0);
}

void ImageTransform3D::attach(ImageLayerBase& owner)
{
    // A second attach is ignored: the subscription stays single and the first owner is kept.
    if (m_attached)
        return;
    m_owner = &owner;
    m_attached = true;
    // The subscription uses the current m_cameraId, which may have been set while detached.
    if (m_cameras)
        m_cameras->addListener(m_cameraId, this);
}

void ImageTransform3D::detach()
{
    // Calling detach when not attached does nothing, so detach may run more than once.
    if (!m_attached)
        return;
    if (m_cameras)
        m_cameras->removeListener(m_cameraId, this);
    m_attached = false;
    m_owner = nullptr;
}

void ImageTransform3D::setCamera(int32_t id)
{
    // Setting the same id does nothing; without this check the listener would be removed and added
    // again.
    if (id == m_cameraId)
        return;
    // While detached only the id is stored, and attach subscribes under it later.
    if (m_attached && m_cameras) {
        m_cameras->removeListener(m_cameraId, this);
        m_cameras->addListener(id, this);
    }
    m_cameraId = id;
}

void ImageTransform3D::cameraChanged()
{
    // A notification that arrives after detach does nothing.
    if (m_attached && m_owner)
        m_owner->updateTransformMatrix();
}

Matrix4 ImageTransform3D::getPlacementMatrix() const
{
    const float* v = values;
    Matrix4 m;
    m.setIdentity();
    // Order: local offset, minus pivot, scale, rotations Z-Y-X, orientation Z-Y-X, auto-orient,
    // position, move, plus pivot. Example: with pivot (10, 0, 0), scale 2 and all else 0, point
    // (10, 0, 0) goes to (0, 0, 0), stays there, then returns to (10, 0, 0), so the pivot stays
    // fixed.
    translate(m, v[LX], v[LY], v[LZ]);
    translate(m, -v[SOX], -v[SOY], -v[SOZ]);
    if (v[SX] != 1 || v[SY] != 1 || v[SZ] != 1) {
        Matrix4 s;
        s.setScale(v[SX], v[SY], v[SZ], 1);
        multiplyBy(m, s);
    }
    rotate(m, Axis::Z, v[RZ]);
    rotate(m, Axis::Y, v[RY]);
    rotate(m, Axis::X, v[RX]);
    rotate(m, Axis::Z, v[ORZ]);
    rotate(m, Axis::Y, v[ORY]);
    rotate(m, Axis::X, v[ORX]);

    // Without a manager or a matching camera, autoOrient has no effect.
    std::shared_ptr<Camera3D> camera = m_cameras ? m_cameras->findCamera(m_cameraId) : nullptr;
    if (camera && autoOrient == 2) {
        // Turned toward the camera: the basis looking from the eye to the layer's anchor point.
        ruvo::gl::Vector3 anchor { v[X] + v[MX] + v[SOX], v[Y] + v[MY] + v[SOY], v[Z] + v[MZ] + v[SOZ] };
        Matrix4 b;
        b.setRotationBasis(ruvo::gl::makeLookAtBasis({ camera->eyeX, camera->eyeY, camera->eyeZ }, anchor));
        multiplyBy(m, b);
    } else if (camera && autoOrient == 1) {
        // Parallel to the camera's image plane: the inverse (transpose) of the view rotation.
        Matrix4 b;
        b.setIdentity();
        // Only the upper-left 3×3 is transposed; the translation row and the last column stay as
        // in the identity.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                b(i, j) = camera->viewMatrix(j, i);
        multiplyBy(m, b);
    }

    translate(m, v[X], v[Y], v[Z]);
    translate(m, v[MX], v[MY], v[MZ]);
    translate(m, v[SOX], v[SOY], v[SOZ]);
    return m;
}

Matrix4 ImageTransform3D::getMatrix(ImageLayerBase& owner)
{
    bool haveCamera = m_cameras && m_cameras->findCamera(m_cameraId);
    Matrix4 m = getPlacementMatrix();
    // The camera matrix comes last, so it acts on the placed point.
    if (haveCamera)
        m.setProduct(m, m_cameras->getCameraMatrix(m_cameraId));
    // When min equals max, or auto z is off, the owner's z order is left untouched.
    if (autoZEnabled != 0 && autoZMin != autoZMax)
        updateAutoZ(owner, m, haveCamera);
    return m;
}

void ImageTransform3D::updateAutoZ(ImageLayerBase& owner, const Matrix4& m, bool haveCamera)
{
    // Without a camera, z falls back to autoZMax.
    int32_t z = autoZMax;
    if (haveCamera) {
        // The centre of the source rectangle is transformed with z = 0 and w = 1, so only rows 0,
        // 1 and 3 are used and there is no perspective division. For example, rect (0, 0, 100, 50)
        // gives the centre (50, 25).
        ruvo::imagecompo::Rect r = owner.getSourceRect();
        float cx = float(r.x) + float(r.width) * 0.5f;
        float cy = float(r.y) + float(r.height) * 0.5f;
        float x = cx * m(0, 0) + cy * m(1, 0) + m(3, 0);
        float y = cx * m(0, 1) + cy * m(1, 1) + m(3, 1);
        float depth = cx * m(0, 2) + cy * m(1, 2) + m(3, 2);
        const float far = Camera3D::kFar;
        // X and Y only break ties between layers at equal depth.
        double t = double((x / far + y / far) / 65536.0f + depth / far);
        // t maps linearly into the range: with min 0, max 1000 and t 0.25, v is 250. Below min
        // clamps to min; max or above, or NaN, gives max.
        double v = double(autoZMin) + (double(autoZMax) - double(autoZMin)) * t;
        if (v < autoZMin)
            z = autoZMin;
        else if (!(v < autoZMax))
            z = autoZMax;
        else
            z = ruvo::core::truncateToInt(v);
    }
    // setZOrder is called only when the value differs, which avoids a needless re-sort.
    if (z != owner.getZOrder())
        owner.setZOrder(z);
}

}
