/*
 * Attribute ids below ImageLayerCount are recorded in a pending set and turned into component
 * state in one pass by applyPendingValues; ids at or above it go straight to the filter chain's
 * parameters. Reads look at pending values first, then the component, then the storage of the
 * three transforms. The source image is passed through the filter chain before it reaches
 * setImage. The placement matrix comes from whichever transform is attached; the free and 3D
 * transforms depend on the source rectangle, so a new source image can mark the matrix dirty.
 */
#include "layers/ImageLayerBase.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "image/Image.h"
#include "image/ImageAttributes.h"
#include "layers/LayerFilterChain.h"
#include "layers/kinds/FilterSequence.h"
#include "scenario/ImageResource.h"
#include "scenario/VyrReader.h"

#include <algorithm>
#include <cmath>

namespace tyr {

using ruvo::gl::Matrix4;
using ruvo::imagecompo::Rect;
namespace A = LayerAttr;

namespace {

// Used when no transform is attached (TransformNone) and for unknown kinds.
Matrix4 identityMatrix()
{
    Matrix4 m;
    m.setIdentity();
    return m;
}

// (value * numerator) / denominator in integer arithmetic, 32-bit wrap-around; a zero denominator
// leaves the value unscaled.
int32_t scaleTerm(int32_t value, int32_t numerator, int32_t denominator)
{
    if (denominator == 0)
        return value;
    // The product is formed in 64 bits so it cannot overflow before the division, which truncates
    // toward zero; for example 7 x 3 / 2 gives 10 and -7 x 3 / 2 gives -10. The quotient is then
    // narrowed to 32 bits with wrap-around.
    int64_t quotient = int64_t(value) * numerator / denominator;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(quotient)));
}

}

ImageLayerBase::ImageLayerBase(VyrReader* reader, Camera3DManager* cameras)
    : m_reader(reader)
    , m_cameras(cameras)
    , m_transform3D(cameras)
{
    setInputEnabled(false);
    setMouseTransparent(true);
    // The affine transform is attached first, matching the default m_transformKind, so the
    // component starts with the affine matrix.
    m_currentTransform = &m_affine;
    m_affine.attach(*this);
    setTransform(m_affine.computeMatrix());
    // Starts as a FilterSequence so that addFilter's cast succeeds until setFilterChain installs
    // another chain.
    m_filterChain = std::make_shared<imagefilter::FilterSequence>();
}

ImageLayerBase::~ImageLayerBase()
{
    if (m_currentTransform)
        m_currentTransform->detach();
    m_currentTransform = nullptr;
    // The 3D transform is detached whether or not it was the current one.
    m_transform3D.detach();
}

const LayerAttributeDescriptor* ImageLayerBase::getAttributeDescriptor(int id) const
{
    if (id >= A::ImageLayerCount)
        return m_filterChain ? m_filterChain->getParameterDescriptor(id) : nullptr;
    return getImageLayerAttributeDescriptor(id);
}

float* ImageLayerBase::transformFloat(int id, int32_t& kind)
{
    // kind is set to affine up front so the affine cases only need to return the pointer; kind
    // means nothing when null is returned.
    kind = TransformAffine;
    switch (id) {
    case A::SX: return &m_affine.sx;
    case A::SY: return &m_affine.sy;
    case A::SOX: return &m_affine.sox;
    case A::SOY: return &m_affine.soy;
    case A::Angle: return &m_affine.angle;
    case A::MoveX: return &m_affine.moveX;
    case A::MoveY: return &m_affine.moveY;
    case A::LocalX: return &m_affine.localX;
    case A::LocalY: return &m_affine.localY;
    case A::SKX: return &m_affine.skx;
    case A::SKY: return &m_affine.sky;
    default: break;
    }
    if (id >= A::P0X && id <= A::P3Y) {
        kind = TransformFree;
        // The id range maps onto consecutive entries of the eight corner coordinates.
        return &m_free.corners[id - A::P0X];
    }
    if (id >= A::X3D && id <= A::ORZ3D) {
        kind = Transform3D;
        return &m_transform3D.values[id - A::X3D];
    }
    return nullptr;
}

int32_t* ImageLayerBase::transformInt(int id)
{
    switch (id) {
    case A::AutoOrient3D: return &m_transform3D.autoOrient;
    case A::AutoZEnabled3D: return &m_transform3D.autoZEnabled;
    case A::AutoZMin3D: return &m_transform3D.autoZMin;
    case A::AutoZMax3D: return &m_transform3D.autoZMax;
    default: return nullptr;
    }
}

