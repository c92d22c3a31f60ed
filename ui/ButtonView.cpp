/*
 * Draws a button from its model's state. getStateIndex picks one of seven per-state slots, and
 * draw, hitTest and the caption's colour and offset all read that slot. getPreferredSize combines
 * the normal state's shape limits with the icon and caption sizes.
 */
#include "ui/ButtonView.h"

#include "image/Blit.h"
#include "image/Image.h"
#include "ui/ButtonModel.h"
#include "ui/LayoutMath.h"
#include "ui/Shape.h"
#include "ui/TextRenderer.h"

#include <algorithm>

namespace ruvo::qiv {

ButtonView::ButtonView(const ButtonViewParams& params)
    : m_textRenderer(params.textRenderer)
    , m_textAlignHor(params.textAlignHor)
    , m_textAlignVer(params.textAlignVer)
{
    for (size_t i = 0; i < StateCount; ++i) {
        m_shapes[i] = params.states[i].shape;
        m_textLeft[i] = params.states[i].textLeft;
        m_textTop[i] = params.states[i].textTop;
        m_textColor[i] = params.states[i].textColor;
    }
}

int ButtonView::getStateIndex(const ButtonModel& model)
{
    if (!model.isEnabled())
        return 6;
    bool hot = model.isRollover() || model.isFocused();
    // Disabled outranks everything, and pressed outranks hovered or focused. For example, a
    // selected, focused, unpressed button gives 4.
    if (model.isSelected())
        return model.isPressed() ? 5 : hot ? 4 : 3;
    return model.isPressed() ? 2 : hot ? 1 : 0;
}

void ButtonView::setShape(int index, std::shared_ptr<Shape> shape)
{
    if (index >= 0 && index < StateCount)
        m_shapes[static_cast<size_t>(index)] = std::move(shape);
}

void ButtonView::acquireImages()
{
    for (const auto& shape : m_shapes) {
        if (shape)
            shape->acquireImages();
    }
}

void ButtonView::releaseImages()
{
    for (const auto& shape : m_shapes) {
        if (shape)
            shape->releaseImages();
    }
}

void ButtonView::draw(image::Image* target, const imagecompo::Rect& rect, const ButtonModel& model,
    const image::Image* icon, const std::u16string& text, bool bounded, const Insets& insets, int32_t opacity)
{
    size_t i = static_cast<size_t>(getStateIndex(model));
    if (m_shapes[i])
        m_shapes[i]->draw(*target, rect, opacity);
    // With unbounded insets drawing stops after the shape, so no icon or caption is drawn.
    if (!bounded)
        return;
    imagecompo::Rect c { rect.x + insets.left, rect.y + insets.top, rect.width - insets.left - insets.right,
        rect.height - insets.top - insets.bottom };
    if (icon && c.width >= 1 && c.height >= 1) {
        // m_textAlignVer 0, 1 or 2 puts the icon at the top, middle or bottom. For example, client
        // height 20, icon height 12 and alignment 1 give c.y + 4 plus the state's top offset.
        int32_t y = c.y + (c.height - icon->height()) * m_textAlignVer / 2 + m_textTop[i];
        image::drawImage(target, icon, c.x + m_textLeft[i], y);
        // The caption then starts right of the icon's visible width, that is its width minus its
        // origin.
        int32_t used = icon->width() - icon->originX();
        c.x += used;
        c.width -= used;
    }
    // The caption is skipped when the icon or the insets leave no room.
    if (m_textRenderer && !c.isEmpty()) {
        m_textRenderer->setBodyColor(m_textColor[i]);
        m_textRenderer->drawAligned(target, c, text.c_str(), TextLineSpacing, m_textAlignHor, m_textAlignVer,
            m_textLeft[i], m_textTop[i]);
    }
}

bool ButtonView::hitTest(const ButtonModel& model, const imagecompo::Rect& rect, int32_t x, int32_t y)
{
    const auto& shape = m_shapes[static_cast<size_t>(getStateIndex(model))];
    if (shape)
        return shape->hitTest(x, y, rect);
    return imagecompo::rectContainsPoint(rect, x, y);
}

Size ButtonView::getPreferredSize(const image::Image* icon, const std::u16string& text, bool bounded,
    const Insets& insets)
{
    // The minimum size comes from the normal state's shape only, whatever the current state.
    const auto& normal = m_shapes[0];
    int32_t minW = normal ? normal->getMinWidth() : 0;
    int32_t minH = normal ? normal->getMinHeight() : 0;
    if (!bounded)
        return { minW, minH };
    Size iconSize;
    if (icon)
        iconSize = { icon->width() - icon->originX(), icon->height() - icon->originY() };
    Size textSize;
    if (m_textRenderer)
        textSize = m_textRenderer->measureExtent(text.c_str(), TextLineSpacing);
    // The larger of the client inset and the normal shape's own content inset, unless that is unbounded.
    Insets content = normal ? normal->getContentInsets() : Insets {};
    auto side = [&](int32_t client, int32_t own) {
        return !normal || own >= Shape::Unbounded ? client : std::max(client, own);
    };
    // For example, a client inset of 4 against a shape inset of 6 gives 6 on that side.
    int32_t left = side(insets.left, content.left);
    int32_t top = side(insets.top, content.top);
    int32_t right = side(insets.right, content.right);
    int32_t bottom = side(insets.bottom, content.bottom);
    // Sums are taken in 64 bits and passed through saturateLength, and the larger of each result
    // and the shape minimum is kept. Width adds the icon and the caption side by side, while
    // height uses the taller of the two.
    return { std::max(minW, saturateLength(int64_t { left } + right + textSize.width + iconSize.width)),
        std::max(minH, saturateLength(int64_t { top } + bottom + std::max(iconSize.height, textSize.height))) };
}

}
