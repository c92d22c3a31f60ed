#include "ui/TextLabel.h"

#include "platform/Utf.h"
#include "raster3d/Canvas.h"
#include "ui/StyleRuleStore.h"
#include "ui/LayoutMath.h"
#include "ui/TextRenderer.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

namespace ruvo::qiv {

namespace {

// Measures single lines of a label's text against its text area. A line fits when its laid-out
// width fits the area and its painted pixels, placed as the alignment places the line, end before
// the label's right edge (the label clips its drawing there).
class LabelLineFitter {
public:
    LabelLineFitter(TextRenderer& renderer, const imagecompo::Rect& area, int32_t alignHor, int32_t inkLimit)
        : m_renderer(renderer)
        , m_area(area)
        , m_alignHor(std::clamp(alignHor, 0, 2))
        , m_inkLimit(inkLimit)
    {
    }

    bool fits(std::u16string_view line)
    {
        std::u16string text(line);
        imagecompo::Rect layout = m_renderer.measureText(text.c_str(), 0, 0);
        if (layout.width > m_area.width)
            return false;
        imagecompo::Rect ink = m_renderer.measureTextForPaint(text.c_str(), 0, 0);
        if (ink.isEmpty())
            return true;
        int64_t start = int64_t { m_alignHor } * (m_area.width - layout.width) / 2;
        return start + ink.x + ink.width <= m_inkLimit;
    }

    // The most code units of line, ending at a whole character, that fit followed by suffix; 0
    // when not even the first character does.
    size_t longestPrefix(std::u16string_view line, std::u16string_view suffix)
    {
        std::vector<size_t> ends;
        for (size_t i = 0; i < line.size();) {
            i += (i + 1 < line.size() && platform::isHighSurrogate(line[i]) && platform::isLowSurrogate(line[i + 1]))
                ? 2
                : 1;
            ends.push_back(i);
        }
        // Widths grow with the length, so the longest fitting prefix is found by halving.
        size_t low = 0, high = ends.size();
        while (low < high) {
            size_t mid = (low + high + 1) / 2;
            std::u16string candidate(line.substr(0, ends[mid - 1]));
            candidate += suffix;
            if (fits(candidate))
                low = mid;
            else
                high = mid - 1;
        }
        return low == 0 ? 0 : ends[low - 1];
    }

private:
    TextRenderer& m_renderer;
    imagecompo::Rect m_area;
    int32_t m_alignHor;
    int32_t m_inkLimit;
};

std::vector<std::u16string_view> splitLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    for (;;) {
        size_t end = text.find(u'\n');
        lines.push_back(text.substr(0, end));
        if (end == std::u16string_view::npos)
            return lines;
        text.remove_prefix(end + 1);
    }
}

std::u16string joinLines(const std::vector<std::u16string>& lines)
{
    std::u16string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += u'\n';
        text += lines[i];
    }
    return text;
}

// The height that n laid-out lines take; one line always fits.
int32_t linesHeight(TextRenderer& renderer, size_t lines, int32_t lineSpace)
{
    if (lines <= 1)
        return 0;
    std::u16string probe;
    for (size_t i = 0; i < lines; ++i)
        probe += i ? u"\n0" : u"0";
    return renderer.measureExtent(probe.c_str(), lineSpace).height;
}

// The text's lines broken at whole characters to fit the fitter's width. Stops, with cut set, where
// hasRoomFor (the number of lines so far, plus one) says no or where not even one character fits.
std::vector<std::u16string> wrapLines(std::u16string_view text, LabelLineFitter& fitter,
    const std::function<bool(size_t)>& hasRoomFor, bool& cut)
{
    std::vector<std::u16string> lines;
    cut = false;
    for (std::u16string_view rest : splitLines(text)) {
        for (;;) {
            if (!hasRoomFor(lines.size() + 1)) {
                cut = true;
                return lines;
            }
            if (fitter.fits(rest)) {
                lines.emplace_back(rest);
                break;
            }
            size_t n = fitter.longestPrefix(rest, {});
            if (n == 0) {
                cut = true;
                return lines;
            }
            lines.emplace_back(rest.substr(0, n));
            rest.remove_prefix(n);
        }
    }
    return lines;
}

}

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
    imagecompo::Rect textArea = getTextArea();
    std::u16string shown = fitText(textArea);
    m_renderer->drawAligned(
        canvas.getImage().get(), textArea, shown.c_str(), m_lineSpace, m_alignHor, m_alignVer, 0, 0);
}

// The room the painted text takes beyond its laid-out box: the reach of its shadow or outline, and
// on the right also that of the glyphs whose pixels reach past their advances (the arm of a "K", the
// flag of an "r"). The label clips its drawing at its edges, so that room is kept inside them.
Insets TextLabel::getTextOverhang()
{
    // The renderer is shared: what it paints depends on the colour it draws with.
    m_renderer->setBodyColor(m_color);
    Insets overhang = m_renderer->getPaintOverhang();
    if (m_text.empty() || m_renderer->isVertical())
        return overhang;
    imagecompo::Rect layout = m_renderer->measureText(m_text.c_str(), 0, 0);
    imagecompo::Rect ink = m_renderer->measureTextForPaint(m_text.c_str(), 0, 0);
    if (!ink.isEmpty()) {
        int64_t reach = int64_t { ink.x } + ink.width - layout.x - layout.width;
        overhang.right =
            static_cast<int32_t>(std::clamp<int64_t>(reach, overhang.right, std::numeric_limits<int32_t>::max()));
    }
    return overhang;
}

