/*
 * Shows one 3D model as a layer. Attribute values queue in m_pending through setValue and take
 * effect only in update, which loads the model, stores the drawing values and rebuilds the layer
 * matrix when placement or camera values changed. rebuildWorldMatrix composes the local placement
 * with the camera's matrix and sets the component rectangle to the projected model bounds, so the
 * rectangle follows both the attributes and camera notifications. draw hands that matrix, offset
 * by the bitmap origin, to the model rasterizer together with opacity, filtering and the depth
 * buffer. save writes every attribute as a double, and createFromStream replays them through
 * setValue and update.
 */
#include "scene3d/Mesh3DLayer.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "image/Image.h"
#include "layers/motion/Camera3DManager.h"
#include "raster3d/Canvas.h"
#include "raster3d/Clipping.h"
#include "raster3d/DepthBuffer.h"
#include "raster3d/ModelTransform.h"
#include "raster3d/R3MModel.h"
#include "raster3d/R3MRenderState.h"
#include "scenario/ImageResource.h"
#include "scenario/VyrReader.h"
#include "scene3d/GarArchive.h"
#include "scene3d/R3MReader.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tyr {

namespace {

namespace A = LayerAttr;
namespace M = Mesh3DAttr;
using ruvo::gl::Matrix4;
using ruvo::gl::Vector4;

// Degrees to radians, as the single-precision constant pi/180.
const float kDegree = std::bit_cast<float>(0x3C8EFA35u);

// Interpolation stands apart at id 29, while the table covers CameraId to MeshSrc one entry per
// id. Its order must therefore match ids 45 to 72; for example MeshSrc 72 gives table[72 - 45] =
// table[27]. Any other id gets null.
const LayerAttributeDescriptor* ownDescriptor(int id)
{
    static const LayerAttributeDescriptor interpolation { "INTERPOLATION", true, 0, 1 };
    static const LayerAttributeDescriptor table[] = {
        { "CAMERA_ID", true, 0, 1 },
        { "X", false, 0, 2048 }, { "Y", false, 0, 2048 }, { "Z", false, 0, 2048 },
        { "MX", false, 0, 2048 }, { "MY", false, 0, 2048 }, { "MZ", false, 0, 2048 },
        { "LX", false, 0, 2048 }, { "LY", false, 0, 2048 }, { "LZ", false, 0, 2048 },
        { "SOX", false, 0, 2048 }, { "SOY", false, 0, 2048 }, { "SOZ", false, 0, 2048 },
        { "SX", false, 0, 2048 }, { "SY", false, 0, 2048 }, { "SZ", false, 0, 2048 },
        { "RX", false, 0, 10 }, { "RY", false, 0, 10 }, { "RZ", false, 0, 10 },
        { "ORX", false, 0, 10 }, { "ORY", false, 0, 10 }, { "ORZ", false, 0, 10 },
        { "AUTO_ORIENT", true, 0, 1 },
        { "AUTO_Z_ENABLED", true, 0, 1 },
        { "AUTO_Z_MIN", false, 0, 1 },
        { "AUTO_Z_MAX", false, 0, 1 },
        { "DEPTH_TEST_ENABLED", true, 0, 1 },
        { "MESH_SRC", true, 4, 1 },
    };
    if (id == M::Interpolation)
        return &interpolation;
    if (id >= M::CameraId && id <= M::MeshSrc)
        return &table[id - M::CameraId];
    return nullptr;
}

// R = R x step.
void multiplyBy(Matrix4& r, const Matrix4& step)
{
    r.setProduct(r, step);
}

void translateBy(Matrix4& r, float x, float y, float z)
{
    // A zero offset is an identity step, so the product is skipped and r stays bitwise unchanged.
    if (x != 0 || y != 0 || z != 0)
        multiplyBy(r, Matrix4 {}.setTranslation(x, y, z));
}

// The angles are applied as right products in Z, Y, X order, and any zero angle is skipped.
// Because points are row vectors, a point is turned about Z first.
void rotateBy(Matrix4& r, float zDegrees, float yDegrees, float xDegrees)
{
    if (zDegrees != 0)
        multiplyBy(r, Matrix4 {}.setRotationZ(zDegrees * kDegree));
    if (yDegrees != 0)
        multiplyBy(r, Matrix4 {}.setRotationY(yDegrees * kDegree));
    if (xDegrees != 0)
        multiplyBy(r, Matrix4 {}.setRotationX(xDegrees * kDegree));
}

// Multiplies the row vector (x, y, z, 1) by m, so row 3 supplies the translation and column 3
// yields w.
Vector4 transformPoint(float x, float y, float z, const Matrix4& m)
{
    return { ((x * m(0, 0) + y * m(1, 0)) + z * m(2, 0)) + m(3, 0),
        ((x * m(0, 1) + y * m(1, 1)) + z * m(2, 1)) + m(3, 1),
        ((x * m(0, 2) + y * m(1, 2)) + z * m(2, 2)) + m(3, 2),
        ((x * m(0, 3) + y * m(1, 3)) + z * m(2, 3)) + m(3, 3) };
}

// ceil(clamp(v - 0.5)) over -2^30 .. 2^30 - 1; false for NaN.
bool toPixel(float v, int32_t& out)
{
    // The half-pixel shift picks the pixel whose centre the coordinate reaches: 3.5 gives
    // ceil(3.0) = 3 and 3.6 gives ceil(3.1) = 4.
    float shifted = v - 0.5f;
    if (std::isnan(shifted))
        return false;
    // Clamping in double before ceil keeps infinities and huge values inside int32_t, so the
    // conversion is defined.
    double clamped = std::clamp(double(shifted), -1073741824.0, 1073741823.0);
    out = int32_t(std::ceil(clamped));
    return true;
}

// The screen rectangle that the box covers through the matrix: every face clipped against the near plane,
// each remaining corner projected. Empty when the box is empty or lies wholly behind the near plane.
ruvo::imagecompo::Rect projectBounds(const ruvo::gl::r3m::ModelBounds& b, const Matrix4& m)
{
    // A box that is empty or has any non-finite side yields an empty rectangle instead of
    // projecting infinities. The inverted infinite box a layer starts with is such a box.
    if (b.isEmpty() || !std::isfinite(b.minX) || !std::isfinite(b.minY) || !std::isfinite(b.minZ)
        || !std::isfinite(b.maxX) || !std::isfinite(b.maxY) || !std::isfinite(b.maxZ))
        return {};
    Vector4 corners[8];
    // Bits 0, 1 and 2 of i pick the max side of x, y and z, so corner 5 (binary 101) is (maxX,
    // minY, maxZ).
    for (int i = 0; i < 8; ++i)
        corners[i] = transformPoint(i & 1 ? b.maxX : b.minX, i & 2 ? b.maxY : b.minY, i & 4 ? b.maxZ : b.minZ, m);
    // Each face lists its corners in order around the quad, so it forms a closed polygon for
    // clipping.
    static const int faces[6][4] = { { 0, 1, 3, 2 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 }, { 2, 3, 7, 6 }, { 0, 2, 6, 4 },
        { 1, 3, 7, 5 } };
    bool any = false;
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const auto& face : faces) {
        Vector4 polygon[4] = { corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]] };
        // Clipping a convex quad against one plane adds at most one vertex, so eight slots cover
        // every result.
        Vector4 clipped[8];
        Vector4* end = ruvo::gl::clipPolygonNear(polygon, polygon + 4, clipped, clipped + 8);
        for (Vector4* p = clipped; p != end; ++p) {
            int32_t px, py;
            // Points are divided by w into screen space. A NaN coordinate drops only that point,
            // not the face.
            if (!toPixel(p->x / p->w, px) || !toPixel(p->y / p->w, py))
                continue;
            // The first valid point seeds the extremes, so the starting zeros never widen the
            // rectangle.
            if (!any) {
                minX = maxX = px;
                minY = maxY = py;
                any = true;
            } else {
                minX = std::min(minX, px);
                maxX = std::max(maxX, px);
                minY = std::min(minY, py);
                maxY = std::max(maxY, py);
            }
        }
    }
    if (!any)
        return {};
    // Width and height are extent differences, so a single valid point gives a zero-size rectangle
    // at that pixel.
    return { minX, minY, maxX - minX, maxY - minY };
}

}

