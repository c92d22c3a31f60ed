#include "layers/kinds/AdjustmentLayer.h"

#include "image/BlendNoise.h"
#include "image/ColorAdjust.h"
#include "layers/LayerManager.h"
#include "layers/kinds/LayerKindCommands.h"
#include "layers/kinds/ImageFilter.h"
#include "raster3d/Canvas.h"
#include "scenario/CodeReader.h"

#include <algorithm>

namespace tyr {

namespace {

namespace A = LayerAttr;
using L = AdjustmentLayer;

constexpr char kTag[4] = { 'A', 'd', 'j', 'L' };
constexpr int32_t kDefaultSize = 100;

const LayerAttributeDescriptor kOwnDescriptors[] = {
    { "WIDTH", false, 0, 1 },
    { "HEIGHT", false, 0, 1 },
    { "MODE", true, 0, 1 },
    { "HUE", false, 0, 1 },
    { "SATURATION", false, 0, 1 },
    { "LIGHTNESS", false, 0, 1 },
    { "PHASE", false, 0, 1 },
    { "COLOR_B", false, 0, 1 },
    { "COLOR_G", false, 0, 1 },
    { "COLOR_R", false, 0, 1 },
    { "COLOR_A", false, 0, 1 },
    { "NOISE_B", true, 0, 1 },
    { "NOISE_G", true, 0, 1 },
    { "NOISE_R", true, 0, 1 },
    { "NOISE_A", true, 0, 1 },
};
static_assert(std::size(kOwnDescriptors) == L::AttributeCount - L::Width);

uint32_t clampByte(int32_t value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); }

}

AdjustmentLayer::AdjustmentLayer()
    : ScaledRectLayer(kTag, AttributeCount, kOwnDescriptors)
{
}

AdjustmentLayer::~AdjustmentLayer() = default;

double AdjustmentLayer::get(int id)
{
    if (id < 0 || id >= AttributeCount)
        return 0;
    if (m_pending.isSet(id))
        return m_pending.get(id);
    ComponentAttribute fromComponent = getComponentAttribute(id, this);
    if (fromComponent.found)
        return fromComponent.value;
    if (id >= Mode)
        return own(id);
    double value = 0;
    return m_values.get(id, value) ? value : 0;
}

void AdjustmentLayer::set(int id, double value) { m_pending.set(id, value); }

void AdjustmentLayer::apply()
{
    const AdjustmentLayerAttributeSet& p = m_pending;
    auto pending = [&p](int id) { return p.isSet(id); };
    auto value = [&p](int id) { return p.get(id); };

    applyCommonAttributes(*this, pending, value);
    const ScaledRectValues::Changes changes = m_values.apply(pending, value);
    bool repaint = changes.repaint;
    for (int id = Mode; id < AttributeCount; ++id) {
        if (!pending(id))
            continue;
        int32_t v = floorValue(value(id));
        if (id == Mode)
            v = std::clamp(v, int32_t(ModeNone), int32_t(ModeMonochrome));
        if (v != m_own[id - Mode]) {
            m_own[id - Mode] = v;
            repaint = true;
        }
    }

    if (changes.geometry)
        setPendingRect(m_values.rect());

    bool changed = applyDeferredChanges();
    if (!changed && repaint)
        invalidateRect(nullptr);
    m_pending.clear();
}

uint32_t AdjustmentLayer::packedColor() const
{
    return clampByte(own(ColorA)) << 24 | clampByte(own(ColorR)) << 16 | clampByte(own(ColorG)) << 8
        | clampByte(own(ColorB));
}

void AdjustmentLayer::paintContent(ruvo::screen2d::Canvas& canvas)
{
    if (m_values.opacity == 0)
        return;
    ruvo::image::Image* target = canvas.getImage().get();
    if (!target)
        return;
    const ruvo::imagecompo::Rect& r = getRect();
    switch (getMode()) {
    case ModeColorize:
        ruvo::image::colorizeHsl(target, target, r.x, r.y, r.x, r.y, r.width, r.height, own(Hue), own(Saturation),
            own(Lightness));
        break;
    case ModeHsl:
        ruvo::image::adjustHsl(target, target, r.x, r.y, r.x, r.y, r.width, r.height, own(Hue), own(Saturation),
            own(Lightness));
        break;
    case ModeNoise:
        ruvo::image::blendNoise(target, r.x, r.y, r.width, r.height, packedColor(), imagefilter::noiseChannelSelector(own(NoiseR)),
            imagefilter::noiseChannelSelector(own(NoiseG)), imagefilter::noiseChannelSelector(own(NoiseB)), imagefilter::noiseChannelSelector(own(NoiseA)),
            static_cast<uint32_t>(own(Phase)), m_values.blendMode);
        break;
    case ModeMonochrome:
        ruvo::image::tintMonochrome(target, target, r.x, r.y, r.x, r.y, r.width, r.height, packedColor());
        break;
    default:
        break;
    }
}

// Commands.

struct AdjustmentLayerCmdExecutor::Operands : LayerCmdTarget {
    AdjustmentLayerAttributeSet attributes;
};

AdjustmentLayerCmdExecutor::AdjustmentLayerCmdExecutor(std::shared_ptr<LayerManager> layerManager)
    : m_layerManager(std::move(layerManager))
{
}

const CodeCmdTableRow<AdjustmentLayerCmdExecutor>* AdjustmentLayerCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<AdjustmentLayerCmdExecutor> table[] = {
        { kCreateCode, 0, &AdjustmentLayerCmdExecutor::create },
        { kModifyCode, 0, &AdjustmentLayerCmdExecutor::modify },
        { 0, 0, nullptr },
    };
    return table;
}

void AdjustmentLayerCmdExecutor::readOperands(Operands& operands)
{
    AdjustmentLayerAttributeSet& attributes = operands.attributes;
    readLayerCmdOperands(*reader(), operands, AdjustmentLayer::AttributeCount,
        [&attributes](int id, double value) { attributes.set(id, value); });
}

void AdjustmentLayerCmdExecutor::create()
{
    Operands operands;
    readOperands(operands);
    if (!operands.hasId || !m_layerManager)
        return;
    LayerManager& manager = *m_layerManager;
    ruvo::imagecompo::Component* parent = manager.findLayerComponent(operands.parent);
    int32_t width = parent ? parent->getRect().width : kDefaultSize;
    int32_t height = parent ? parent->getRect().height : kDefaultSize;

    std::shared_ptr<AdjustmentLayer> layer = makeComponentLayer<AdjustmentLayer>();
    AdjustmentLayerAttributeSet& set = operands.attributes;
    set.setDefaults(-double(operands.id));
    if (!set.isSet(L::Width))
        set.set(L::Width, width);
    if (!set.isSet(L::Height))
        set.set(L::Height, height);
    for (int id : { L::Mode, L::Hue, L::Saturation, L::Lightness })
        if (!set.isSet(id))
            set.set(id, 0);
    set.applyTo(*layer);
    layer->apply();

    if (replaceLayer(manager, operands.id, layer) && parent)
        parent->addChild(layer.get());
}

void AdjustmentLayerCmdExecutor::modify()
{
    Operands operands;
    readOperands(operands);
    if (!operands.hasId || !m_layerManager)
        return;
    std::shared_ptr<AdjustmentLayer> layer
        = std::dynamic_pointer_cast<AdjustmentLayer>(m_layerManager->findLayer(operands.id));
    if (!layer)
        return;
    operands.attributes.applyTo(*layer);
    layer->apply();
    // Always re-attached: the parent of tag 1, else the graph area.
    m_layerManager->attachToLayer(layer.get(), operands.parent);
}

}