double ImageLayerBase::getValue(int id)
{
    // Filter parameters read as 0 when there is no chain or the chain does not know the id.
    if (id >= A::ImageLayerCount) {
        double value = 0;
        if (m_filterChain && m_filterChain->getParameter(id, value))
            return value;
        return 0;
    }
    // Pending values take precedence, so a set followed by a get before any apply returns the new
    // value.
    if (m_pending.isSet(id))
        return m_pending.get(id);
    if (id >= A::X && id <= A::KeyEnabled)
        return getComponentAttribute(id, this).value;

    int32_t kind;
    if (float* f = transformFloat(id, kind))
        return *f;
    if (int32_t* i = transformInt(id))
        return id == A::AutoZEnabled3D ? (*i != 0 ? 1 : 0) : *i;

    switch (id) {
    case A::Image: return -1;
    case A::BlendMode: return getBlendMode();
    // Opacity is stored as 0 to 255 and reported as a fraction: 255 gives 1.0 and 128 gives about
    // 0.502.
    case A::Opacity: return getOpacity() / 255.0;
    case A::HitOpacity: return getHitThreshold() / 255.0;
    case A::HitImage: return m_hitImageId;
    case A::SrcClipEnabled: return isClipEnabled() ? 1 : 0;
    case A::SrcClipX: return getClipRect().x;
    case A::SrcClipY: return getClipRect().y;
    case A::SrcClipW: return getClipRect().width;
    case A::SrcClipH: return getClipRect().height;
    case A::InterpolationMode: return getInterpolation();
    case A::TForm: return m_transformKind;
    case A::Camera3DId: return m_transform3D.getCameraId();
    case A::DepthTestEnabled: return isDepthTest() ? 1 : 0;
    default: return 0;
    }
}

void ImageLayerBase::setValue(int id, double value)
{
    if (id >= A::ImageLayerCount) {
        if (m_filterChain)
            m_filterChain->setParameter(id, value);
        return;
    }
    // Nothing changes until applyPendingValues runs; a second set of the same id overwrites the
    // first.
    m_pending.set(id, value);
}

void ImageLayerBase::applyPendingValues()
{
    const LayerAttributeSet& p = m_pending;
    auto pending = [&p](int id) { return p.isSet(id); };
    auto value = [&p](int id) { return p.get(id); };

    // Common attributes.
    applyCommonAttributes(*this, pending, value);

    // Drawing values, each with its own change bit in the component.
    if (pending(A::BlendMode))
        setBlendMode(floorValue(value(A::BlendMode)));
    if (pending(A::Opacity))
        setOpacity(fractionTo255(value(A::Opacity)));
    if (pending(A::SrcClipEnabled))
        setClipEnabled(value(A::SrcClipEnabled) != 0);
    // Clip fields that are not pending keep their current values; with clip {10, 20, 100, 80} and
    // only SrcClipW = 50 pending, the result is {10, 20, 50, 80}.
    if (pending(A::SrcClipX) || pending(A::SrcClipY) || pending(A::SrcClipW) || pending(A::SrcClipH)) {
        Rect clip = getClipRect();
        auto pick = [&](int id, int32_t current) { return pending(id) ? floorValue(value(id)) : current; };
        setClipRect(pick(A::SrcClipX, clip.x), pick(A::SrcClipY, clip.y), pick(A::SrcClipW, clip.width),
            pick(A::SrcClipH, clip.height));
    }
    if (pending(A::InterpolationMode))
        setInterpolation(floorValue(value(A::InterpolationMode)));
    if (pending(A::DepthTestEnabled))
        setDepthTest(value(A::DepthTestEnabled) != 0);

    // Hit testing.
    if (pending(A::HitOpacity))
        setHitThreshold(fractionTo255(value(A::HitOpacity)));
    if (pending(A::HitImage)) {
        m_hitImageId = floorValue(value(A::HitImage));
        // The id is kept so that getValue and saveValues can report it.
        setHitTestImage(getImageResource(m_reader, m_hitImageId));
    }

    // The image, through the filter chain.
    bool matrixDirty = false;
    bool filterChanged = m_filterChain && m_filterChain->isChanged();
    // The image is re-filtered only when the source or a filter parameter has changed since the
    // last apply.
    if (m_sourceChanged || filterChanged) {
        setImage(getFilteredImage());
        // The free and 3D placements depend on the source rectangle.
        matrixDirty = m_sourceChanged && m_transformKind != TransformAffine && m_transformKind != TransformNone;
    }

    if (pending(A::TForm)) {
        int32_t kind = floorValue(value(A::TForm));
        // The value is floored first, so 3.7 becomes 3 and then affine.
        if (kind != TransformNone && kind != TransformFree && kind != Transform3D)
            kind = TransformAffine;
        // The transform is re-attached only when the kind actually changes.
        if (kind != m_transformKind) {
            setTransformKind(kind);
            matrixDirty = true;
        }
    }

    // Transform parameters, stored even while another transform is current.
    for (int id = 0; id < A::ImageLayerCount; ++id) {
        if (!pending(id))
            continue;
        int32_t kind;
        if (float* f = transformFloat(id, kind)) {
            float v = floatValue(value(id));
            // Written as a negated equality so that a NaN value always counts as a change.
            if (!(*f == v)) {
                *f = v;
                // A parameter of a transform that is not current is still stored, but it does not
                // dirty the matrix.
                matrixDirty |= kind == m_transformKind;
            }
        } else if (int32_t* i = transformInt(id)) {
            int32_t v = truncateValue(value(id));
            if (*i != v) {
                *i = v;
                // The integer attributes belong only to the 3D transform.
                matrixDirty |= m_transformKind == Transform3D;
            }
        }
    }
    if (pending(A::Camera3DId)) {
        int32_t camera = floorValue(value(A::Camera3DId));
        if (camera != m_transform3D.getCameraId()) {
            m_transform3D.setCamera(camera);
            matrixDirty |= m_transformKind == Transform3D;
        }
    }

    if (matrixDirty)
        setTransform(currentMatrix());
    // Runs after setTransform so the matrix and the drawing changes above land in the same
    // component update.
    applyDeferredChanges();

    m_sourceChanged = false;
    // The pending set and the filter change flags are cleared, so the next apply re-filters only
    // when something new has changed.
    m_pending.clear();
    if (m_filterChain)
        m_filterChain->clearChanged();
}

