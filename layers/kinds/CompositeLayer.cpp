/*
 * Implements a layer whose image is the off-screen composition of its children. The constructor
 * binds the composition helper to this layer with a callback into setComposedImage and hides the
 * children while keeping their input. Child invalidations are handed to the helper, which later
 * calls back with the composed bitmap. That bitmap becomes the source image and is filtered by
 * applyValues. Records hold the head, the values and the filter list. The type factory builds
 * layers with the scenario reader and camera manager, and the executor reuses the generic layer
 * commands with the image-layer attribute count.
 */
#include "layers/kinds/CompositeLayer.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "layers/kinds/LayerFilters.h"
#include "layers/kinds/LayerRecords.h"

namespace tyr {

namespace {

constexpr char kTag[4] = { 'C', 'o', 'm', 'L' };
constexpr uint32_t kVersion = 0;

}

CompositeLayer::CompositeLayer(VyrReader* reader, Camera3DManager* cameras)
    : ImageLayerBase(reader, cameras)
    , m_composition(this, [this](const std::shared_ptr<ruvo::image::Image>& image) { setComposedImage(image); })
{
    // The children are painted into the composed bitmap only, but keep receiving input.
    setChildrenVisible(false);
    setChildrenTakeInputWhenHidden(true);
}

CompositeLayer::~CompositeLayer() = default;

void CompositeLayer::onChildInvalidated(const ruvo::imagecompo::Rect& rect, ruvo::imagecompo::Component* child)
{
    // Only when something has made the children visible again do their invalidations take the
    // ordinary path to the parent.
    if (areChildrenVisible()) {
        ImageLayerBase::onChildInvalidated(rect, child);
        return;
    }
    m_composition.childInvalidated(rect);
}

ruvo::imagecompo::PointMapping CompositeLayer::mapFromParentContent(ruvo::imagecompo::Point point) const
{
    // A point in the parent's content is mapped into image coordinates, which are the coordinates
    // the children were composed in.
    return mapToImage(point.x, point.y);
}

ruvo::imagecompo::PointMapping CompositeLayer::mapToParentContent(ruvo::imagecompo::Point point) const
{
    return mapFromImage(point.x, point.y);
}

void CompositeLayer::setComposedImage(std::shared_ptr<ruvo::image::Image> image)
{
    // The source is replaced only when the pointer differs. The explicit mark still flags a
    // redrawn composition in the same bitmap as changed.
    if (image != getSourceImage())
        setSourceImage(std::move(image));
    markSourceChanged();
    // Applying the values runs the filters and transform again over the new picture.
    applyValues();
}

void CompositeLayer::save(ruvo::io::OutputStream& stream)
{
    writeLayerRecordHead(stream, kTag, kVersion);
    // Values and filters are written together for the 72 image-layer attributes.
    imagefilter::writeValuesAndFilters(stream, *this, LayerAttr::ImageLayerCount);
}

void CompositeLayer::load(ruvo::io::InputStream& stream)
{
    if (!readLayerRecordHead(stream, kTag, kVersion))
        throw ruvo::io::IOFormatException("composite layer record of another kind or an unknown version");
    imagefilter::readValuesAndFilters(stream, *this, LayerAttr::ImageLayerCount,
        "composite layer record names an unknown filter");
    // The values and filters just read take effect only once applied.
    applyValues();
}

std::shared_ptr<ManagedLayer> CompositeLayerType::create()
{
    return makeComponentLayer<CompositeLayer>(m_reader, m_cameras);
}

std::shared_ptr<ManagedLayer> CompositeLayerType::createFromStream(ruvo::io::InputStream& stream)
{
    std::shared_ptr<CompositeLayer> layer = makeComponentLayer<CompositeLayer>(m_reader, m_cameras);
    // If loading throws, the new layer is dropped and the exception reaches the caller.
    layer->load(stream);
    return layer;
}

// Commands.

CompositeLayerCmdExecutor::CompositeLayerCmdExecutor(std::shared_ptr<LayerManager> layerManager)
    : LayerKindCmdExecutor(std::move(layerManager), CompositeLayer::kTypeName, kCreateCode, kModifyCode,
        LayerAttr::ImageLayerCount)
{
}

}
