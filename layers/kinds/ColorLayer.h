#pragma once

#include "layers/kinds/LayerRecords.h"
#include "layers/kinds/ScaledRectLayer.h"
#include "layers/kinds/LayerKindCommands.h"

#include <cstdint>
#include <memory>

namespace tyr {

class LayerManager;

// A layer that fills a rectangle with one colour, combined with what lies beneath by a blend mode.
// Besides the 24 common attributes it has WIDTH (24), HEIGHT (25), RED (26), GREEN (27) and BLUE
// (28). Its rectangle is WIDTH x HEIGHT scaled by SX and SY about the scale origin (SOX, SOY).
//
// Saved as "ClrL", u32 version 0, then the 29 attribute values as f64 (getValue of ids 0 to 28).
class ColorLayer final : public ScaledRectLayer {
public:
    enum Attribute : int {
        Width = 24,
        Height = 25,
        Red = 26,
        Green = 27,
        Blue = 28,
        AttributeCount = 29,
    };
    static constexpr const char* kTypeName = "ColorLayer";

    // Mouse input off and mouse-transparent; hidden until VISIBLE is applied. Black.
    ColorLayer();
    ~ColorLayer() override;

    const char* getTypeName() const override { return kTypeName; }

    void paintContent(ruvo::screen2d::Canvas& canvas) override;

    // The fill colour as drawn: A R G B, each level clamped as an unsigned number to 255.
    uint32_t getFillColor() const;

private:
    // Opaque only while the fill really covers what lies beneath.
    void valuesApplied() override;
};

// The factory of colour layers, known to the layer manager as "ColorLayer". A record with a foreign
// tag or version gives no layer; a short one throws ruvo::io::IOFormatException.
class ColorLayerType final : public AttributeRecordLayerType<ColorLayer> { };

// Commands 0x190 (create) and 0x191 (modify) of colour layers. Operands: tag 0 layer id (required),
// tag 1 parent layer id (0x190: default -3; 0x191: re-attach only when given), tag 2 colour
// 0xRRGGBB (sets RED, GREEN and BLUE), tags 16 to 44 attributes 0 to 28 (reals); a later operand
// for the same attribute wins. Both complete at once; a missing layer makes 0x191 do nothing.
class ColorLayerCmdExecutor final : public ScaledRectLayerCmdExecutor {
public:
    static constexpr int kCreateCode = 0x190;
    static constexpr int kModifyCode = 0x191;

    explicit ColorLayerCmdExecutor(std::shared_ptr<LayerManager> layerManager);

private:
    void readOperands(CodeReader& reader, LayerKindOperands& operands) override;
    std::shared_ptr<ManagedLayer> makeLayer(LayerManager& manager) override;
};

}