// The text is aligned in the client area less the room its painting takes beyond its laid-out box,
// so that the decoration and every glyph stay inside the label.
imagecompo::Rect TextLabel::getTextArea()
{
    imagecompo::Rect client = getClientArea();
    Insets overhang = getTextOverhang();
    return { addLengths(client.x, overhang.left), addLengths(client.y, overhang.top),
        std::max(0, subtractLengths(client.width, addLengths(overhang.left, overhang.right))),
        std::max(0, subtractLengths(client.height, addLengths(overhang.top, overhang.bottom))) };
}

std::u16string TextLabel::getShownText()
{
    if (!m_renderer || !hasBoundedBackgroundInsets())
        return m_text;
    return fitText(getTextArea());
}

// Lines are filled with whole characters; a line that the area has no room for is not drawn, and the
// last line drawn then ends in an ellipsis.
std::u16string TextLabel::fitText(const imagecompo::Rect& area)
{
    if (m_text.empty() || m_renderer->isVertical())
        return m_text;
    const imagecompo::Rect& r = getRect();
    LabelLineFitter fitter(*m_renderer, area, m_alignHor, subtractLengths(addLengths(r.x, r.width), area.x));
    bool cut = false;
    std::vector<std::u16string> shown = wrapLines(m_text, fitter,
        [&](size_t lines) { return linesHeight(*m_renderer, lines, m_lineSpace) <= area.height; }, cut);
    if (cut) {
        // The ellipsis of the font, or three full stops where it has none.
        std::u16string_view ellipsis = m_renderer->getGlyphAdvanceX(0x2026) > 0 ? u"\u2026" : u"...";
        std::u16string last = shown.empty() ? std::u16string() : shown.back();
        if (shown.empty())
            shown.emplace_back();
        if (fitter.fits(ellipsis)) {
            shown.back() = last.substr(0, fitter.longestPrefix(last, ellipsis));
            shown.back() += ellipsis;
        } else {
            shown.back().clear();
        }
    }
    return joinLines(shown);
}

void TextLabel::setSizeBounds(const Size& bounds)
{
    m_bounds = bounds;
}

bool TextLabel::fitsSizeBounds()
{
    return wrapToBounds().fits;
}

// The text broken as fitText breaks it when the label takes the whole bounded width (held to its
// "max-width"). A text whose lines all fit keeps its own width; one that had to be broken takes the
// whole text area, so that the painted label breaks it at the same places.
TextLabel::Wrapped TextLabel::wrapToBounds()
{
    Wrapped result;
    if (!m_renderer)
        return result;
    result.text = m_renderer->measureExtent(m_text.c_str(), m_lineSpace);
    if (m_bounds.width <= 0 || m_text.empty() || m_renderer->isVertical() || !hasBoundedBackgroundInsets())
        return result;
    Insets insets = getClientInsets(getLastAvailable());
    Insets overhang = getTextOverhang();
    int32_t width = clampWidth(m_bounds.width, getLastAvailable());
    int32_t left = addLengths(insets.left, overhang.left);
    imagecompo::Rect area { left, 0,
        std::max(0, subtractLengths(width, addLengths(left, addLengths(insets.right, overhang.right)))),
        std::numeric_limits<int32_t>::max() };
    LabelLineFitter fitter(*m_renderer, area, m_alignHor, subtractLengths(width, left));
    bool cut = false;
    std::vector<std::u16string> lines = wrapLines(m_text, fitter, [](size_t) { return true; }, cut);
    if (lines.size() > splitLines(m_text).size())
        result.text.width = area.width;
    std::u16string joined = joinLines(lines);
    result.text.height = std::max(m_renderer->measureExtent(joined.c_str(), m_lineSpace).height,
        linesHeight(*m_renderer, lines.size(), m_lineSpace));
    int64_t height = int64_t { result.text.height } + insets.top + insets.bottom + overhang.top + overhang.bottom;
    result.fits = m_bounds.height <= 0 || height <= m_bounds.height;
    return result;
}

Size TextLabel::getPreferredSize()
{
    Size text;
    if (m_renderer) {
        text = wrapToBounds().text;
        Insets overhang = getTextOverhang();
        text.width = addLengths(text.width, addLengths(overhang.left, overhang.right));
        text.height = addLengths(text.height, addLengths(overhang.top, overhang.bottom));
        if (m_bounds.width > 0 && m_bounds.height > 0) {
            Insets insets = getClientInsets(getLastAvailable());
            text.height = std::min(text.height,
                std::max(0, subtractLengths(m_bounds.height, addLengths(insets.top, insets.bottom))));
        }
    }
    return computePreferredSize(text.width, text.height);
}

}
