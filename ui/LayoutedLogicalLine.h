#pragma once

#include "ui/LayoutBoundary.h"
#include "ui/LayoutItem.h"
#include "ui/TextLayoutForward.h"

#include <functional>
#include <memory>
#include <vector>

namespace ruvo::textlayout::detail {

// The layout of one paragraph: a chain head boundary, item 0, boundary, item 1, ..., tail boundary,
// with one item per inline. Wrapping marks the boundaries that end visual lines; justification sets
// the boundaries' adjustments; arrangement places every inline.
//
// Notation: W = width(); for visual line j, indent_j = firstIndent for j = 0, else indent, and
// avail_j = max(0, W - endIndent - indent_j).
class LayoutedLogicalLine {
public:
    struct LinePosition {
        int top { 0 };
        int bottom { 0 };
        // Where the line would begin without its ruby: top moved down by the room the ruby
        // texts take above the line's own extent (top itself on a line without ruby).
        int textTop { 0 };
    };

    // Builds the chain, classifies the inlines and computes every boundary's spacing.
    explicit LayoutedLogicalLine(std::shared_ptr<LogicalLine> line);
    ~LayoutedLogicalLine();
    LayoutedLogicalLine(const LayoutedLogicalLine&) = delete;
    LayoutedLogicalLine& operator=(const LayoutedLogicalLine&) = delete;

    const std::shared_ptr<LogicalLine>& logicalLine() const { return m_logicalLine; }
    LayoutBoundary* head() { return &m_boundaries.front(); }
    LayoutBoundary* tail() { return &m_boundaries.back(); }
    const LayoutBoundary* head() const { return &m_boundaries.front(); }
    const LayoutBoundary* tail() const { return &m_boundaries.back(); }
    int itemCount() const { return m_itemCount; }
    LayoutItem& item(int index) { return m_items[index]; }
    const LayoutItem& item(int index) const { return m_items[index]; }
    int width() const { return m_width; }
    void setWidth(int width) { m_width = width; }
    // The boundary ending each visual line, in order; the last one is the tail.
    const std::vector<LayoutBoundary*>& lineBreaks() const { return m_lineBreaks; }
    const std::vector<LinePosition>& linePositions() const { return m_linePositions; }
    int topY() const { return m_topY; }
    int endY() const { return m_endY; }
    // The first boundary of visual line j (the head, or the break ending line j - 1).
    LayoutBoundary* lineStart(int lineIndex);
    const LayoutBoundary* lineStart(int lineIndex) const;

    // Chooses the visual lines for width W, by the least badness of each line.
    void wrapLayoutedLine(int width);
    // Clears every line break and recomputes the positions from the head.
    void resetBreaks();
    // Justifies, compresses or aligns visual line j, from its first boundary to its last one.
    void justifyLine(int lineIndex, LayoutBoundary* first, LayoutBoundary* last);
    // Justifies every visual line.
    void justifyLines();
    // Places every inline and ruby character from startY down; advances visualLine by the number of
    // visual lines and returns the paragraph's end y.
    int arrangeVisualLines(int startY, int& visualLine);
    // Extent of the widest visual line (indents included, capped at W); 0 without lines.
    int widestLine() const;
    // Extent of visual line j: min(W, endIndent + indent_j + min(content, avail_j)); 0 past the end.
    int lineWidthAt(int lineIndex) const;

    // The spacing amounts and flags of a boundary from its two items' classes.
    void computeSpacing(LayoutBoundary& boundary);
    // Recomputes the three position tracks from this boundary up to the next line break or the tail.
    void updatePositions(LayoutBoundary& boundary);

    int lineBoxHeight() const;
    int lineBoxAscent() const;
    int indentAt(int lineIndex) const;
    int availableAt(int lineIndex) const;

    static constexpr int LevelCount = 4;
    // The amounts by which a boundary may shrink or stretch, from the first level used to the last.
    void shrinkLevels(const LayoutBoundary& boundary, int (&levels)[LevelCount]) const;
    void stretchLevels(const LayoutBoundary& boundary, int (&levels)[LevelCount]) const;
    static bool isLineStartBoundary(const LayoutBoundary& boundary);
    static int currentSpace(const LayoutBoundary& boundary);

private:
    struct Run {
        int first { 0 };
        int last { 0 }; // inclusive
    };

    int indexOf(const LayoutItem& item) const { return static_cast<int>(&item - m_items.data()); }
    bool breakAtOrBefore(const LayoutBoundary* boundary) const;
    void updateBoundary(LayoutBoundary& boundary);
    void updateItem(LayoutItem& item, bool firstLine);
    void itemWidths(const LayoutItem& item, int x, int xm, bool firstLine, int& natural, int& minimum) const;
    int naturalWidthAhead(int self, int index, bool firstLine) const;
    int tabTarget(int x, int avail) const;
    int autoIndentTarget(int x, int avail) const;
    int autoIndentOffset(int x, int avail) const;

    using WidthOf = std::function<int(int)>;
    Run rubyRun(const LayoutItem& item) const;
    Run narrowRun(Run run, int self, const WidthOf& naturalWidthOf) const;
    void computeRubyPadding(LayoutItem& item, bool firstLine);
    void refreshRubyRunBefore(LayoutBoundary& boundary);
    void markLineBreak(LayoutBoundary& boundary);
    void unmarkLineBreak(LayoutBoundary& boundary);

    LayoutBoundary* findOverflowBreak(LayoutBoundary* start, int avail);
    LayoutBoundary* searchBestBreak(LayoutBoundary* start, LayoutBoundary* overflow, int avail);
    LayoutBoundary* forcedBreak(LayoutBoundary* start, int avail);
    float badness(LayoutBoundary* contentStart, LayoutBoundary* contentEnd, int avail, bool last) const;
    const LayoutBoundary* contentEnd(const LayoutBoundary* start, const LayoutBoundary* end) const;
    const LayoutBoundary* contentStart(const LayoutBoundary* start, const LayoutBoundary* end) const;
    LayoutBoundary* contentEnd(LayoutBoundary* start, LayoutBoundary* end);
    LayoutBoundary* contentStart(LayoutBoundary* start, LayoutBoundary* end);

    void setAdjustments(LayoutBoundary* from, const LayoutBoundary* to, int value);
    void distribute(LayoutBoundary* from, LayoutBoundary* to, int amount, bool compress);
    void alignLine(LayoutBoundary* from, LayoutBoundary* to, int offset);

    // Places the ruby characters of the run starting at item first; returns the run's last item.
    int placeRuby(int first, int x, int y, int visualLine);

    std::shared_ptr<LogicalLine> m_logicalLine;
    std::vector<LayoutItem> m_items;
    std::vector<LayoutBoundary> m_boundaries;
    int m_itemCount { 0 };
    int m_width { 0 };
    std::vector<LayoutBoundary*> m_lineBreaks;
    std::vector<LinePosition> m_linePositions;
    int m_topY { 0 };
    int m_endY { 0 };
};

}
