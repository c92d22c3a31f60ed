#pragma once

#include "ui/TextLayoutForward.h"

#include <memory>
#include <utility>
#include <vector>

namespace ruvo::textlayout {

// Rich text as paragraphs of inlines, laid out with Japanese line breaking. The caller fills the
// last paragraph with inlines (a line feed starts a new paragraph instead of being stored) and runs
// relayout() after every change; afterwards totalHeight() and every inline's placement are valid.
//
// Coordinates are pixels along the line (x) and across lines (y); vertical writing lays out in
// these logical coordinates and swaps the axes itself.
class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Appends a paragraph with the current line mode, tab set, auto indent and default line box.
    void addLogicalLine();
    // Appends an inline to the last paragraph, keeping its natural line box.
    void appendInline(std::shared_ptr<Inline> item);
    // Settings for paragraphs started afterwards (copied, newly shared).
    void setLineMode(const LineMode& mode);
    void setTabSet(const TabSet& tabs);
    void setAutoIndent(const AutoIndent& autoIndent);
    // The same settings for the last paragraph.
    void setCurrentLineMode(const LineMode& mode);
    void setCurrentTabSet(const TabSet& tabs);
    void setCurrentAutoIndent(const AutoIndent& autoIndent);
    void setDefaultLineBox(int height, int ascent);
    // The settings for paragraphs started afterwards (null: none set).
    const std::shared_ptr<LineMode>& lineMode() const { return m_lineMode; }
    const std::shared_ptr<TabSet>& tabSet() const { return m_tabSet; }
    const std::shared_ptr<AutoIndent>& autoIndent() const { return m_autoIndent; }
    int defaultLineHeight() const { return m_defaultLineHeight; }
    int defaultLineAscent() const { return m_defaultLineAscent; }
    // Empties the document and starts one paragraph.
    void clear();

    // Runs the whole relayout sequence: layoutLogicalLines, chooseAutoWidth (automatic width only),
    // wrapLines, applyContentWidth, arrangeLines.
    void relayout();
    // Builds the layout of every paragraph whose inline count changed (only the count is compared:
    // a caller that changes inlines in place must clear and refill).
    void layoutLogicalLines();
    // Picks the automatic width among the three candidates by the penalty of short last lines.
    void chooseAutoWidth();
    void wrapLines(int width);
    // With automatic width: the layout width becomes the widest visual line; the breaks stay.
    void applyContentWidth();
    void arrangeLines();
    // Wraps every paragraph at width and returns the penalty of its short last lines.
    float evaluateWidth(int width);

    int wrapWidth() const { return m_wrapWidth; }
    void setWrapWidth(int width) { m_wrapWidth = width; } // negative: automatic
    int autoWidth() const { return m_autoWidth; }
    void setCandidateWidths(int first, int second, int third);
    int shortLineThreshold() const { return m_shortLineThreshold; }
    void setShortLineThreshold(int threshold) { m_shortLineThreshold = threshold; }
    // wrapWidth when it is 0 or more, else autoWidth.
    int getLayoutWidth() const { return m_wrapWidth >= 0 ? m_wrapWidth : m_autoWidth; }
    int totalHeight() const { return m_totalHeight; }

    const std::vector<std::shared_ptr<LogicalLine>>& logicalLines() const { return m_logicalLines; }
    LogicalLine& lastLogicalLine() { return *m_logicalLines.back(); }
    const std::vector<std::shared_ptr<detail::LayoutedLogicalLine>>& layoutedLines() const { return m_layoutedLines; }

    // Visual line k counts over the whole document; a paragraph with n breaks has max(n, 1) lines.
    int getVisualLineCount() const;
    // (paragraph index, line index) of visual line k; past the end (paragraph count, remainder).
    std::pair<int, int> findVisualLine(int k) const;
    // Top y of visual line k.
    int getVisualLinePosition(int k) const;
    // Top y of visual line k's text: below the room its ruby takes above it (the line's top on a
    // line without ruby, and past the last line).
    int getVisualLineTextPosition(int k) const;
    // x of the first inline of visual line k.
    int getVisualLineStartX(int k) const;
    // Free space after the last inline of visual line k.
    int getVisualLineSpace(int k) const;

private:
    std::shared_ptr<LineMode> m_lineMode;
    std::shared_ptr<TabSet> m_tabSet;
    std::shared_ptr<AutoIndent> m_autoIndent;
    int m_defaultLineHeight { -1 };
    int m_defaultLineAscent { -1 };
    int m_wrapWidth { -1 };
    int m_autoWidth { 100 };
    int m_candidateWidths[3] { 400, 350, 450 };
    int m_shortLineThreshold { 120 };
    int m_totalHeight { 0 };
    std::vector<std::shared_ptr<LogicalLine>> m_logicalLines;
    std::vector<std::shared_ptr<detail::LayoutedLogicalLine>> m_layoutedLines;
};

}
