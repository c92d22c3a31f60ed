#include "layers/kinds/CompositeLayer.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "layers/LayerManager.h"
#include "layers/kinds/FilterSequence.h"
#include "layers/kinds/LayerKindCommands.h"
#include "layers/kinds/LayerFilters.h"
#include "layers/kinds/LayerRecords.h"
#include "scenario/CodeReader.h"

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
    if (areChildrenVisible()) {
        ImageLayerBase::onChildInvalidated(rect, child);
        return;
    }
    m_composition.childInvalidated(rect);
}

ruvo::imagecompo::PointMapping CompositeLayer::mapFromParentContent(ruvo::imagecompo::Point point) const
{
    return mapToImage(point.x, point.y);
}

ruvo::imagecompo::PointMapping CompositeLayer::mapToParentContent(ruvo::imagecompo::Point point) const
{
    return mapFromImage(point.x, point.y);
}

void CompositeLayer::setComposedImage(std::shared_ptr<ruvo::image::Image> image)
{
    if (image != getSourceImage())
        setSourceImage(std::move(image));
    markSourceChanged();
    applyValues();
}

void CompositeLayer::save(ruvo::io::OutputStream& stream)
{
    writeLayerRecordHead(stream, kTag, kVersion);
    saveValues(stream, LayerAttr::ImageLayerCount);
    imagefilter::FilterSequence* sequence = imagefilter::filterSequenceOf(*this);
    imagefilter::writeFilterSequence(stream, sequence ? sequence->entries() : std::vector<imagefilter::FilterEntry> {},
        getScenarioReader());
}

void CompositeLayer::load(ruvo::io::InputStream& stream)
{
    if (!readLayerRecordHead(stream, kTag, kVersion))
        throw ruvo::io::IOFormatException("composite layer record of another kind or an unknown version");
    loadValues(stream, LayerAttr::ImageLayerCount);
    std::shared_ptr<imagefilter::FilterSequence> sequence = imagefilter::readFilterSequence(stream, getScenarioReader());
    if (!sequence)
        throw ruvo::io::IOFormatException("composite layer record names an unknown filter");
    setFilterChain(sequence);
    applyValues();
}

std::shared_ptr<ManagedLayer> CompositeLayerType::create()
{
    return makeComponentLayer<CompositeLayer>(m_reader, m_cameras);
}

std::shared_ptr<ManagedLayer> CompositeLayerType::createFromStream(ruvo::io::InputStream& stream)
{
    std::shared_ptr<CompositeLayer> layer = makeComponentLayer<CompositeLayer>(m_reader, m_cameras);
    layer->load(stream);
    return layer;
}

// Commands.

struct CompositeLayerCmdExecutor::Operands : LayerCmdTarget {
    LayerAttributeSet attributes;
};

CompositeLayerCmdExecutor::CompositeLayerCmdExecutor(std::shared_ptr<LayerManager> layerManager)
    : m_layerManager(std::move(layerManager))
{
}

const CodeCmdTableRow<CompositeLayerCmdExecutor>* CompositeLayerCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<CompositeLayerCmdExecutor> table[] = {
        { kCreateCode, 0, &CompositeLayerCmdExecutor::create },
        { kModifyCode, 0, &CompositeLayerCmdExecutor::modify },
        { 0, 0, nullptr },
    };
    return table;
}

void CompositeLayerCmdExecutor::readOperands(Operands& operands)
{
    LayerAttributeSet& attributes = operands.attributes;
    readLayerCmdOperands(*reader(), operands, LayerAttr::ImageLayerCount,
        [&attributes](int id, double value) { attributes.set(id, value); });
}

void CompositeLayerCmdExecutor::create()
{
    Operands operands;
    readOperands(operands);
    if (!operands.hasId || !m_layerManager)
        return;
    LayerManager& manager = *m_layerManager;
    std::shared_ptr<ManagedLayer> made = manager.createLayer(CompositeLayer::kTypeName);
    auto* layer = dynamic_cast<CompositeLayer*>(made.get());
    if (!layer)
        return;
    operands.attributes.setDefaults(-static_cast<double>(operands.id));
    operands.attributes.applyTo(*layer);
    layer->applyValues();
    if (replaceLayer(manager, operands.id, made))
        manager.attachToLayer(layer->getComponent(), operands.parent);
}

void CompositeLayerCmdExecutor::modify()
{
    Operands operands;
    readOperands(operands);
    if (!operands.hasId || !m_layerManager)
        return;
    std::shared_ptr<ManagedLayer> found = m_layerManager->findLayer(operands.id);
    auto* layer = dynamic_cast<CompositeLayer*>(found.get());
    if (!layer)
        return;
    operands.attributes.applyTo(*layer);
    layer->applyValues();
    if (operands.hasParent)
        m_layerManager->attachToLayer(layer->getComponent(), operands.parent);
}

}
