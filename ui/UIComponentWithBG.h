#pragma once

#include "ui/UIComponent.h"

#include <memory>

namespace ruvo::qiv {

// A widget drawn over a background shape ("background-shape", at "background-shape-opacity" times
// the widget's opacity). The base of most widgets.
class UIComponentWithBG : public UIComponent {
public:
    UIComponentWithBG(imagecompo::Component* parent, std::string id, std::string styleClass, std::string typeName);
    ~UIComponentWithBG() override;

    // The old shape gives back its images, the new one takes them.
    void setBackgroundShape(std::shared_ptr<Shape> shape);
    const std::shared_ptr<Shape>& getBackgroundShape() const { return m_backgroundShape; }
    // 0 to 255; repaints the widget.
    void setBackgroundShapeOpacity(int32_t opacity);

    void paintContent(screen2d::Canvas& canvas) override;
    bool hitTest(int32_t x, int32_t y) override;
    Size getPreferredSize() override;
    Insets getBackgroundInsets() override;

    // The common sizing of the derived widgets: the content size plus the client insets, at least the
    // background shape's minimum; (0, 0) plus that minimum when the background insets are unbounded.
    Size computePreferredSize(int32_t contentWidth, int32_t contentHeight);

private:
    std::shared_ptr<Shape> m_backgroundShape;
    LayoutProperty m_backgroundShapeOpacity { LayoutProperty::Number, 255 };
};

}
