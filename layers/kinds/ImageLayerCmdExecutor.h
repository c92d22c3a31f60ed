#pragma once

#include "layers/kinds/LayerKindCommands.h"
#include "scenario/CodeCmdExecutorImpl.h"

#include <cstdint>
#include <string>

namespace tyr {

class LayerManager;
class NativeFunctionManager;
class VariableManager;
class VyrReader;

// Script commands 0x180 to 0x18d: create and modify image layers, map points through a layer's
// matrices into script variables, and manage the filters of every image-like layer. Every command
// completes at once.
class ImageLayerCmdExecutor final : public NoBlockCodeCmdExecutorImpl<ImageLayerCmdExecutor> {
public:
    enum Code : uint32_t {
        Create = 0x180,
        Modify = 0x181,
        MapPoint = 0x183,
        AddFilter = 0x184,
        RemoveFilters = 0x185,
        SetFilterParameters = 0x186,
        ImageBlendFilter = 0x187,
        HorizontalWaveFilter = 0x188,
        VerticalWaveFilter = 0x189,
        BoxBlurFilter = 0x18a,
        MaskFilter = 0x18b,
        ColorOverlayFilter = 0x18c,
        NoiseOverlayFilter = 0x18d,
    };

    ImageLayerCmdExecutor(LayerManager& layers, VariableManager& variables);

    static const CodeCmdTableRow<ImageLayerCmdExecutor>* commandTable();
    void execute(int code, CodeReader* reader, Decoder* decoder) override;

private:
    void create();
    void modify();
    void mapPoint();
    void addFilter();
    void removeFilters();
    void setFilterParameters();
    void addKindFilter();

    LayerManager& m_layers;
    VariableManager& m_variables;
    // Create and modify, as for the other layer kinds.
    LayerKindCmdExecutor m_imageLayers;
    // The code of the command in progress (the per-kind filter commands share one handler).
    int m_code { 0 };
};

// Registers the natives that add, remove and clear the filters of an image-like layer.
void initImageFilterFunctions(NativeFunctionManager& natives, LayerManager& layers, const VyrReader& reader);

}