// Only ids set in the given set reach the layer, so unset attributes keep their values. update
// then runs once for the whole batch.
void Mesh3DLayerAttributeSet::applyTo(Mesh3DLayer& layer, const Mesh3DLayerAttributeSet& set)
{
    for (int id = 0; id < Mesh3DAttr::Count; ++id)
        if (set.isSet(id))
            layer.setValue(id, set.get(id));
    layer.update();
}

// Scales start at 1 so the default matrix is not degenerate. The bounds start as the inverted
// infinite box, which projectBounds treats as empty. setCameraId(0) subscribes to camera 0 at once
// when a manager exists.
Mesh3DLayer::Mesh3DLayer(VyrReader* resources, Camera3DManager* cameras)
    : m_resources(resources)
    , m_cameras(cameras)
{
    m_floats[M::SX - M::X] = 1;
    m_floats[M::SY - M::X] = 1;
    m_floats[M::SZ - M::X] = 1;
    m_layerMatrix.setIdentity();
    constexpr float inf = INFINITY;
    m_bounds = { inf, inf, inf, -inf, -inf, -inf };
    setInputEnabled(false);
    setMouseTransparent(true);
    setCameraId(0);
}

// Unsubscribes only if setCameraId attached, so a null manager is never called.
Mesh3DLayer::~Mesh3DLayer()
{
    if (m_cameraAttached && m_cameras)
        m_cameras->removeListener(m_cameraId, this);
}

