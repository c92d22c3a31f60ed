/*
 * Provides the skin of an EditBox. It picks one of three shapes and text colours by the box's
 * state, and lays the code points out on one line from the text area's origin moved left by the
 * box's scroll. walk is the single layout pass: getCaretRect, getCharIndexAt and paint each follow
 * it with their own visitor, so caret, hit and drawn positions always agree. acquireImages and
 * releaseImages pass to whichever shapes are set.
 */
#include "ui/EditBoxView.h"

#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "ui/EditBox.h"
#include "ui/Shape.h"
#include "ui/StyleObjectParams.h"
#include "ui/TextRenderer.h"

#include <algorithm>

namespace ruvo::qiv {

using imagecompo::Rect;

namespace {

constexpr char16_t SampleText[] = u"ABCDEFGHIJKLMN";
constexpr int32_t SampleLineSpacing = 2;

void forEachShape(const std::shared_ptr<Shape>& a, const std::shared_ptr<Shape>& b, const std::shared_ptr<Shape>& c,
    void (Shape::*op)())
{
    // Shapes that are not set are skipped.
    for (const auto* shape : { &a, &b, &c })
        if (*shape)
            ((**shape).*op)();
}

}

EditBoxView::EditBoxView(const EditBoxViewParams& params)
    : m_shapeNormal(params.shapeNormal)
    , m_shapeFocused(params.shapeFocused)
    , m_shapeDisabled(params.shapeDisabled)
    , m_textRenderer(params.textRenderer)
    , m_textColorNormal(params.textColorNormal)
    , m_textColorFocused(params.textColorFocused)
    , m_textColorDisabled(params.textColorDisabled)
    , m_caretWidth(params.caretWidth)
    , m_caretHeight(params.caretHeight)
{
}

EditBoxView::~EditBoxView() = default;

void EditBoxView::acquireImages()
{
    forEachShape(m_shapeNormal, m_shapeFocused, m_shapeDisabled, &Shape::acquireImages);
}

void EditBoxView::releaseImages()
{
    forEachShape(m_shapeNormal, m_shapeFocused, m_shapeDisabled, &Shape::releaseImages);
}

const std::shared_ptr<Shape>& EditBoxView::currentShape(const EditBox& box) const
{
    if (!box.isEnabled())
        return m_shapeDisabled;
    return box.isFocusedState() ? m_shapeFocused : m_shapeNormal;
}

uint32_t EditBoxView::currentTextColor(const EditBox& box) const
{
    if (!box.isEnabled())
        return m_textColorDisabled;
    return box.isFocusedState() ? m_textColorFocused : m_textColorNormal;
}

int32_t EditBoxView::caretWidth() const
{
    // A negative configured width means the default.
    return m_caretWidth < 0 ? DefaultCaretWidth : m_caretWidth;
}

int32_t EditBoxView::caretHeight() const
{
    if (m_caretHeight >= 0)
        return m_caretHeight;
    // A negative configured height follows the font's height, or the default when there is no
    // renderer.
    return m_textRenderer ? m_textRenderer->getFontHeight() : DefaultCaretHeight;
}

int32_t EditBoxView::advance(uint32_t codePoint) const
{
    if (!m_textRenderer)
        return 0;
    int32_t lead = 0, extent = 0, trail = 0;
    m_textRenderer->measureGlyph(codePoint, &lead, &extent, &trail);
    // Without a renderer every advance is 0, so all glyphs stack at the text origin.
    return lead + extent + trail;
}

Rect EditBoxView::getTextRect(const EditBox& box) const
{
    const std::shared_ptr<Shape>& shape = currentShape(box);
    if (!shape)
        return {};
    Insets in = shape->getContentInsets();
    const Rect& r = box.getRect();
    // This is the box's rectangle minus the current shape's content insets. Without a shape it is
    // empty, and then nothing is laid out.
    return { r.x + in.left, r.y + in.top, r.width - in.left - in.right, r.height - in.top - in.bottom };
}

void EditBoxView::walk(const EditBox& box,
    const std::function<bool(uint32_t index, int32_t x, int32_t y, int32_t advance)>& visit, int32_t& endX,
    int32_t& endY) const
{
    Rect text = getTextRect(box);
    // The pen starts scrolled left and up. For example, with text.x 10, scroll 0 and advances 7
    // and 8, the glyphs start at 10 and 17 and the end pen is at 25.
    endX = text.x - box.getScrollX();
    endY = text.y - box.getScrollY();
    if (text.width <= 0 || text.height <= 0)
        return;
    const std::vector<uint32_t>& codePoints = box.getEditText().codePoints();
    for (uint32_t i = 0; i < codePoints.size(); ++i) {
        int32_t a = advance(codePoints[i]);
        // When the visitor stops the walk, endX stays at the stopped glyph's start rather than at
        // the end of the text.
        if (visit && !visit(i, endX, endY, a))
            return;
        endX += a;
    }
}

Rect EditBoxView::getCaretRect(const EditBox& box) const
{
    uint32_t caret = box.getCaretPosition();
    int32_t caretX = 0, caretY = 0;
    int32_t endX = 0, endY = 0;
    bool found = false;
    walk(box,
        [&](uint32_t index, int32_t x, int32_t y, int32_t) {
            // The caret's x is the start of the first glyph at or after the caret. In the example
            // above, caret 1 gives 17.
            if (index < caret)
                return true;
            caretX = x;
            caretY = y;
            found = true;
            return false;
        },
        endX, endY);
    if (!found) {
        // A caret at the end of the text, or an empty text, takes the pen's end, which is 25 in
        // the example above.
        caretX = endX;
        caretY = endY;
    }
    return { caretX, caretY, caretWidth(), caretHeight() };
}

int32_t EditBoxView::getCharIndexAt(const EditBox& box, int32_t x) const
{
    Rect text = getTextRect(box);
    if (text.width <= 0 || text.height <= 0)
        return -1;
    int32_t answer = static_cast<int32_t>(box.getEditText().length());
    int32_t endX = 0, endY = 0;
    walk(box,
        [&](uint32_t index, int32_t penX, int32_t, int32_t a) {
            // A point left of a glyph's midpoint selects that glyph's index. With a glyph at 10
            // and advance 8, x 13 gives that glyph's index, while x 15 moves on to the next one. A
            // point past every glyph gives the length.
            if (x < penX + a / 2) {
                answer = static_cast<int32_t>(index);
                return false;
            }
            return true;
        },
        endX, endY);
    return answer;
}

void EditBoxView::paint(image::Image& target, const EditBox& box) const
{
    const std::shared_ptr<Shape>& shape = currentShape(box);
    if (!shape)
        return;
    shape->draw(target, box.getRect(), box.getOpacity());
    if (!m_textRenderer)
        return;

    Rect text = getTextRect(box);
    // The text area is moved into the target's coordinates and cut to the current clip, so glyphs
    // never spill over the shape's border.
    Rect shifted { text.x + target.originX(), text.y + target.originY(), text.width, text.height };
    Rect clip;
    imagecompo::intersectRect(clip, shifted, target.clipRect());
    if (clip.isEmpty())
        return;
    Rect oldClip = target.clipRect();
    target.setClipRect(clip);

    m_textRenderer->setBodyColor(currentTextColor(box));
    const EditText& edit = box.getEditText();
    uint32_t length = edit.length();
    // Positions are clamped to the length, so that an index past the end matches the end pen
    // below.
    uint32_t caret = std::min(box.getCaretPosition(), length);
    uint32_t anchor = std::min(edit.selectionAnchor(), length);
    uint32_t end = std::min(edit.selectionEnd(), length);
    int32_t caretX = 0, anchorX = 0, endSelX = 0;
    int32_t ascent = m_textRenderer->getFontAscent();
    bool vertical = m_textRenderer->isVertical();
    int32_t penEndX = 0, penEndY = 0;
    const std::vector<uint32_t>& codePoints = edit.codePoints();
    walk(box,
        [&](uint32_t index, int32_t x, int32_t y, int32_t) {
            if (index == caret)
                caretX = x;
            if (index == anchor)
                anchorX = x;
            if (index == end)
                endSelX = x;
            if (vertical)
                m_textRenderer->drawGlyph(&target, x - ascent, y, codePoints[index]);
            else
                m_textRenderer->drawGlyph(&target, x, y, codePoints[index]);
            return true;
        },
        penEndX, penEndY);
    // The loop visits only existing glyphs, so positions equal to the length take the end pen.
    if (caret == length)
        caretX = penEndX;
    if (anchor == length)
        anchorX = penEndX;
    if (end == length)
        endSelX = penEndX;

    if (box.isCaretVisible())
        image::invertRect(&target, caretX, penEndY, caretWidth(), caretHeight());
    if (anchorX != endSelX) {
        int32_t left = std::min(anchorX, endSelX);
        // The selection is inverted across the text area's full height, from the smaller to the
        // larger of the two x values.
        image::invertRect(&target, left, text.y, std::max(anchorX, endSelX) - left, text.height);
    }
    // The caller's clip is restored, so the painting of later components is not narrowed.
    target.setClipRect(oldClip);
}

Size EditBoxView::getPreferredSize() const
{
    Size sample;
    if (m_textRenderer)
        sample = m_textRenderer->measureExtent(SampleText, SampleLineSpacing);
    if (!m_shapeNormal)
        return sample;
    Insets in = m_shapeNormal->getContentInsets();
    // Insets equal to or above Shape::Unbounded add nothing to the size.
    auto bounded = [](int32_t v) { return v < Shape::Unbounded ? v : 0; };
    sample.width += bounded(in.left) + bounded(in.right);
    sample.height += bounded(in.top) + bounded(in.bottom);
    // The measured sample plus the normal shape's insets, but never below the shape's own minimum
    // size.
    return { std::max(sample.width, m_shapeNormal->getMinWidth()), std::max(sample.height, m_shapeNormal->getMinHeight()) };
}

bool EditBoxView::hitTest(const EditBox& box, int32_t x, int32_t y) const
{
    const std::shared_ptr<Shape>& shape = currentShape(box);
    if (shape)
        return shape->hitTest(x, y, box.getRect());
    return rectContains(box.getRect(), x, y);
}

Insets EditBoxView::getInsets(const EditBox& box) const
{
    const std::shared_ptr<Shape>& shape = currentShape(box);
    return shape ? shape->getContentInsets() : Insets {};
}

}
