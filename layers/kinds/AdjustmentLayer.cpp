/*
 * Implements the adjustment layer and its commands. ScaledRectLayer holds the layer's own
 * attributes 24 to 38, described by kOwnDescriptors. keptOwnValue limits MODE as values are kept,
 * and paintContent reads the values on each paint to run one in-place image operation on the
 * canvas image. The executor creates layers through makeComponentLayer and re-attaches every layer
 * it modifies.
 */
#include "layers/kinds/AdjustmentLayer.h"

#include "image/BlendNoise.h"
#include "image/ColorAdjust.h"
#include "layers/LayerManager.h"
#include "layers/kinds/ImageFilter.h"
#include "raster3d/Canvas.h"

#include <algorithm>

namespace tyr {

namespace {

namespace A = LayerAttr;
using L = AdjustmentLayer;

constexpr char kTag[4] = { 'A', 'd', 'j', 'L' };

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
// One row per own attribute, 38 - 24 + 1 = 15, so a new attribute needs a row here and an enum
// change together.
static_assert(std::size(kOwnDescriptors) == L::AttributeCount - L::Width);

// 300 becomes 255, and -4 becomes 0.
uint32_t clampByte(int32_t value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); }

}

AdjustmentLayer::AdjustmentLayer()
    // MODE to NOISE_A (ids 26 to 38).
    : ScaledRectLayer(kTag, AttributeCount, kOwnDescriptors, { 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 7 })
{
}

AdjustmentLayer::~AdjustmentLayer() = default;

int32_t AdjustmentLayer::keptOwnValue(int id, int32_t value) const
{
    // MODE 9 is kept as 4 and -1 as 0; other ids pass through unchanged.
    return id == Mode ? std::clamp(value, int32_t(ModeNone), int32_t(ModeMonochrome)) : value;
}

uint32_t AdjustmentLayer::packedColor() const
{
    // With A 255, R 300, G 16 and B -1, the result is 0xFFFF1000.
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
        // Source and destination are the same image at the same origin, so the operation reads and
        // writes the same pixels.
        ruvo::image::colorizeHsl(target, target, r.x, r.y, r.x, r.y, r.width, r.height, own(Hue), own(Saturation),
            own(Lightness));
        break;
    case ModeHsl:
        ruvo::image::adjustHsl(target, target, r.x, r.y, r.x, r.y, r.width, r.height, own(Hue), own(Saturation),
            own(Lightness));
        break;
    case ModeNoise:
        // Each NOISE level becomes a channel selector, PHASE is passed as unsigned, and the
        // layer's blend mode chooses how the noise is mixed.
        ruvo::image::blendNoise(target, r.x, r.y, r.width, r.height, packedColor(), imagefilter::noiseChannelSelector(own(NoiseR)),
            imagefilter::noiseChannelSelector(own(NoiseG)), imagefilter::noiseChannelSelector(own(NoiseB)), imagefilter::noiseChannelSelector(own(NoiseA)),
            static_cast<uint32_t>(own(Phase)), m_values.blendMode);
        break;
    case ModeMonochrome:
        ruvo::image::tintMonochrome(target, target, r.x, r.y, r.x, r.y, r.width, r.height, packedColor());
        break;
    // MODE is kept in 0 to 4, so only ModeNone ends here, and it draws nothing.
    default:
        break;
    }
}

// Commands.

AdjustmentLayerCmdExecutor::AdjustmentLayerCmdExecutor(std::shared_ptr<LayerManager> layerManager)
    : ScaledRectLayerCmdExecutor(std::move(layerManager), AdjustmentLayer::kTypeName, kCreateCode, kModifyCode,
        AdjustmentLayer::AttributeCount, { L::Mode, L::Hue, L::Saturation, L::Lightness })
{
}

std::shared_ptr<ManagedLayer> AdjustmentLayerCmdExecutor::makeLayer(LayerManager&)
{
    return makeComponentLayer<AdjustmentLayer>();
}

void AdjustmentLayerCmdExecutor::reattach(LayerManager& manager, ManagedLayer& layer, const LayerKindOperands& operands)
{
    // Always re-attached: the parent of tag 1, else the graph area.
    manager.attachToLayer(layer.getComponent(), operands.parentOrDefault());
}

}