// Index 0 is M::X, and callers must pass an id from X to ORZ; for example SZ 60 maps to
// m_floats[14].
float& Mesh3DLayer::floatField(int id)
{
    return m_floats[id - M::X];
}

// AutoOrient 67 is index 0, so AutoZMax 70 is m_ints[3]. Ids outside 67 to 70 fall outside the
// array.
int32_t& Mesh3DLayer::intField(int id)
{
    return m_ints[id - M::AutoOrient];
}

// Common ids up to A::HitImage use the shared table; every other id goes to ownDescriptor.
const LayerAttributeDescriptor* Mesh3DLayer::getAttributeDescriptor(int id) const
{
    if (id >= 0 && id <= A::HitImage)
        return getLayerAttributeDescriptor(id);
    return ownDescriptor(id);
}

double Mesh3DLayer::getValue(int id)
{
    if (id < 0 || id >= M::Count)
        return 0;
    // A pending value wins over the applied one, so a read right after setValue returns the new
    // value even before update.
    if (m_pending.isSet(id))
        return m_pending.get(id);
    if (id >= A::X && id <= A::KeyEnabled)
        return getComponentAttribute(id, this).value;
    switch (id) {
    case A::Image:
    case A::HitImage:
        // The layer has no image, so Image and HitImage read -1, and the common SX and SY read 1.
        return -1;
    case A::BlendMode:
        return m_blendMode;
    case A::Opacity:
        // Opacity is kept as 0 to 255 and read back as a fraction: 255 reads 1.0 and 128 reads
        // about 0.502.
        return m_opacity / 255.0;
    case A::SX:
    case A::SY:
        return 1;
    case M::Interpolation:
        return m_interpolation;
    case M::CameraId:
        return m_cameraId;
    case M::DepthTestEnabled:
        return m_depthTest;
    case M::MeshSrc:
        return m_meshSource;
    default:
        break;
    }
    if (id >= M::X && id <= M::ORZ)
        return floatField(id);
    if (id >= M::AutoOrient && id <= M::AutoZMax)
        return intField(id);
    return 0;
}

