#pragma once

#include "layers/kinds/LayerRecords.h"
#include "layers/kinds/ScaledRectLayer.h"
#include "layers/kinds/LayerKindCommands.h"

#include <cstdint>
#include <memory>

namespace tyr {

class LayerManager;

// A layer that draws nothing of its own: when painted it recolours, in place, what has already been
// drawn beneath it inside its rectangle. MODE picks the operation: 0 nothing, 1 colourise (HUE,
// SATURATION, LIGHTNESS), 2 hue/saturation/lightness adjustment (the same three), 3 noise blended by
// BLEND_MODE (colour bytes COLOR_B/G/R/A, channel levels NOISE_B/G/R/A, PHASE), 4 monochrome tint
// with the colour COLOR_A/R/G/B. An opacity of 0 paints nothing; any other opacity paints at full
// strength. The rectangle is WIDTH x HEIGHT scaled by SX and SY about the scale origin (SOX, SOY).
//
// Saved as "AdjL", u32 version 0, then the 39 attribute values as f64 (getValue of ids 0 to 38).
class AdjustmentLayer final : public ScaledRectLayer {
public:
    enum Attribute : int {
        Width = 24,
        Height = 25,
        Mode = 26,
        Hue = 27,
        Saturation = 28,
        Lightness = 29,
        Phase = 30,
        ColorB = 31,
        ColorG = 32,
        ColorR = 33,
        ColorA = 34,
        NoiseB = 35,
        NoiseG = 36,
        NoiseR = 37,
        NoiseA = 38,
        AttributeCount = 39,
    };
    enum AdjustMode : int32_t { ModeNone = 0, ModeColorize = 1, ModeHsl = 2, ModeNoise = 3, ModeMonochrome = 4 };
    static constexpr const char* kTypeName = "AdjustmentLayer";

    // Mouse input off and mouse-transparent; never opaque; hidden until VISIBLE is applied.
    AdjustmentLayer();
    ~AdjustmentLayer() override;

    const char* getTypeName() const override { return kTypeName; }

    // Recolours the canvas image inside the layer's rectangle (the canvas clip already limits it).
    void paintContent(ruvo::screen2d::Canvas& canvas) override;

    int32_t getMode() const { return own(Mode); }

private:
    // MODE is kept in 0 to 4.
    int32_t keptOwnValue(int id, int32_t value) const override;
    // The colour bytes as A << 24 | R << 16 | G << 8 | B, each clamped to 0..255.
    uint32_t packedColor() const;
};

// The factory of adjustment layers, known to the layer manager as "AdjustmentLayer". A record with a
// foreign tag or version gives no layer; a short one throws ruvo::io::IOFormatException.
class AdjustmentLayerType final : public AttributeRecordLayerType<AdjustmentLayer> { };

// Commands 0x1e0 (create) and 0x1e1 (modify) of adjustment layers. Operands: tag 0 layer id
// (required), tag 1 parent layer id (default -3), tags 16 to 54 attributes 0 to 38 (reals). Unlike
// the other layer kinds' modify commands, 0x1e1 always re-attaches the layer: under the tag 1 parent,
// or under the graph area (-3) when tag 1 is absent. Both complete at once; a missing layer makes
// 0x1e1 do nothing.
class AdjustmentLayerCmdExecutor final : public ScaledRectLayerCmdExecutor {
public:
    static constexpr int kCreateCode = 0x1e0;
    static constexpr int kModifyCode = 0x1e1;

    explicit AdjustmentLayerCmdExecutor(std::shared_ptr<LayerManager> layerManager);

private:
    std::shared_ptr<ManagedLayer> makeLayer(LayerManager& manager) override;
    void reattach(LayerManager& manager, ManagedLayer& layer, const LayerKindOperands& operands) override;
};

}
