#include "ui/TextLabel.h"

#include "raster3d/Canvas.h"
#include "ui/StyleRuleStore.h"
#include "ui/LayoutMath.h"
#include "ui/TextRenderer.h"

#include <algorithm>

namespace ruvo::qiv {

TextLabel::TextLabel(imagecompo::Component* parent, std::string id, std::string styleClass)
    : UIComponentWithBG(parent, std::move(id), std::move(styleClass), "TextLabel")
{
    m_renderer = getStyleObjectProperty<TextRenderer>(this, "text-renderer");
    LayoutProperty color = getStyleLayoutProperty(this, "text-color", {});
    if (color.kind == LayoutProperty::Number)
        m_color = static_cast<uint32_t>(color.value);
    LayoutProperty alignHor = getStyleLayoutProperty(this, "text-align-hor", {});
    if (alignHor.kind == LayoutProperty::Number)
        m_alignHor = alignHor.value;
    LayoutProperty alignVer = getStyleLayoutProperty(this, "text-align-ver", {});
    if (alignVer.kind == LayoutProperty::Number)
        m_alignVer = alignVer.value;
    LayoutProperty lineSpace = getStyleLayoutProperty(this, "text-line-space", {});
    if (lineSpace.kind == LayoutProperty::Pixels)
        m_lineSpace = lineSpace.value;
    setMouseTransparent(true);
    setVisible(true);
}

void TextLabel::setText(const std::u16string& text)
{
    m_text = text;
    invalidateRect();
}

void TextLabel::paintContent(screen2d::Canvas& canvas)
{
    UIComponentWithBG::paintContent(canvas);
    if (!hasBoundedBackgroundInsets() || !m_renderer || !canvas.getImage())
        return;
    imagecompo::Rect client = getClientArea();
    if (client.isEmpty())
        return;
    // The label's opacity does not apply to the text.
    m_renderer->setBodyColor(m_color);
    // The text is aligned in the client area less the room its shadow or outline takes, so that the
    // decoration stays inside the label.
    Insets overhang = m_renderer->getPaintOverhang();
    imagecompo::Rect textArea { addLengths(client.x, overhang.left), addLengths(client.y, overhang.top),
        std::max(0, subtractLengths(client.width, addLengths(overhang.left, overhang.right))),
        std::max(0, subtractLengths(client.height, addLengths(overhang.top, overhang.bottom))) };
    m_renderer->drawAligned(
        canvas.getImage().get(), textArea, m_text.c_str(), m_lineSpace, m_alignHor, m_alignVer, 0, 0);
}

Size TextLabel::getPreferredSize()
{
    Size text;
    if (m_renderer) {
        text = m_renderer->measureExtent(m_text.c_str(), m_lineSpace);
        Insets overhang = m_renderer->getPaintOverhang();
        text.width = addLengths(text.width, addLengths(overhang.left, overhang.right));
        text.height = addLengths(text.height, addLengths(overhang.top, overhang.bottom));
    }
    return computePreferredSize(text.width, text.height);
}

}