void Mesh3DLayer::setValue(int id, double value)
{
    // Negative ids are dropped here as well.
    if (id < 0 || id >= M::Count)
        return;
    m_pending.set(id, value);
}

void Mesh3DLayer::update()
{
    const Mesh3DLayerAttributeSet& p = m_pending;
    auto pending = [&p](int id) { return p.isSet(id); };
    auto value = [&p](int id) { return p.get(id); };
    bool matrixDirty = false;
    bool repaint = false;

    // The model goes first, because a new source changes the bounds. The rebuild is requested for
    // any new source id, even when loading fails and the old model stays.
    if (pending(M::MeshSrc)) {
        int32_t s = floorValue(value(M::MeshSrc));
        if (s != m_meshSource) {
            setMeshSource(s);
            matrixDirty = true;
        }
    }

    applyCommonAttributes(*this, pending, value);

    // store flags a repaint only when the value really changes, so repeating identical values
    // causes no invalidation.
    auto store = [&repaint](int32_t& field, int32_t v) {
        if (field != v) {
            field = v;
            repaint = true;
        }
    };
    if (pending(A::BlendMode))
        store(m_blendMode, floorValue(value(A::BlendMode)));
    if (pending(A::Opacity))
        store(m_opacity, fractionTo255(value(A::Opacity)));
    if (pending(M::Interpolation))
        store(m_interpolation, floorValue(value(M::Interpolation)));
    if (pending(M::DepthTestEnabled))
        store(m_depthTest, truncateValue(value(M::DepthTestEnabled)));

    // A changed placement float needs a new matrix and rectangle, whereas the drawing values above
    // only need a repaint.
    for (int id = M::X; id <= M::ORZ; ++id) {
        if (!pending(id))
            continue;
        float v = floatValue(value(id));
        // Bitwise, so that a NaN stored once does not count as a change on every update.
        if (std::bit_cast<uint32_t>(v) != std::bit_cast<uint32_t>(floatField(id))) {
            floatField(id) = v;
            matrixDirty = true;
        }
    }
    for (int id = M::AutoOrient; id <= M::AutoZMax; ++id) {
        if (!pending(id))
            continue;
        int32_t v = truncateValue(value(id));
        if (v != intField(id)) {
            intField(id) = v;
            matrixDirty = true;
        }
    }

    // The camera branch rebuilds the matrix too, so it also covers any matrixDirty and the matrix
    // is built once.
    if (pending(M::CameraId) && floorValue(value(M::CameraId)) != m_cameraId) {
        setCameraId(floorValue(value(M::CameraId)));
        rebuildWorldMatrix();
    } else if (matrixDirty) {
        rebuildWorldMatrix();
    }

    bool repainted = applyDeferredChanges();
    // The explicit invalidation is skipped when applyDeferredChanges already repainted or when the
    // rectangle is empty.
    if (!repainted && repaint && !getRect().isEmpty())
        invalidateRect();
    // From here on, getValue falls back to the stored values.
    m_pending.clear();
}

std::shared_ptr<ruvo::gl::r3m::R3MModel> Mesh3DLayer::loadMesh(int32_t s)
{
    // Returns null when there is no resource reader, the id is unknown, the resource has another
    // category or kind, a path is missing, the entry does not open, or parsing throws IOException.
    if (!m_resources)
        return nullptr;
    const ResourceEntry* entry = m_resources->getResource(s);
    if (!entry || entry->category != "mesh3d" || entry->fileKind != "file-gar")
        return nullptr;
    std::u16string archivePath;
    std::string entryPath;
    if (!entry->getFullPath(*m_resources, archivePath) || !entry->getArcPathProperty(entryPath) || archivePath.empty()
        || entryPath.empty())
        return nullptr;
    std::shared_ptr<ruvo::io::InputStream> stream = gar::openEntryStream(archivePath, entryPath);
    if (!stream)
        return nullptr;
    std::shared_ptr<ruvo::gl::r3m::R3MFile> file;
    try {
        file = ruvo::gl::r3m::loadR3M(*stream);
    } catch (const ruvo::io::IOException&) {
        return nullptr;
    }
    // Model units become 100 pixels, and the model's y axis points up on the screen.
    ruvo::gl::r3m::transformModel(file, Matrix4 {}.setScale(100, -100, 100, 1));
    return file->model;
}

