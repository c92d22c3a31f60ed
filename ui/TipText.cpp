/*
 * Draws a short text in the client area with a renderer and colour taken from the style, and sizes
 * itself to fit that text. Both are read once in the constructor; setting text only stores it and
 * invalidates. Painting and measuring use the same fixed line spacing, so the preferred size
 * matches what is drawn.
 */
#include "ui/TipText.h"

#include "raster3d/Canvas.h"
#include "ui/StyleRuleStore.h"
#include "ui/TextRenderer.h"

namespace ruvo::qiv {

namespace {

constexpr int32_t TipLineSpacing = 2;

}

TipText::TipText(imagecompo::Component* parent, std::string id, std::string styleClass, std::string typeName)
    : UIComponentWithBG(parent, std::move(id), std::move(styleClass), std::move(typeName))
{
    m_renderer = getStyleObjectProperty<TextRenderer>(this, "text-renderer");
    LayoutProperty color = getStyleLayoutProperty(this, "text-color", {});
    // The colour is kept only when the style gives a number; otherwise the member's default stays.
    if (color.kind == LayoutProperty::Number)
        m_textColor = static_cast<uint32_t>(color.value);
    setFocusable(false);
    setMouseTransparent(true);
}

void TipText::setTipText(std::u16string text)
{
    m_text = std::move(text);
    invalidateRect();
}

void TipText::paintContent(screen2d::Canvas& canvas)
{
    UIComponentWithBG::paintContent(canvas);
    if (!hasBoundedBackgroundInsets() || !m_renderer || !canvas.getImage())
        return;
    imagecompo::Rect client = getClientArea();
    if (client.width < 1 || client.height < 1)
        return;
    // Set on every paint because the renderer is shared and other widgets may have left another
    // colour on it.
    m_renderer->setBodyColor(m_textColor);
    m_renderer->drawTextWithLineSpacing(canvas.getImage().get(), client.x, client.y, m_text.c_str(), TipLineSpacing);
}

Size TipText::getPreferredSize()
{
    Size text;
    if (m_renderer)
        text = m_renderer->measureExtent(m_text.c_str(), TipLineSpacing);
    return computePreferredSize(text.width, text.height);
}

}
