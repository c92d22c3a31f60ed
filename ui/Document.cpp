/*
 * Keeps paragraphs as shared LogicalLine objects alongside a parallel vector of
 * LayoutedLogicalLine layouts. relayout rebuilds changed layouts and picks an automatic width when
 * the wrap width is negative. It then wraps every paragraph at the layout width, narrows to the
 * content under automatic width and assigns y positions. The visual-line queries map a
 * document-wide line number to a paragraph and line index and read the stored placements. The
 * constructor and clear each leave one empty paragraph for the last-paragraph setters to use.
 */
#include "ui/Document.h"

#include "ui/AutoIndent.h"
#include "ui/Inline.h"
#include "ui/LayoutedLogicalLine.h"
#include "ui/LineMode.h"
#include "ui/LogicalLine.h"
#include "ui/TabSet.h"

#include <algorithm>
#include <cstdint>

namespace ruvo::textlayout {

using detail::LayoutedLogicalLine;

Document::Document()
    : m_lineMode(std::make_shared<LineMode>())
    , m_tabSet(std::make_shared<TabSet>())
    , m_autoIndent(std::make_shared<AutoIndent>())
{
    addLogicalLine();
}

Document::~Document() = default;

void Document::addLogicalLine()
{
    auto line = std::make_shared<LogicalLine>();
    // The paragraph shares the document's current objects. setLineMode and its siblings therefore
    // affect only later paragraphs, while the setCurrent variants replace the last paragraph's
    // own.
    line->lineMode = m_lineMode;
    line->tabSet = m_tabSet;
    line->autoIndent = m_autoIndent;
    line->lineHeight = m_defaultLineHeight;
    line->lineAscent = m_defaultLineAscent;
    m_logicalLines.push_back(std::move(line));
}

void Document::appendInline(std::shared_ptr<Inline> item)
{
    m_logicalLines.back()->appendInline(std::move(item));
}

// A fresh copy is made so that paragraphs already holding the old object keep it.
void Document::setLineMode(const LineMode& mode) { m_lineMode = std::make_shared<LineMode>(mode); }
void Document::setTabSet(const TabSet& tabs) { m_tabSet = std::make_shared<TabSet>(tabs); }
void Document::setAutoIndent(const AutoIndent& autoIndent) { m_autoIndent = std::make_shared<AutoIndent>(autoIndent); }

void Document::setCurrentLineMode(const LineMode& mode)
{
    m_logicalLines.back()->lineMode = std::make_shared<LineMode>(mode);
}

void Document::setCurrentTabSet(const TabSet& tabs)
{
    m_logicalLines.back()->tabSet = std::make_shared<TabSet>(tabs);
}

void Document::setCurrentAutoIndent(const AutoIndent& autoIndent)
{
    m_logicalLines.back()->autoIndent = std::make_shared<AutoIndent>(autoIndent);
}

void Document::setDefaultLineBox(int height, int ascent)
{
    m_defaultLineHeight = height;
    m_defaultLineAscent = ascent;
}

void Document::setCandidateWidths(int first, int second, int third)
{
    m_candidateWidths[0] = first;
    m_candidateWidths[1] = second;
    m_candidateWidths[2] = third;
}

void Document::clear()
{
    m_logicalLines.clear();
    m_layoutedLines.clear();
    addLogicalLine();
}

void Document::relayout()
{
    layoutLogicalLines();
    if (m_wrapWidth < 0)
        chooseAutoWidth();
    wrapLines(getLayoutWidth());
    applyContentWidth();
    arrangeLines();
}

void Document::layoutLogicalLines()
{
    for (size_t i = 0; i < m_logicalLines.size(); ++i) {
        auto& line = m_logicalLines[i];
        if (i < m_layoutedLines.size() && m_layoutedLines[i]
            && m_layoutedLines[i]->itemCount() == static_cast<int>(line->inlines.size()))
            continue;
        auto layouted = std::make_shared<LayoutedLogicalLine>(line);
        if (i < m_layoutedLines.size())
            m_layoutedLines[i] = std::move(layouted);
        else
            m_layoutedLines.push_back(std::move(layouted));
    }
}

void Document::wrapLines(int width)
{
    LayoutedLogicalLine* previous = nullptr;
    for (auto& line : m_layoutedLines) {
        // An auto indent carries over into the next paragraph.
        if (previous)
            line->head()->indentOffset = previous->tail()->indentOffset;
        line->wrapLayoutedLine(width);
        previous = line.get();
    }
}

float Document::evaluateWidth(int width)
{
    wrapLines(width);
    float penalty = 0;
    for (auto& line : m_layoutedLines) {
        int lines = static_cast<int>(line->lineBreaks().size());
        // Only the last visual line is judged. A paragraph with no breaks adds nothing.
        int extent = lines > 0 ? line->lineWidthAt(lines - 1) : 0;
        if (extent > 0 && extent < m_shortLineThreshold)
            penalty += 23616.0f / static_cast<float>(extent * extent);
    }
    return penalty;
}

void Document::chooseAutoWidth()
{
    // Breaks are reset so every candidate is wrapped from scratch.
    for (auto& line : m_layoutedLines)
        line->resetBreaks();
    const int* widths = m_candidateWidths;
    float first = evaluateWidth(widths[0]);
    // A zero penalty is taken at once and the remaining candidates are not tried.
    if (first == 0) {
        m_autoWidth = widths[0];
        return;
    }
    float second = evaluateWidth(widths[1]);
    if (second == 0) {
        m_autoWidth = widths[1];
        return;
    }
    float third = evaluateWidth(widths[2]);
    if (third == 0)
        m_autoWidth = widths[2];
    else if (first < second && first < third)
        m_autoWidth = widths[0];
    else if (second < third)
        m_autoWidth = widths[1];
    else
        m_autoWidth = widths[2];
}

void Document::applyContentWidth()
{
    if (m_wrapWidth >= 0)
        return;
    int widest = 0;
    for (auto& line : m_layoutedLines)
        widest = std::max(widest, line->widestLine());
    // The chosen candidate only decided the breaks. From here on, getLayoutWidth reports the
    // widest wrapped line, which is 0 for empty content.
    m_autoWidth = widest;
    for (auto& line : m_layoutedLines)
        line->setWidth(widest);
}

void Document::arrangeLines()
{
    int y = 0;
    int visualLine = 0;
    int lastSpacing = 0;
    for (auto& line : m_layoutedLines) {
        line->justifyLines();
        int endY = line->arrangeVisualLines(y, visualLine);
        lastSpacing = line->logicalLine()->lineMode ? line->logicalLine()->lineMode->paragraphSpacing : 0;
        // y is clamped to plus or minus 2^30 so that long documents cannot overflow int.
        y = static_cast<int>(std::clamp<int64_t>(int64_t(endY) + lastSpacing, -(int64_t(1) << 30), int64_t(1) << 30));
    }
    // The spacing after the last paragraph is left out. For example, if the first paragraph ends
    // at 100 with spacing 10, y becomes 110. If the second then ends at 220 with the same spacing,
    // y becomes 230 and the total height is 220.
    m_totalHeight = m_layoutedLines.empty() ? 0 : y - lastSpacing;
}

// ---- Visual-line queries ------------------------------------------------------------------------

namespace {

int visualLinesOf(const LayoutedLogicalLine& line)
{
    // A paragraph without breaks still counts as one visual line.
    return std::max(static_cast<int>(line.lineBreaks().size()), 1);
}

}

int Document::getVisualLineCount() const
{
    int count = 0;
    for (auto& line : m_layoutedLines)
        count += visualLinesOf(*line);
    return count;
}

std::pair<int, int> Document::findVisualLine(int k) const
{
    int paragraph = 0;
    for (auto& line : m_layoutedLines) {
        int lines = visualLinesOf(*line);
        // For example, paragraphs with 3, 1 and 2 lines and k = 4 skip to k = 1 and then k = 0,
        // giving (2, 0).
        if (k < lines)
            return { paragraph, k };
        k -= lines;
        ++paragraph;
    }
    return { paragraph, k };
}

int Document::getVisualLinePosition(int k) const
{
    auto [paragraph, index] = findVisualLine(k);
    if (paragraph >= static_cast<int>(m_layoutedLines.size())) {
        if (m_layoutedLines.empty())
            return 0;
        auto& last = *m_layoutedLines.back();
        // Past the end, the result is the bottom of the last paragraph's last line, or its endY
        // when it has no line positions.
        return last.linePositions().empty() ? last.endY() : last.linePositions().back().bottom;
    }
    auto& line = *m_layoutedLines[paragraph];
    if (line.linePositions().empty())
        return line.topY();
    if (index < 0 || index >= static_cast<int>(line.linePositions().size()))
        return line.endY();
    return line.linePositions()[index].top;
}

int Document::getVisualLineTextPosition(int k) const
{
    auto [paragraph, index] = findVisualLine(k);
    if (paragraph < static_cast<int>(m_layoutedLines.size())) {
        auto& line = *m_layoutedLines[paragraph];
        if (index >= 0 && index < static_cast<int>(line.linePositions().size()))
            return line.linePositions()[index].textTop;
    }
    // Lines without a stored text top fall back to the line's top.
    return getVisualLinePosition(k);
}

int Document::getVisualLineStartX(int k) const
{
    auto [paragraph, index] = findVisualLine(k);
    if (paragraph >= static_cast<int>(m_layoutedLines.size()))
        return getLayoutWidth();
    auto& line = *m_layoutedLines[paragraph];
    // An out-of-range line, or one starting with no item, reports the paragraph's full width.
    if (index < 0 || index >= static_cast<int>(line.lineBreaks().size()) || !line.lineStart(index)->nextItem)
        return line.width();
    return line.lineStart(index)->nextItem->item->placedX;
}

int Document::getVisualLineSpace(int k) const
{
    auto [paragraph, index] = findVisualLine(k);
    if (paragraph >= static_cast<int>(m_layoutedLines.size()))
        return getLayoutWidth();
    auto& line = *m_layoutedLines[paragraph];
    if (index < 0 || index >= static_cast<int>(line.lineBreaks().size()) || !line.lineBreaks()[index]->previousItem)
        return line.width();
    const detail::LayoutItem& last = *line.lineBreaks()[index]->previousItem;
    // The right edge of the last item is its x plus its adjustment plus its natural width. For
    // example, width 400 with placedX 300, extraAdjust 4 and naturalWidth 50 leaves 46.
    return line.width() - (last.item->placedX + last.extraAdjust + last.naturalWidth);
}

}