void Mesh3DLayer::setMeshSource(int32_t s)
{
    if (s == m_meshSource)
        return;
    // On failure the current model, state, bounds and source all stay untouched.
    std::shared_ptr<ruvo::gl::r3m::R3MModel> model = loadMesh(s);
    if (!model)
        return;
    auto state = std::make_shared<ruvo::gl::r3m::R3MRenderState>(Matrix4 {}.setIdentity());
    for (const auto& material : model->materials) {
        std::shared_ptr<ruvo::image::Image> image;
        // m_resources is non-null here, because loadMesh returned a model. A name with no matching
        // resource is still added, with an empty image.
        int index = m_resources->findResourceIndex(material->textureFileName);
        if (index >= 0)
            image = getImageResource(m_resources, index);
        state->addTexture(material->textureFileName, image);
    }
    // Bounds, model, render state and source change together only after a successful load, so they
    // always describe the same model.
    m_bounds = ruvo::gl::r3m::computeModelBounds(*model);
    m_model = std::move(model);
    m_renderState = std::move(state);
    m_meshSource = s;
}

void Mesh3DLayer::setCameraId(int32_t c)
{
    // The old subscription is dropped before the new one is added, so the layer stops hearing the
    // previous camera. With no manager, only the id is stored.
    if (m_cameraAttached && m_cameras)
        m_cameras->removeListener(m_cameraId, this);
    m_cameraId = c;
    if (m_cameras) {
        m_cameras->addListener(c, this);
        m_cameraAttached = true;
    }
}

// Each step is a right product, so a row-vector point passes them in source order: L offset, minus
// the SO pivot, scale, R rotation, OR rotation, optional facing, then X, MX, SO and finally the
// camera matrix. Scale and rotations therefore act about SO.
void Mesh3DLayer::rebuildWorldMatrix()
{
    auto f = [this](int id) { return floatField(id); };
    Matrix4 r;
    r.setIdentity();
    translateBy(r, f(M::LX), f(M::LY), f(M::LZ));
    translateBy(r, -f(M::SOX), -f(M::SOY), -f(M::SOZ));
    if (f(M::SX) != 1 || f(M::SY) != 1 || f(M::SZ) != 1)
        multiplyBy(r, Matrix4 {}.setScale(f(M::SX), f(M::SY), f(M::SZ), 1));
    rotateBy(r, f(M::RZ), f(M::RY), f(M::RX));
    rotateBy(r, f(M::ORZ), f(M::ORY), f(M::ORX));

    std::shared_ptr<Camera3D> camera = m_cameras ? m_cameras->findCamera(m_cameraId) : nullptr;
    int32_t autoOrient = intField(M::AutoOrient);
    // Mode 2 turns the model by a look-at basis from the camera eye toward the placed position X +
    // MX + SO. Mode 1 follows the camera view. Any other mode, or no camera, adds no turn.
    if (camera && autoOrient == 2) {
        ruvo::gl::Vector3 eye { camera->eyeX, camera->eyeY, camera->eyeZ };
        ruvo::gl::Vector3 at { (f(M::X) + f(M::MX)) + f(M::SOX), (f(M::Y) + f(M::MY)) + f(M::SOY),
            (f(M::Z) + f(M::MZ)) + f(M::SOZ) };
        multiplyBy(r, Matrix4 {}.setRotationBasis(ruvo::gl::makeLookAtBasis(eye, at)));
    } else if (camera && autoOrient == 1) {
        Matrix4 facing;
        facing.setZero();
        // Transposing the view's upper 3x3 inverts a pure rotation, so the model turns with the
        // camera.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                facing(row, column) = camera->viewMatrix(column, row);
        facing(3, 3) = 1;
        multiplyBy(r, facing);
    }

    translateBy(r, f(M::X), f(M::Y), f(M::Z));
    translateBy(r, f(M::MX), f(M::MY), f(M::MZ));
    translateBy(r, f(M::SOX), f(M::SOY), f(M::SOZ));
    Matrix4 cameraMatrix = m_cameras ? m_cameras->getCameraMatrix(m_cameraId) : Matrix4 {}.setIdentity();
    m_layerMatrix.setProduct(r, cameraMatrix);

    // Without a model the rectangle is empty.
    setRect(m_model ? projectBounds(m_bounds, m_layerMatrix) : ruvo::imagecompo::Rect {});
}

