/*
 * Draws a widget over a background shape read from its style, and lets that shape also decide the
 * hit area, the background insets and a floor under the preferred size. The shape's images are
 * acquired when it is set and released when it is replaced or the widget is destroyed, so each
 * held shape has one acquire matched by one release.
 */
#include "ui/UIComponentWithBG.h"

#include "raster3d/Canvas.h"
#include "ui/LayoutMath.h"
#include "ui/Shape.h"
#include "ui/StyleRuleStore.h"

#include <algorithm>

namespace ruvo::qiv {

UIComponentWithBG::UIComponentWithBG(imagecompo::Component* parent, std::string id, std::string styleClass,
    std::string typeName)
    : UIComponent(parent, std::move(id), std::move(styleClass), std::move(typeName))
{
    m_backgroundShapeOpacity = getStyleLayoutProperty(this, "background-shape-opacity", m_backgroundShapeOpacity);
    setBackgroundShape(getStyleObjectProperty<Shape>(this, "background-shape"));
}

UIComponentWithBG::~UIComponentWithBG() { setBackgroundShape(nullptr); }

void UIComponentWithBG::setBackgroundShape(std::shared_ptr<Shape> shape)
{
    // Release first: after the move the old shape can no longer be reached.
    if (m_backgroundShape)
        m_backgroundShape->releaseImages();
    m_backgroundShape = std::move(shape);
    if (m_backgroundShape)
        m_backgroundShape->acquireImages();
}

void UIComponentWithBG::setBackgroundShapeOpacity(int32_t opacity)
{
    m_backgroundShapeOpacity = { LayoutProperty::Number, opacity };
    invalidateRect();
}

void UIComponentWithBG::paintContent(screen2d::Canvas& canvas)
{
    if (!m_backgroundShape || !canvas.getImage())
        return;
    int32_t shapeOpacity
        = m_backgroundShapeOpacity.kind == LayoutProperty::Number ? m_backgroundShapeOpacity.value : 255;
    // Scales the widget's opacity by the shape opacity, with the product taken in 64 bits: a shape
    // opacity of 128 and a widget opacity of 200 give 25600 / 255 = 100.
    m_backgroundShape->draw(*canvas.getImage(), getRect(), saturateLength(int64_t { shapeOpacity } * getOpacity() / 255));
}

bool UIComponentWithBG::hitTest(int32_t x, int32_t y)
{
    if (m_backgroundShape)
        return m_backgroundShape->hitTest(x, y, getRect());
    return imagecompo::rectContainsPoint(getRect(), x, y);
}

Insets UIComponentWithBG::getBackgroundInsets()
{
    return m_backgroundShape ? m_backgroundShape->getContentInsets() : Insets {};
}

Size UIComponentWithBG::getPreferredSize() { return computePreferredSize(0, 0); }

Size UIComponentWithBG::computePreferredSize(int32_t contentWidth, int32_t contentHeight)
{
    Size size;
    // With unbounded background insets, the content and insets are left out and the size stays (0,
    // 0) until the shape's minimum raises it.
    if (hasBoundedBackgroundInsets()) {
        Insets insets = getClientInsets(getLastAvailable());
        size = { saturateLength(int64_t { contentWidth } + insets.left + insets.right),
            saturateLength(int64_t { contentHeight } + insets.top + insets.bottom) };
    }
    if (m_backgroundShape) {
        size.width = std::max(size.width, m_backgroundShape->getMinWidth());
        size.height = std::max(size.height, m_backgroundShape->getMinHeight());
    }
    return size;
}

}
