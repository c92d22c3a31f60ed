#pragma once

#include "layers/motion/Camera3D.h"
#include "scenario/ContextHolder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tyr {

// The state of one camera id: the listeners waiting on it (registration order, not owned) and the
// camera, either of which may be missing.
class Camera3DEntry {
public:
    // Moves an earlier registration of the listener to the end.
    void addListener(Camera3DListener* listener);
    void removeListener(Camera3DListener* listener);
    bool hasListener(const Camera3DListener* listener) const;
    const std::vector<Camera3DListener*>& getListeners() const { return m_listeners; }

    const std::shared_ptr<Camera3D>& getCamera() const { return m_camera; }
    void setCamera(std::shared_ptr<Camera3D> camera) { m_camera = std::move(camera); }
    // Drops the camera and notifies the listeners; nothing without a camera.
    void clearCamera();
    // cameraChanged on every listener in registration order. A listener that a callback removes is not
    // called any more; one that a callback adds waits for the next change.
    void notifyListeners();

private:
    std::vector<Camera3DListener*> m_listeners;
    std::shared_ptr<Camera3D> m_camera;
};

// The numbered cameras of the game. Camera 0 exists after every reset, set up for the default
// viewport so that the plane z = 0 maps one to one onto window pixels. Saved with the game (bare
// data: a count, then id and camera record per camera).
class Camera3DManager final : public ContextHolder {
public:
    Camera3DManager(int32_t defaultWidth, int32_t defaultHeight);
    ~Camera3DManager() override;
    Camera3DManager(const Camera3DManager&) = delete;
    Camera3DManager& operator=(const Camera3DManager&) = delete;

    int32_t getDefaultWidth() const { return m_defaultWidth; }
    int32_t getDefaultHeight() const { return m_defaultHeight; }

    // Erases every entry (listeners included) and creates camera 0 for the default viewport.
    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    // Erases every entry, then reads the cameras; a short record throws ruvo::io::IOFormatException and
    // leaves the manager without any entry.
    bool load(ruvo::io::InputStream& stream) override;

    // A camera with the defaults of the viewport replaces any camera of the id; listeners are told.
    void createCamera(int32_t id, int32_t left, int32_t top, int32_t width, int32_t height);
    // Stores the present values into the id's camera; when something changed (or the camera is new
    // or loaded) its matrices are recomputed once and the listeners told. Nothing without a camera.
    void updateCamera(int32_t id, const Camera3DUpdate& update);
    // Drops every camera (listeners with a camera are told, all stay registered), then creates camera 0.
    void resetCameras();
    // Drops the camera of the id and tells its listeners; nothing when the id has no entry.
    void clearCamera(int32_t id);

    std::shared_ptr<Camera3D> findCamera(int32_t id) const;
    // The camera's view-projection-viewport matrix, or the identity without a camera of that id.
    ruvo::gl::Matrix4 getCameraMatrix(int32_t id) const;

    // The entry of an id, created when absent.
    Camera3DEntry& getEntry(int32_t id) { return m_entries[id]; }
    const Camera3DEntry* findEntry(int32_t id) const;
    void addListener(int32_t id, Camera3DListener* listener) { getEntry(id).addListener(listener); }
    // Nothing when the id or the listener is not there (the entry stays).
    void removeListener(int32_t id, Camera3DListener* listener);
    const std::map<int32_t, Camera3DEntry>& getEntries() const { return m_entries; }

private:
    // cameraChanged on the id's listeners, safe against callbacks that change the manager.
    void notifyEntry(int32_t id);

    std::map<int32_t, Camera3DEntry> m_entries;
    int32_t m_defaultWidth;
    int32_t m_defaultHeight;
};

}