void Mesh3DLayer::draw(ruvo::screen2d::Canvas& canvas)
{
    // Nothing is drawn at zero opacity, without a model or render state, or without a target
    // bitmap.
    if (m_opacity == 0 || !m_model || !m_renderState || !canvas.getImage())
        return;
    ruvo::image::Image& target = *canvas.getImage();
    ruvo::gl::r3m::R3MRenderState& state = *m_renderState;
    // The layer matrix gives the layer's own coordinates; the bitmap's origin places them in the bitmap.
    state.matrix.setProduct(m_layerMatrix, Matrix4 {}.setTranslation(float(target.originX()), float(target.originY()), 0));
    state.target = &target;
    state.opacity = std::clamp(m_opacity, 0, 255);
    // Only interpolation 1 enables filtering; any other value draws unfiltered.
    state.filter = m_interpolation == 1;
    ruvo::gl::DepthBuffer* depth = canvas.getDepthBuffer();
    // Without a depth buffer the pixels are null and all sizes are zero.
    state.depthPixels = depth ? depth->pixels() : nullptr;
    state.depthStride = depth ? depth->stride() : 0;
    state.depthWidth = depth ? depth->width() : 0;
    state.depthHeight = depth ? depth->height() : 0;
    state.depthTest = m_depthTest != 0;
    // The depth buffer is cleared only when this layer tests depth and a buffer exists, before the
    // model is drawn.
    if (state.depthTest && state.depthPixels)
        canvas.clearDepthBufferOnce();
    ruvo::gl::r3m::drawModel(state, *m_model);
}

void Mesh3DLayer::save(ruvo::io::OutputStream& stream)
{
    ruvo::io::writeUInt32(stream, RecordTag);
    ruvo::io::writeInt32(stream, RecordVersion);
    // Values go through getValue, so pending values are saved too, in the id order that
    // createFromStream reads.
    for (int id = 0; id < M::Count; ++id)
        ruvo::io::writeDouble(stream, getValue(id));
}

std::shared_ptr<ManagedLayer> Mesh3DLayerType::create()
{
    return makeComponentLayer<Mesh3DLayer>(m_resources, m_cameras);
}

std::shared_ptr<ManagedLayer> Mesh3DLayerType::createFromStream(ruvo::io::InputStream& stream)
{
    // Tag and version are checked before a layer is made, so a foreign record yields null and
    // creates nothing.
    uint32_t tag = ruvo::io::readUInt32(stream);
    int32_t version = ruvo::io::readInt32(stream);
    if (tag != Mesh3DLayer::RecordTag || version != Mesh3DLayer::RecordVersion)
        return nullptr;
    std::shared_ptr<Mesh3DLayer> layer = makeComponentLayer<Mesh3DLayer>(m_resources, m_cameras);
    for (int id = 0; id < Mesh3DAttr::Count; ++id)
        layer->setValue(id, ruvo::io::readDouble(stream));
    layer->update();
    return layer;
}

}