void ImageLayerBase::prepareRegion(const Rect& region)
{
    if (m_filterChain)
        m_filterChain->updateRegion(region);
}

void ImageLayerBase::saveValues(ruvo::io::OutputStream& stream, int count)
{
    for (int id = 0; id < count; ++id) {
        const LayerAttributeDescriptor* descriptor = getAttributeDescriptor(id);
        double v = getValue(id);
        // Resource attributes are saved by name rather than by index; without a reader the name is
        // empty.
        if (descriptor && descriptor->resource != 0) {
            int32_t index = truncateValue(v);
            ruvo::io::writeString(stream, m_reader ? m_reader->getResourceName(index) : std::string());
        } else {
            ruvo::io::writeDouble(stream, v);
        }
    }
}

void ImageLayerBase::loadValues(ruvo::io::InputStream& stream, int count)
{
    for (int id = 0; id < count; ++id) {
        const LayerAttributeDescriptor* descriptor = getAttributeDescriptor(id);
        double v;
        if (descriptor && descriptor->resource != 0) {
            if (m_reader) {
                v = readResourceIndex(stream, *m_reader);
            } else {
                // Without a scenario only the empty name means something.
                if (!ruvo::io::readString(stream, 1048576).empty())
                    ruvo::io::throwIOFormatException("resource name without a scenario");
                // The empty name loads as -1.
                v = -1;
            }
        } else {
            v = ruvo::io::readDouble(stream);
        }
        setValue(id, v);
    }
}

std::shared_ptr<ruvo::image::Image> ImageLayerBase::getFilteredImage()
{
    if (m_filterChain)
        return m_filterChain->getFilteredImage(m_sourceImage);
    return m_sourceImage;
}

void ImageLayerBase::refreshImage()
{
    setImage(getFilteredImage());
    // Unlike applyPendingValues, this sets the matrix unconditionally.
    setTransform(currentMatrix());
    applyDeferredChanges();
    m_sourceChanged = false;
}

Rect ImageLayerBase::getSourceRect() const
{
    if (!m_sourceImage)
        return {};
    const ruvo::image::Image& image = *m_sourceImage;
    // For a 200 x 100 image with origin (50, 20) this gives {-50, -20, 200, 100}.
    Rect r { -image.originX(), -image.originY(), image.width(), image.height() };
    if (const ruvo::image::ImageAttributes* attributes = image.attributes()) {
        const auto& a = attributes->values;
        // The display ratio: numerator and denominator for x, then for y.
        if (a[5] != 0 && a[7] != 0) {
            // With a[4] = 1 and a[5] = 2, x becomes -25 and width becomes 100; y and height are
            // scaled in the same way by a[6] / a[7].
            r.x = scaleTerm(r.x, a[4], a[5]);
            r.width = scaleTerm(r.width, a[4], a[5]);
            r.y = scaleTerm(r.y, a[6], a[7]);
            r.height = scaleTerm(r.height, a[6], a[7]);
        }
    }
    return r;
}

