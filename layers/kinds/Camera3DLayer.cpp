/*
 * Binds a picture-less layer to one camera of the camera manager. Values set on the layer are only
 * recorded in m_pending, and getValue returns a pending value before anything else. update takes
 * the camera id first, so the other values reach the newly chosen camera. It then turns the
 * pending camera values into one Camera3DUpdate and clears the set. Ids 25 to 42 are read live
 * from the camera. Saving writes only ids 0 to 24, because the camera manager saves the camera.
 */
#include "layers/kinds/Camera3DLayer.h"

#include "layers/kinds/LayerRecords.h"
#include "layers/motion/Camera3D.h"
#include "layers/motion/Camera3DManager.h"

#include <cmath>

namespace tyr {

namespace {

constexpr char kTag[4] = { 'C', 'a', 'm', 'r' };
constexpr uint32_t kVersion = 0;
// The record holds the values of ids 0 to 24.
constexpr int kSavedCount = CameraLayerAttr::CameraId + 1;

// The rows are ids 24 to 42 in enum order, and getAttributeDescriptor indexes them by id - 24, so
// the order must match.
const LayerAttributeDescriptor kCameraDescriptors[] = {
    { "CAMERA_ID", true, 0, 1 },
    { "VIEW_LEFT", false, 0, 1 },
    { "VIEW_TOP", false, 0, 1 },
    { "VIEW_WIDTH", false, 0, 1 },
    { "VIEW_HEIGHT", false, 0, 1 },
    { "FOV_Y", false, 0, 10 },
    { "EYE_X", false, 0, 2048 },
    { "EYE_Y", false, 0, 2048 },
    { "EYE_Z", false, 0, 2048 },
    { "RX", false, 0, 10 },
    { "RY", false, 0, 10 },
    { "RZ", false, 0, 10 },
    { "ORX", false, 0, 10 },
    { "ORY", false, 0, 10 },
    { "ORZ", false, 0, 10 },
    { "TARGET_X", false, 0, 2048 },
    { "TARGET_Y", false, 0, 2048 },
    { "TARGET_Z", false, 0, 2048 },
    { "AUTO_ORIENT_MODE", true, 0, 1 },
};

// The camera's value of attribute 25 to 42.
double cameraValue(const Camera3D& c, int id)
{
    using namespace CameraLayerAttr;
    switch (id) {
    case ViewLeft: return c.left;
    case ViewTop: return c.top;
    case ViewWidth: return c.width;
    case ViewHeight: return c.height;
    case FovY: return c.fovY;
    case EyeX: return c.eyeX;
    case EyeY: return c.eyeY;
    case EyeZ: return c.eyeZ;
    case RX: return c.rx;
    case RY: return c.ry;
    case RZ: return c.rz;
    case ORX: return c.orx;
    case ORY: return c.ory;
    case ORZ: return c.orz;
    case TargetX: return c.targetX;
    case TargetY: return c.targetY;
    case TargetZ: return c.targetZ;
    case AutoOrientMode: return c.autoOrientMode;
    default: return 0;
    }
}

}

Camera3DLayer::Camera3DLayer(Camera3DManager& cameras)
    : m_cameras(cameras)
{
}

Camera3DLayer::~Camera3DLayer() = default;

const LayerAttributeDescriptor* Camera3DLayer::getAttributeDescriptor(int id) const
{
    // Id 30 maps to row 6, EYE_X; ids below 24 use the common table.
    if (id >= CameraLayerAttr::CameraId && id < CameraLayerAttr::Count)
        return &kCameraDescriptors[id - CameraLayerAttr::CameraId];
    return getLayerAttributeDescriptor(id);
}

double Camera3DLayer::getValue(int id)
{
    // Ids out of range read 0 without looking at the pending set.
    if (id < 0 || id >= CameraLayerAttr::Count)
        return 0;
    if (m_pending.isSet(id))
        return m_pending.get(id);
    if (id == CameraLayerAttr::CameraId)
        return m_cameraId;
    // Common ids 0 to 23 that are not pending read 0, since nothing else holds them.
    if (id < CameraLayerAttr::ViewLeft)
        return 0;
    // The camera is looked up by id on each read; a missing camera reads 0.
    std::shared_ptr<Camera3D> camera = m_cameras.findCamera(m_cameraId);
    return camera ? cameraValue(*camera, id) : 0.0;
}

void Camera3DLayer::setValue(int id, double value)
{
    m_pending.set(id, value);
}

void Camera3DLayer::update()
{
    using namespace CameraLayerAttr;
    if (m_pending.isSet(CameraId))
        m_cameraId = floorValue(m_pending.get(CameraId));
    Camera3DUpdate change;
    // ints is indexed by id - 25 for ids 25 to 28 and floats by id - 29 for ids 29 to 41, e.g.
    // EYE_Y (31) is floats[2], eyeY; both orders must follow the enum.
    Camera3DUpdate::Field<int32_t>* ints[] = { &change.left, &change.top, &change.width, &change.height };
    Camera3DUpdate::Field<float>* floats[] = { &change.fovY, &change.eyeX, &change.eyeY, &change.eyeZ, &change.rx,
        &change.ry, &change.rz, &change.orx, &change.ory, &change.orz, &change.targetX, &change.targetY,
        &change.targetZ };
    bool any = false;
    for (int id = ViewLeft; id <= AutoOrientMode; ++id) {
        if (!m_pending.isSet(id))
            continue;
        any = true;
        double value = m_pending.get(id);
        if (id <= ViewHeight)
            ints[id - ViewLeft]->set(truncateValue(value));
        else if (id == AutoOrientMode)
            change.autoOrientMode.set(truncateValue(value));
        else
            floats[id - FovY]->set(floatValue(value));
    }
    // All pending values are cleared, including common ids 0 to 23, which are dropped.
    m_pending.clear();
    // The manager is called only when a camera value was pending; a lone CAMERA_ID change just
    // rebinds the layer.
    if (any)
        m_cameras.updateCamera(m_cameraId, change);
}

void Camera3DLayer::save(ruvo::io::OutputStream& stream)
{
    // Ids 0 to 24 are saved: the common ones read 0 unless pending, and id 24 is the camera id.
    writeAttributeRecord(stream, kTag, kVersion, *this, kSavedCount);
}

std::shared_ptr<ManagedLayer> Camera3DLayerType::create()
{
    return std::make_shared<Camera3DLayer>(m_cameras);
}

std::shared_ptr<ManagedLayer> Camera3DLayerType::createFromStream(ruvo::io::InputStream& stream)
{
    auto layer = std::make_shared<Camera3DLayer>(m_cameras);
    // The common values are accepted and ignored; the camera keeps its own saved values.
    if (!readAttributeRecord(stream, kTag, kVersion, *layer, kSavedCount))
        return nullptr;
    return layer;
}

}
