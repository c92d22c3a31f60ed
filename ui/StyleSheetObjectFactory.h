#pragma once

#include "ui/lsty/ParserObjectFactory.h"

#include <map>
#include <string>

namespace ruvo::qiv {

class StringImageIdTranslator;

// The widget kit's factory for the typed objects of a style sheet: shapes, layouts, views, text
// renderers, insets and image ids. Each creator reads its properties with fixed defaults; a
// property with the wrong kind of value silently takes its default.
class StyleSheetObjectFactory : public lsty::ParserObjectFactory {
public:
    // Composite shapes nested deeper than this are refused: each level doubles the work of a draw.
    static constexpr int32_t MaxShapeNesting = 8;
    // Circles and rounded corners cost work in proportion to their radius; larger radii are refused.
    static constexpr int32_t MaxShapeRadius = 16384;

    // translator turns image names into ids; it may be null (every image name then gives -1).
    explicit StyleSheetObjectFactory(StringImageIdTranslator* translator);

    // False for a type name that is not registered or when the creator refuses the properties.
    bool createObject(const std::string& typeName, const PropertyMap& properties, StyleValue& out) override;

private:
    using Creator = bool (StyleSheetObjectFactory::*)(const PropertyMap&, StyleValue&);

    bool createFlowLayout(const PropertyMap& properties, StyleValue& out);
    bool createGridLayout(const PropertyMap& properties, StyleValue& out);
    bool createOverLayout(const PropertyMap& properties, StyleValue& out);
    bool createTextRenderer(const PropertyMap& properties, StyleValue& out);
    bool createButtonView(const PropertyMap& properties, StyleValue& out);
    bool createFrameView(const PropertyMap& properties, StyleValue& out);
    bool createSingleImageShape(const PropertyMap& properties, StyleValue& out);
    bool createTiledImageShape(const PropertyMap& properties, StyleValue& out);
    bool createFilledRectShape(const PropertyMap& properties, StyleValue& out);
    bool createRoundRectShape(const PropertyMap& properties, StyleValue& out);
    bool createCheckedRectShape(const PropertyMap& properties, StyleValue& out);
    bool createDoubleCircleShape(const PropertyMap& properties, StyleValue& out);
    bool createTriangleInFilledRectShape(const PropertyMap& properties, StyleValue& out);
    bool createCompositeShape(const PropertyMap& properties, StyleValue& out);
    bool createFocusMarkShape(const PropertyMap& properties, StyleValue& out);
    bool createInsets(const PropertyMap& properties, StyleValue& out);
    bool createImageId(const PropertyMap& properties, StyleValue& out);
    bool createEditBoxView(const PropertyMap& properties, StyleValue& out);
    bool createScrollTrackView(const PropertyMap& properties, StyleValue& out);
    bool createSliderView(const PropertyMap& properties, StyleValue& out);

    std::map<std::string, Creator> m_creators;
    StringImageIdTranslator* m_translator;
};

}
