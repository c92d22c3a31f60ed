/*
 * Implements a layer that fills its scaled rectangle with one colour. The constructor registers
 * five attributes of its own after the common ones. Each time values are applied, the layer
 * recomputes whether it hides what lies beneath. Painting clears the depth area, then fills the
 * rectangle with the packed ARGB colour in the layer's blend mode. The command executor reads
 * create and modify operands, turning a packed 0xRRGGBB operand into the three colour attributes
 * before any explicit attribute operands are applied.
 */
#include "layers/kinds/ColorLayer.h"

#include "image/FillRectBlendMode.h"
#include "layers/LayerAttributeOperands.h"
#include "raster3d/Canvas.h"
#include "scenario/OperandTable.h"

namespace tyr {

namespace {

namespace A = LayerAttr;

constexpr char kTag[4] = { 'C', 'l', 'r', 'L' };

// Listed in the order of attribute ids 24 to 28 (Width to Blue).
const LayerAttributeDescriptor kOwnDescriptors[] = {
    { "WIDTH", false, 0, 1 },
    { "HEIGHT", false, 0, 1 },
    { "RED", false, 0, 1 },
    { "GREEN", false, 0, 1 },
    { "BLUE", false, 0, 1 },
};

// The cast makes negative values huge, so they clamp to 255 as well: -1 becomes 0xFFFFFFFF and
// then 255, while 300 becomes 255 and 17 stays 17.
uint32_t clampLevel(int32_t value) { return static_cast<uint32_t>(value) > 255u ? 255u : static_cast<uint32_t>(value); }

}

ColorLayer::ColorLayer()
    : ScaledRectLayer(kTag, AttributeCount, kOwnDescriptors, { 0, 0, 0 })
{
}

ColorLayer::~ColorLayer() = default;

void ColorLayer::valuesApplied()
{
    const int32_t blendMode = m_values.blendMode;
    const int32_t opacity = m_values.opacity;
    // Opaque only with blend mode 0 at full opacity, or with blend mode 20 at full opacity and all
    // three levels at 255; any other mode or value leaves the layer see-through.
    bool opaque = (blendMode == 0 && opacity >= 255)
        || (blendMode == 20 && opacity >= 255 && own(Red) >= 255 && own(Green) >= 255 && own(Blue) >= 255);
    setOpaque(opaque);
}

uint32_t ColorLayer::getFillColor() const
{
    // Packs A R G B from high byte to low: opacity 128, red 255, green 0 and blue 64 give
    // 0x80FF0040.
    return clampLevel(m_values.opacity) << 24 | clampLevel(own(Red)) << 16 | clampLevel(own(Green)) << 8
        | clampLevel(own(Blue));
}

void ColorLayer::paintContent(ruvo::screen2d::Canvas& canvas)
{
    // The depth area is cleared before the opacity check, so a fully transparent layer still
    // clears it.
    clearDepthBufferArea(canvas);
    if (m_values.opacity == 0)
        return;
    const ruvo::imagecompo::Rect& r = getRect();
    ruvo::image::fillRectBlendMode(canvas.getImage().get(), r.x, r.y, r.width, r.height, getFillColor(), m_values.blendMode);
}

// Commands.

ColorLayerCmdExecutor::ColorLayerCmdExecutor(std::shared_ptr<LayerManager> layerManager)
    : ScaledRectLayerCmdExecutor(std::move(layerManager), ColorLayer::kTypeName, kCreateCode, kModifyCode,
        ColorLayer::AttributeCount, { ColorLayer::Red, ColorLayer::Green, ColorLayer::Blue })
{
}

void ColorLayerCmdExecutor::readOperands(CodeReader& reader, LayerKindOperands& operands)
{
    LayerAttributeSet& attributes = operands.attributes;
    readOperandBlock(reader, {
        { 0, operands.id },
        { 1, operands.parent },
        Operand::onInt(2, [&attributes](int32_t rgb) {
            // Only the low 24 bits count: 0x123456 sets red 0x12, green 0x34 and blue 0x56, and
            // any high byte is dropped.
            uint32_t color = static_cast<uint32_t>(rgb);
            attributes.set(ColorLayer::Red, (color >> 16) & 0xFF);
            attributes.set(ColorLayer::Green, (color >> 8) & 0xFF);
            attributes.set(ColorLayer::Blue, color & 0xFF);
        }),
        attributeOperands(attributes, ColorLayer::AttributeCount),
    });
}

std::shared_ptr<ManagedLayer> ColorLayerCmdExecutor::makeLayer(LayerManager&)
{
    return makeComponentLayer<ColorLayer>();
}

}
