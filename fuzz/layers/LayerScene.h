#pragma once

// The layer manager of the layer-record fuzz target, shared with the program that writes its seeds:
// every layer kind of this library is registered (image, composite, colour, adjustment, text and
// camera layers) and the graph area -3 is a plain 64 x 48 component, so that a "LayM" record can
// place any layer under any parent.

#include "app/settings/VirtualFontNameTable.h"
#include "image/GlyphCache.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "layers/kinds/AdjustmentLayer.h"
#include "layers/kinds/Camera3DLayer.h"
#include "layers/kinds/ColorLayer.h"
#include "layers/kinds/CompositeLayer.h"
#include "layers/kinds/ImageLayer.h"
#include "layers/kinds/TextLayer.h"
#include "layers/motion/Camera3DManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/image/TestGlyphSource.h"
#include "ui/Component.h"
#include "ui/ComponentHandle.h"

#include <memory>

namespace tyr::fuzz {

struct LayerScene {
    LayerScene()
    {
        services.virtualFonts = std::make_shared<VirtualFontNameTable>();
        services.glyphSource = &glyphs;
        services.glyphCache = &cache;
        root->setVisible(true);
        root->setRectXYWH(0, 0, 64, 48);
        layers.addLayerType(std::make_shared<ImageLayerType>(&reader, &cameras));
        layers.addLayerType(std::make_shared<CompositeLayerType>(&reader, &cameras));
        layers.addLayerType(std::make_shared<ColorLayerType>());
        layers.addLayerType(std::make_shared<AdjustmentLayerType>());
        layers.addLayerType(std::make_shared<TextLayerType>(&reader, &cameras, services));
        layers.addLayerType(std::make_shared<Camera3DLayerType>(cameras));
        layers.addGlobalLayer(-3, std::make_shared<ManagedGlobalLayer>(root.get()));
    }
    ~LayerScene() { layers.reset(); }

    Camera3DManager cameras { 64, 48 };
    VyrReader reader;
    ruvo::image::test::TestGlyphSource glyphs;
    ruvo::image::GlyphCache cache;
    TextLayerServices services;
    ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::Component> root = ruvo::imagecompo::makeComponent<ruvo::imagecompo::Component>();
    LayerManager layers;
};

}
