#include "layers/kinds/ColorLayer.h"

#include "image/FillRectBlendMode.h"
#include "layers/LayerManager.h"
#include "layers/kinds/LayerKindCommands.h"
#include "raster3d/Canvas.h"
#include "scenario/CodeReader.h"

#include <utility>

namespace tyr {

namespace {

namespace A = LayerAttr;

constexpr char kTag[4] = { 'C', 'l', 'r', 'L' };
constexpr int32_t kDefaultSize = 100;

const LayerAttributeDescriptor kOwnDescriptors[] = {
    { "WIDTH", false, 0, 1 },
    { "HEIGHT", false, 0, 1 },
    { "RED", false, 0, 1 },
    { "GREEN", false, 0, 1 },
    { "BLUE", false, 0, 1 },
};

uint32_t clampLevel(int32_t value) { return static_cast<uint32_t>(value) > 255u ? 255u : static_cast<uint32_t>(value); }

}

ColorLayer::ColorLayer()
    : ScaledRectLayer(kTag, AttributeCount, kOwnDescriptors)
{
}

ColorLayer::~ColorLayer() = default;

double ColorLayer::get(int id)
{
    if (id < 0 || id >= AttributeCount)
        return 0;
    if (m_pending.isSet(id))
        return m_pending.get(id);
    ComponentAttribute fromComponent = getComponentAttribute(id, this);
    if (fromComponent.found)
        return fromComponent.value;
    double value = 0;
    if (m_values.get(id, value))
        return value;
    switch (id) {
    case Red:
        return m_red;
    case Green:
        return m_green;
    case Blue:
        return m_blue;
    default:
        return 0;
    }
}

void ColorLayer::set(int id, double value) { m_pending.set(id, value); }

void ColorLayer::apply()
{
    const SmallLayerAttributeSet& p = m_pending;
    auto pending = [&p](int id) { return p.isSet(id); };
    auto value = [&p](int id) { return p.get(id); };

    applyCommonAttributes(*this, pending, value);
    const ScaledRectValues::Changes changes = m_values.apply(pending, value);
    bool repaint = changes.repaint;
    for (auto [id, field] : { std::pair<int, int32_t*> { Red, &m_red }, { Green, &m_green }, { Blue, &m_blue } }) {
        if (!pending(id))
            continue;
        int32_t v = floorValue(value(id));
        if (v != *field) {
            *field = v;
            repaint = true;
        }
    }
    if (changes.geometry)
        setPendingRect(m_values.rect());

    // Opaque only while the fill really covers what lies beneath.
    const int32_t blendMode = m_values.blendMode;
    const int32_t opacity = m_values.opacity;
    bool opaque = (blendMode == 0 && opacity >= 255)
        || (blendMode == 20 && opacity >= 255 && m_red >= 255 && m_green >= 255 && m_blue >= 255);
    setOpaque(opaque);

    bool changed = applyDeferredChanges();
    if (!changed && repaint)
        invalidateRect(nullptr);
    m_pending.clear();
}

uint32_t ColorLayer::getFillColor() const
{
    return clampLevel(m_values.opacity) << 24 | clampLevel(m_red) << 16 | clampLevel(m_green) << 8 | clampLevel(m_blue);
}

void ColorLayer::paintContent(ruvo::screen2d::Canvas& canvas)
{
    clearDepthBufferArea(canvas);
    if (m_values.opacity == 0)
        return;
    const ruvo::imagecompo::Rect& r = getRect();
    ruvo::image::fillRectBlendMode(canvas.getImage().get(), r.x, r.y, r.width, r.height, getFillColor(), m_values.blendMode);
}

// Commands.

struct ColorLayerCmdExecutor::Operands : LayerCmdTarget {
    SmallLayerAttributeSet attributes;
};

ColorLayerCmdExecutor::ColorLayerCmdExecutor(std::shared_ptr<LayerManager> layerManager)
    : m_layerManager(std::move(layerManager))
{
}

const CodeCmdTableRow<ColorLayerCmdExecutor>* ColorLayerCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<ColorLayerCmdExecutor> table[] = {
        { kCreateCode, 0, &ColorLayerCmdExecutor::create },
        { kModifyCode, 0, &ColorLayerCmdExecutor::modify },
        { 0, 0, nullptr },
    };
    return table;
}

void ColorLayerCmdExecutor::readOperands(Operands& operands)
{
    CodeReader& in = *reader();
    SmallLayerAttributeSet& attributes = operands.attributes;
    readLayerCmdOperands(in, operands, ColorLayer::AttributeCount,
        [&attributes](int id, double value) { attributes.set(id, value); },
        [&in, &attributes](uint8_t tag) {
            if (tag != 2)
                return false;
            uint32_t color = static_cast<uint32_t>(in.readInt());
            attributes.set(ColorLayer::Red, (color >> 16) & 0xFF);
            attributes.set(ColorLayer::Green, (color >> 8) & 0xFF);
            attributes.set(ColorLayer::Blue, color & 0xFF);
            return true;
        });
}

void ColorLayerCmdExecutor::create()
{
    Operands operands;
    readOperands(operands);
    if (!operands.hasId || !m_layerManager)
        return;
    LayerManager& manager = *m_layerManager;
    ruvo::imagecompo::Component* parent = manager.findLayerComponent(operands.parent);
    int32_t width = parent ? parent->getRect().width : kDefaultSize;
    int32_t height = parent ? parent->getRect().height : kDefaultSize;

    std::shared_ptr<ColorLayer> layer = makeComponentLayer<ColorLayer>();
    SmallLayerAttributeSet& set = operands.attributes;
    set.setDefaults(-double(operands.id));
    if (!set.isSet(ColorLayer::Width))
        set.set(ColorLayer::Width, width);
    if (!set.isSet(ColorLayer::Height))
        set.set(ColorLayer::Height, height);
    for (int id : { ColorLayer::Red, ColorLayer::Green, ColorLayer::Blue })
        if (!set.isSet(id))
            set.set(id, 0);
    set.applyTo(*layer);
    layer->apply();

    if (replaceLayer(manager, operands.id, layer) && parent)
        parent->addChild(layer.get());
}

void ColorLayerCmdExecutor::modify()
{
    Operands operands;
    readOperands(operands);
    if (!operands.hasId || !m_layerManager)
        return;
    std::shared_ptr<ColorLayer> layer = std::dynamic_pointer_cast<ColorLayer>(m_layerManager->findLayer(operands.id));
    if (!layer)
        return;
    operands.attributes.applyTo(*layer);
    layer->apply();
    if (operands.hasParent)
        m_layerManager->attachToLayer(layer.get(), operands.parent);
}

}
