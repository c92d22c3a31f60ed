/*
 * Keeps the numbered cameras in an id-ordered map of entries, where each entry holds an optional
 * camera and its listeners. Creating, updating, clearing and loading a camera store it through
 * getEntry and then call notifyEntry. notifyEntry looks the entry up again before each callback,
 * so a listener may change the manager while it is being called. save and load write or read only
 * the entries that have a camera. The entries that hold only listeners stay unsaved.
 */
#include "layers/motion/Camera3DManager.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"

#include <algorithm>
#include <utility>

namespace tyr {

// A null listener is ignored. Removing it first keeps a single registration per listener.
void Camera3DEntry::addListener(Camera3DListener* listener)
{
    if (!listener)
        return;
    removeListener(listener);
    m_listeners.push_back(listener);
}

void Camera3DEntry::removeListener(Camera3DListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

bool Camera3DEntry::hasListener(const Camera3DListener* listener) const
{
    return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

void Camera3DEntry::clearCamera()
{
    if (!m_camera)
        return;
    m_camera.reset();
    notifyListeners();
}

void Camera3DEntry::notifyListeners()
{
    // Walks a copy, so callbacks may change the list; each listener is checked against the live list.
    std::vector<Camera3DListener*> listeners = m_listeners;
    for (Camera3DListener* listener : listeners)
        if (hasListener(listener))
            listener->cameraChanged();
}

// reset runs here so that camera 0 exists from construction on.
Camera3DManager::Camera3DManager(int32_t defaultWidth, int32_t defaultHeight)
    : m_defaultWidth(defaultWidth)
    , m_defaultHeight(defaultHeight)
{
    reset();
}

Camera3DManager::~Camera3DManager() = default;

// Clearing the map also drops every registered listener, not just the cameras.
bool Camera3DManager::reset()
{
    m_entries.clear();
    createCamera(0, 0, 0, m_defaultWidth, m_defaultHeight);
    return true;
}

// The first pass counts the same entries that the second pass writes. For entries {0: camera, 3:
// listeners only, 5: camera} the count is 2, followed by the records for 0 and then 5, in
// ascending id order.
void Camera3DManager::save(ruvo::io::OutputStream& stream)
{
    uint32_t count = 0;
    for (const auto& entry : m_entries)
        if (entry.second.getCamera())
            ++count;
    ruvo::io::writeUInt32(stream, count);
    for (const auto& [id, entry] : m_entries) {
        if (!entry.getCamera())
            continue;
        ruvo::io::writeInt32(stream, id);
        entry.getCamera()->write(stream);
    }
}

bool Camera3DManager::load(ruvo::io::InputStream& stream)
{
    m_entries.clear();
    uint32_t count = ruvo::io::readUInt32(stream);
    // Read whole before anything is stored, so a short record leaves no entry behind.
    std::vector<std::pair<int32_t, std::shared_ptr<Camera3D>>> cameras;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id = ruvo::io::readInt32(stream);
        cameras.emplace_back(id, readCamera3D(stream));
    }
    for (auto& [id, camera] : cameras) {
        getEntry(id).setCamera(std::move(camera));
        notifyEntry(id);
    }
    return true;
}

// update() runs before the camera is stored, so the listeners already see its computed matrices.
void Camera3DManager::createCamera(int32_t id, int32_t left, int32_t top, int32_t width, int32_t height)
{
    std::shared_ptr<Camera3D> camera = Camera3D::createDefault(left, top, width, height);
    camera->update();
    getEntry(id).setCamera(std::move(camera));
    notifyEntry(id);
}

void Camera3DManager::updateCamera(int32_t id, const Camera3DUpdate& update)
{
    // getEntry creates an entry for an unknown id, even when the update then stops for lack of a
    // camera.
    Camera3DEntry& entry = getEntry(id);
    std::shared_ptr<Camera3D> camera = entry.getCamera();
    if (!camera)
        return;
    // A field counts as changed only when it is present and not equal by ==. A NaN value therefore
    // always marks the camera changed.
    auto store = [&camera](const auto& field, auto& value) {
        if (field.present && !(value == field.value)) {
            value = field.value;
            camera->changed = true;
        }
    };
    store(update.left, camera->left);
    store(update.top, camera->top);
    store(update.width, camera->width);
    store(update.height, camera->height);
    store(update.fovY, camera->fovY);
    store(update.eyeX, camera->eyeX);
    store(update.eyeY, camera->eyeY);
    store(update.eyeZ, camera->eyeZ);
    store(update.rx, camera->rx);
    store(update.ry, camera->ry);
    store(update.rz, camera->rz);
    store(update.orx, camera->orx);
    store(update.ory, camera->ory);
    store(update.orz, camera->orz);
    store(update.targetX, camera->targetX);
    store(update.targetY, camera->targetY);
    store(update.targetZ, camera->targetZ);
    store(update.autoOrientMode, camera->autoOrientMode);
    // changed may already be set before this call, and then the matrices are recomputed even when
    // nothing was stored.
    if (!camera->changed)
        return;
    camera->update();
    // Cleared after the recompute, so the next update recomputes only on new changes.
    camera->changed = false;
    notifyEntry(id);
}

void Camera3DManager::resetCameras()
{
    // By id: a listener's callback may add entries while this runs.
    std::vector<int32_t> ids;
    for (const auto& entry : m_entries)
        if (entry.second.getCamera())
            ids.push_back(entry.first);
    for (int32_t id : ids)
        clearCamera(id);
    // Replaces anything a listener callback put under id 0 during the clears.
    createCamera(0, 0, 0, m_defaultWidth, m_defaultHeight);
}

void Camera3DManager::clearCamera(int32_t id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->second.getCamera())
        return;
    // The entry stays in the map with its listeners. Only the camera goes.
    it->second.setCamera(nullptr);
    notifyEntry(id);
}

void Camera3DManager::notifyEntry(int32_t id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    // Walks a copy and looks the entry up again before each call: a callback may remove listeners,
    // add them, or even reset the manager.
    std::vector<Camera3DListener*> listeners = it->second.getListeners();
    for (Camera3DListener* listener : listeners) {
        it = m_entries.find(id);
        if (it == m_entries.end())
            return;
        if (it->second.hasListener(listener))
            listener->cameraChanged();
    }
}

std::shared_ptr<Camera3D> Camera3DManager::findCamera(int32_t id) const
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->second.getCamera();
}

// A copy of the stored matrix. Later camera updates do not reach the caller's value.
ruvo::gl::Matrix4 Camera3DManager::getCameraMatrix(int32_t id) const
{
    if (std::shared_ptr<Camera3D> camera = findCamera(id))
        return camera->viewProjectionViewportMatrix;
    ruvo::gl::Matrix4 identity;
    identity.setIdentity();
    return identity;
}

// Points into the map node. The pointer stays valid until reset or load clears the map.
const Camera3DEntry* Camera3DManager::findEntry(int32_t id) const
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second;
}

void Camera3DManager::removeListener(int32_t id, Camera3DListener* listener)
{
    auto it = m_entries.find(id);
    if (it != m_entries.end())
        it->second.removeListener(listener);
}

}
