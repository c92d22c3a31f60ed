#pragma once

#include "core/AnimationTargetElement.h"
#include "layers/LayerAttributes.h"
#include "layers/ManagedLayer.h"
#include "layers/motion/Camera3D.h"
#include "raster3d/Matrix4.h"
#include "scene3d/MeshDrawing.h"
#include "ui/InputableComponent.h"

#include <cstdint>
#include <memory>

namespace ruvo::gl::r3m {
struct R3MModel;
struct R3MRenderState;
}

namespace tyr {

class Camera3DManager;
class Mesh3DLayer;
class VyrReader;

// Attribute ids of the mesh layer: the common ids 0 to 17, then its own.
namespace Mesh3DAttr {
enum : int {
    Interpolation = 29,
    CameraId = 45,
    X = 46, Y = 47, Z = 48,
    MX = 49, MY = 50, MZ = 51,
    LX = 52, LY = 53, LZ = 54,
    SOX = 55, SOY = 56, SOZ = 57,
    SX = 58, SY = 59, SZ = 60,
    RX = 61, RY = 62, RZ = 63,
    ORX = 64, ORY = 65, ORZ = 66,
    AutoOrient = 67,
    AutoZEnabled = 68,
    AutoZMin = 69,
    AutoZMax = 70,
    DepthTestEnabled = 71,
    MeshSrc = 72,
    Count = 73,
};
}

// The pending values of a mesh layer, and the operand set of the mesh layer commands (ids 0 to 72).
class Mesh3DLayerAttributeSet : public BasicLayerAttributeSet<Mesh3DAttr::Count> {
public:
    // The common defaults (ids 0 to 23) for every id that is not set; Z gets z.
    static void setDefaults(Mesh3DLayerAttributeSet& set, double z) { set.BasicLayerAttributeSet::setDefaults(z); }
    // Hands every set value to the layer in ascending id order, then applies them.
    static void applyTo(Mesh3DLayer& layer, const Mesh3DLayerAttributeSet& set);
};

// A script layer that shows one 3D model, read from a "mesh3d" resource stored as "file-gar" (an r3m entry
// of a GAR archive), placed by its 3D attributes and seen through one camera. Its component rectangle is the
// projected bounding box of the model. Create it with makeComponentLayer (the layer type does).
class Mesh3DLayer final : public ruvo::imagecompo::InputableComponent,
                          public ruvo::animation::AnimationTargetElement,
                          public ManagedLayer,
                          public Camera3DListener {
public:
    static constexpr const char* TypeName = "Mesh3DLayer";
    static constexpr uint32_t RecordTag = 0x4C44334D; // "M3DL"
    static constexpr int32_t RecordVersion = 0;

    // Neither is owned; both must outlive the layer (either may be null).
    Mesh3DLayer(VyrReader* resources, Camera3DManager* cameras);
    ~Mesh3DLayer() override;

    // ManagedLayer
    const char* getTypeName() const override { return TypeName; }
    ruvo::imagecompo::Component* getComponent() override { return this; }
    ruvo::animation::AnimationTargetElement* getAnimationTarget() override { return this; }
    // The "M3DL" record: tag, version 0, and getValue of every id 0 to 72 as a double.
    void save(ruvo::io::OutputStream& stream) override;
    const LayerAttributeDescriptor* getAttributeDescriptor(int id) const override;

    // AnimationTargetElement
    double get(int id) override { return getValue(id); }
    void set(int id, double value) override { setValue(id, value); }
    void apply() override { update(); }

    double getValue(int id);
    // Ids above 72 are ignored; the others wait for update.
    void setValue(int id, double value);
    // Applies the pending values: the model, the component values, the drawing values, the 3D placement and
    // the camera, then rebuilds the matrix and the rectangle when something of them changed.
    void update();

    // Camera3DListener: the followed camera moved.
    void cameraChanged() override { rebuildWorldMatrix(); }

    // Component: draws the model.
    void paintContent(ruvo::screen2d::Canvas& canvas) override { draw(canvas); }
    void draw(ruvo::screen2d::Canvas& canvas);

    // Loads the model of resource s, with its textures; a failure keeps the current model and source.
    void setMeshSource(int32_t s);
    // Follows the camera of id c.
    void setCameraId(int32_t c);
    // The layer matrix from the 3D attributes and the camera, and the component rectangle from it.
    void rebuildWorldMatrix();

    // State for the owner and for tests.
    int32_t getMeshSource() const { return m_meshSource; }
    int32_t getCameraId() const { return m_cameraId; }
    int32_t getOpacity() const { return m_opacity; }
    const ruvo::gl::Matrix4& getLayerMatrix() const { return m_layerMatrix; }
    const std::shared_ptr<ruvo::gl::r3m::R3MModel>& getModel() const { return m_model; }
    const ruvo::gl::r3m::ModelBounds& getModelBounds() const { return m_bounds; }

private:
    std::shared_ptr<ruvo::gl::r3m::R3MModel> loadMesh(int32_t s);
    float& floatField(int id);
    int32_t& intField(int id);

    VyrReader* m_resources;
    Camera3DManager* m_cameras;
    Mesh3DLayerAttributeSet m_pending;
    int32_t m_blendMode { 0 };
    int32_t m_opacity { 255 };
    int32_t m_interpolation { 0 };
    bool m_cameraAttached { false };
    int32_t m_cameraId { 0 };
    // X, Y, Z, MX, MY, MZ, LX, LY, LZ, SOX, SOY, SOZ, SX, SY, SZ, RX, RY, RZ, ORX, ORY, ORZ (ids 46 to 66).
    float m_floats[21] {};
    // AUTO_ORIENT, AUTO_Z_ENABLED, AUTO_Z_MIN, AUTO_Z_MAX (ids 67 to 70).
    int32_t m_ints[4] { 0, 0, 0, 0x3FFFFFFF };
    int32_t m_depthTest { 1 };
    ruvo::gl::Matrix4 m_layerMatrix;
    int32_t m_meshSource { -1 };
    std::shared_ptr<ruvo::gl::r3m::R3MModel> m_model;
    std::shared_ptr<ruvo::gl::r3m::R3MRenderState> m_renderState;
    ruvo::gl::r3m::ModelBounds m_bounds {};
};

// The factory of mesh layers, registered with the layer manager under "Mesh3DLayer".
class Mesh3DLayerType final : public ManagedLayerType {
public:
    Mesh3DLayerType(VyrReader* resources, Camera3DManager* cameras) : m_resources(resources), m_cameras(cameras) {}

    std::shared_ptr<ManagedLayer> create() override;
    // A layer loaded from an "M3DL" record; none for another tag or version. A short record throws
    // ruvo::io::IOFormatException.
    std::shared_ptr<ManagedLayer> createFromStream(ruvo::io::InputStream& stream) override;
    const char* getTypeName() const override { return Mesh3DLayer::TypeName; }

private:
    VyrReader* m_resources;
    Camera3DManager* m_cameras;
};

}
