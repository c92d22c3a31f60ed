#pragma once

// The message window of the window-record fuzz target, shared with the program that writes its
// seeds: a window layer with the test glyph source and two 8 x 8 image resources ("img1", "img2"),
// registered as layer 1 under a plain screen component.

#include "image/DrawingPrimitives.h"
#include "image/GlyphCache.h"
#include "image/ImageBARGB.h"
#include "image/ImageFactories.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "message/TextAreaLayer.h"
#include "tests/support/image/TestGlyphSource.h"
#include "tests/support/message/ImageMapResources.h"
#include "ui/Component.h"
#include "ui/ComponentHandle.h"

#include <map>
#include <memory>
#include <string>

namespace tyr::fuzz {

struct MessageWindowScene {
    MessageWindowScene()
    {
        for (int32_t id : { 1, 2 }) {
            std::shared_ptr<ruvo::image::Image> image(ruvo::image::createImageBARGB(8, 8, true));
            ruvo::image::setRect(image.get(), 0, 0, 8, 8, id == 1 ? 0xFFFF0000 : 0x8000FF00);
            images[id] = image;
        }
        textarealayer::TextAreaServices s;
        s.glyphSource = &glyphs;
        s.glyphCache = &cache;
        s.resources = tyr::test::imageMapResources(images);
        type = std::make_shared<textarealayer::TextAreaLayerType>(nullptr, nullptr, s);
        screen->setVisible(true);
        screen->setRectXYWH(0, 0, 64, 48);
        layers.addLayerType(type);
        layers.addGlobalLayer(-1, std::make_shared<ManagedGlobalLayer>(screen.get()));
        window = type->createTextAreaLayer();
        layers.addLayer(1, window);
        layers.attachToLayer(window.get(), -1);
    }
    ~MessageWindowScene() { layers.reset(); }

    ruvo::image::test::TestGlyphSource glyphs;
    ruvo::image::GlyphCache cache;
    std::map<int32_t, std::shared_ptr<ruvo::image::Image>> images;
    ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::Component> screen = ruvo::imagecompo::makeComponent<ruvo::imagecompo::Component>();
    LayerManager layers;
    std::shared_ptr<textarealayer::TextAreaLayerType> type;
    std::shared_ptr<textarealayer::TextAreaLayer> window;
};

}