void ImageLayerBase::setTransformKind(int32_t kind)
{
    // The old transform is detached before the new one is attached, so at most one transform is
    // attached at a time.
    if (m_currentTransform)
        m_currentTransform->detach();
    switch (kind) {
    case TransformNone:
        m_currentTransform = nullptr;
        break;
    case TransformFree:
        m_currentTransform = &m_free;
        break;
    case Transform3D:
        m_currentTransform = &m_transform3D;
        break;
    default:
        kind = TransformAffine;
        m_currentTransform = &m_affine;
        break;
    }
    m_transformKind = kind;
    if (m_currentTransform)
        m_currentTransform->attach(*this);
}

Matrix4 ImageLayerBase::currentMatrix()
{
    return m_currentTransform ? m_currentTransform->getMatrix(*this) : identityMatrix();
}

Matrix4 ImageLayerBase::getTransformMatrix()
{
    // Unlike currentMatrix, this chooses by m_transformKind rather than by the attached pointer.
    switch (m_transformKind) {
    case TransformAffine: return m_affine.computeMatrix();
    case TransformFree: return m_free.getMatrix(*this);
    case Transform3D: return m_transform3D.getPlacementMatrix();
    default: return identityMatrix();
    }
}

void ImageLayerBase::updateTransformMatrix()
{
    setTransform(currentMatrix());
    applyDeferredChanges();
}

MappedPoint3D mapPoint3D(const Matrix4& m, float x, float y, float z)
{
    float out[4];
    // Component c of the result is the row vector (x, y, z, 1) times column c of the matrix.
    for (int c = 0; c < 4; ++c)
        out[c] = x * m(0, c) + y * m(1, c) + z * m(2, c) + m(3, c);
    // A W of 2 halves X, Y and Z; a W of 0 turns non-zero coordinates into infinities, which
    // getScreenScale screens out.
    if (out[3] != 1.0f) {
        for (int c = 0; c < 3; ++c) {
            if (out[c] != 0.0f)
                out[c] /= out[3];
        }
    }
    return { out[0], out[1], out[2] };
}

float ImageLayerBase::getScreenScale() const
{
    const Matrix4& d = getDrawMatrix();
    // When invertMatrix reports failure, no scale is measured.
    if (!ruvo::gl::invertMatrix(d))
        return 1;
    // The centre pixel in integer arithmetic (wrapping like the rest of the rectangle's terms).
    const Rect r = getSourceRect();
    int32_t cx = 0, cy = 0;
    // The centre is used only for a rectangle with area; otherwise the origin is used. For {-50,
    // -20, 200, 100} the centre is (50, 30).
    if (r.width > 0 && r.height > 0) {
        cx = static_cast<int32_t>(static_cast<uint32_t>(r.x) + static_cast<uint32_t>(r.width / 2));
        cy = static_cast<int32_t>(static_cast<uint32_t>(r.y) + static_cast<uint32_t>(r.height / 2));
    }
    // The one-pixel step wraps in 32 bits, so the largest int32 steps to the smallest.
    auto next = [](int32_t v) { return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(v) + 1u)); };
    const float x = static_cast<float>(cx), y = static_cast<float>(cy);
    const MappedPoint3D centre = mapPoint3D(d, x, y, 0);
    const MappedPoint3D right = mapPoint3D(d, next(cx), y, 0);
    const MappedPoint3D down = mapPoint3D(d, x, next(cy), 0);
    auto squared = [&centre](const MappedPoint3D& p) {
        const float dx = p.x - centre.x, dy = p.y - centre.y;
        return dx * dx + dy * dy;
    };
    // Under a uniform scale of 2 both steps map to points 2 units from the centre, giving 2.
    const float step = std::sqrt(std::max(squared(right), squared(down)));
    // A centre mapped to infinity (W of 0) has no pixel size to report.
    return std::isfinite(step) ? step : 1.0f;
}

void ImageLayerBase::setSourceImage(std::shared_ptr<ruvo::image::Image> image)
{
    m_sourceImage = std::move(image);
    // The flag makes the next apply re-filter the image and, for the free and 3D transforms,
    // recompute the matrix.
    m_sourceChanged = true;
}

bool ImageLayerBase::addFilter(const std::string& typeName, int32_t key, int32_t order, int32_t firstParameter)
{
    auto* sequence = dynamic_cast<imagefilter::FilterSequence*>(m_filterChain.get());
    // False when the chain has been replaced by one that is not a FilterSequence.
    if (!sequence)
        return false;
    return sequence->addFilter(key, order, imagefilter::createFilter(typeName, m_reader), firstParameter);
}

void ImageLayerBase::setFilterChain(std::shared_ptr<LayerFilterChain> chain)
{
    m_filterChain = std::move(chain);
    // Marking the source changed makes the next apply run the new chain.
    m_sourceChanged = true;
}

int32_t ImageLayerBase::nextFilterId() const
{
    return m_filterChain ? m_filterChain->nextFilterId() : 0;
}

}
