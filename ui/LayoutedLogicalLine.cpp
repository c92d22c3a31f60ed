/*
 * Lays out one paragraph, a logical line of inlines, as visual lines: it classifies the inlines,
 * puts an item between each pair of boundaries, wraps at a width, justifies or aligns each line,
 * and places items and ruby vertically. Each item carries three position tracks (natural, fully
 * compressed, final), which updateItem and updateBoundary advance left to right from a boundary
 * and restart at each line break, so a break must be marked before the positions after it are
 * recomputed. wrapLayoutedLine has to run before justifyLines and arrangeVisualLines, which walk
 * m_lineBreaks. Ruby padding reads widths ahead of its item, so changing a break refreshes the
 * ruby run that ends at it.
 */
#include "ui/LayoutedLogicalLine.h"

#include "ui/AutoIndent.h"
#include "ui/Inline.h"
#include "ui/LineBreakTables.h"
#include "ui/LineMode.h"
#include "ui/LogicalLine.h"
#include "ui/RubyText.h"
#include "ui/TabSet.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <utility>

namespace ruvo::textlayout::detail {

namespace {

// Used whenever the logical line carries no LineMode of its own.
const LineMode s_defaultLineMode;

// The vertical pen stops here: a page of very many lines keeps its positions within 32 bits (each
// line adds a bounded height, so a position near the stop still has room for the line's own sums).
constexpr int64_t kMaxPenY = int64_t(1) << 30;
// The result stays within ±2^30, so even a page of very many lines keeps int positions.
int advancePen(int y, int64_t by) { return static_cast<int>(std::clamp(int64_t(y) + by, -kMaxPenY, kMaxPenY)); }

bool isTab(const LayoutItem& item) { return item.item->code == 9; }
bool isAutoIndentMarker(const LayoutItem& item) { return item.item->code == 31; }
bool isSpaceClass(int breakClass) { return breakClass == 16 || breakClass == 48; }
bool isIdeographicSpaceClass(int breakClass) { return breakClass == 15 || breakClass == 47; }
// Spaces and ideographic spaces of either width, by the kind in the low 5 bits.
bool isBlankKind(int breakClass) { return (breakClass & 31) == 15 || (breakClass & 31) == 16; }

const Ruby* rubyIdOf(const Inline& item) { return item.ruby ? item.ruby->ruby.get() : nullptr; }

// Two neighbouring items belong to one ruby run when their rubies share a ruby id, or, for rubies
// without one, when they are the same RubyText.
bool sameRubyRun(const LayoutItem& a, const LayoutItem& b)
{
    if (!a.item->ruby || !b.item->ruby)
        return false;
    const Ruby* id = rubyIdOf(*a.item);
    // A shared id decides the run; without an id, only the very same RubyText object does.
    return id ? id == rubyIdOf(*b.item) : a.item->ruby == b.item->ruby;
}

int scaled(int amount, int em)
{
    // Amounts are in 120ths of an em, computed in 64 bits: amount 30 with em 24 gives 6.
    return static_cast<int>(static_cast<int64_t>(amount) * em / 120);
}

}

LayoutedLogicalLine::LayoutedLogicalLine(std::shared_ptr<LogicalLine> line)
    : m_logicalLine(std::move(line))
{
    auto& inlines = m_logicalLine->inlines;
    std::vector<int> classes = classifyInlines(*m_logicalLine);
    m_itemCount = static_cast<int>(inlines.size());
    m_items.resize(inlines.size());
    // With n items there are n + 1 boundaries: boundary i lies before item i, and boundary n is
    // the tail. The vectors are only sized here, which keeps the cross pointers set below valid.
    m_boundaries.resize(inlines.size() + 1);
    for (int i = 0; i < m_itemCount; ++i) {
        LayoutItem& item = m_items[i];
        item.owner = this;
        item.item = inlines[i];
        item.breakClass = classes[i];
        item.previousBoundary = &m_boundaries[i];
        item.nextBoundary = &m_boundaries[i + 1];
        m_boundaries[i].nextItem = &item;
        m_boundaries[i + 1].previousItem = &item;
    }
    // Spacing reads both neighbours, so it runs only after every link is set.
    for (auto& boundary : m_boundaries)
        computeSpacing(boundary);
}

LayoutedLogicalLine::~LayoutedLogicalLine() = default;

LayoutBoundary* LayoutedLogicalLine::lineStart(int lineIndex)
{
    // Line j starts at the break that ends line j - 1.
    return lineIndex == 0 ? head() : m_lineBreaks[lineIndex - 1];
}

const LayoutBoundary* LayoutedLogicalLine::lineStart(int lineIndex) const
{
    return lineIndex == 0 ? head() : m_lineBreaks[lineIndex - 1];
}

int LayoutedLogicalLine::lineBoxHeight() const
{
    // A negative lineHeight selects the natural metrics.
    return m_logicalLine->lineHeight >= 0 ? m_logicalLine->lineHeight : m_logicalLine->naturalHeight;
}

int LayoutedLogicalLine::lineBoxAscent() const
{
    return m_logicalLine->lineHeight >= 0 ? m_logicalLine->lineAscent : m_logicalLine->naturalAscent;
}

int LayoutedLogicalLine::indentAt(int lineIndex) const
{
    const LineMode& mode = m_logicalLine->lineMode ? *m_logicalLine->lineMode : s_defaultLineMode;
    return lineIndex == 0 ? mode.firstIndent : mode.indent;
}

int LayoutedLogicalLine::availableAt(int lineIndex) const
{
    const LineMode& mode = m_logicalLine->lineMode ? *m_logicalLine->lineMode : s_defaultLineMode;
    // Example: width 500, endIndent 20 and indent 30 leave 450; the result is never negative.
    return std::max(0, m_width - mode.endIndent - indentAt(lineIndex));
}

// ---- Spacing -------------------------------------------------------------------------------------

void LayoutedLogicalLine::computeSpacing(LayoutBoundary& boundary)
{
    // Everything is reset first, so the paragraph ends get no spacing and no break opportunity.
    boundary.space = boundary.minSpace = boundary.dotSpace = boundary.bracketSpace = boundary.mixedSpace = 0;
    boundary.canBreak = boundary.canStretch = false;
    const LayoutItem* p = boundary.previousItem;
    const LayoutItem* n = boundary.nextItem;
    if (!p || !n)
        return;
    int c1 = p->breakClass;
    int c2 = n->breakClass;
    uint16_t entry = spacingBetween(c1, c2);
    // The low byte is the amount after the previous item and the high byte the amount before the
    // next item, each a signed value scaled by that item's own em.
    int low = static_cast<int8_t>(entry & 0xFF);
    int high = static_cast<int8_t>(entry >> 8);
    int a = scaled(low, p->item->em);
    int b = scaled(high, n->item->em);
    boundary.space = a + b;
    // Only matching parts are compressible; minSpace drops the dot and bracket parts fully and the
    // mixed part by half. Example: space 12 with a bracket part of 12 gives minSpace 0.
    boundary.dotSpace = (c1 == 6 && low == 30 ? a : 0) + (c2 == 6 && high == 30 ? b : 0);
    // The half em after a full stop (classes 9, 10) is not compressible.
    boundary.bracketSpace = (c2 == 1 && high == 60 ? b : 0) + ((c1 == 2 || c1 == 7 || c1 == 8) && low == 60 ? a : 0);
    boundary.mixedSpace = (c1 >= 32 && c2 < 32 && high == 30 ? b : 0) + (c1 < 32 && c2 >= 32 && low == 30 ? a : 0);
    boundary.minSpace = boundary.space - boundary.dotSpace - boundary.bracketSpace - boundary.mixedSpace / 2;

    const Ruby* pId = rubyIdOf(*p->item);
    // sameText is also true when neither item has ruby.
    bool sameText = p->item->ruby == n->item->ruby;
    bool sameId = p->item->ruby && n->item->ruby && pId && pId == rubyIdOf(*n->item);
    boundary.canBreak = canBreakBetween(c1, c2, sameText);
    boundary.canStretch = canStretchBetween(c1, c2, sameText, sameId);
}

bool LayoutedLogicalLine::isLineStartBoundary(const LayoutBoundary& boundary)
{
    // A line starts at the paragraph head, at a marked break, or after items whose natural end is
    // still 0, such as leading spaces.
    return !boundary.previousItem || boundary.isLineBreak || boundary.previousItem->naturalEnd == 0;
}

int LayoutedLogicalLine::currentSpace(const LayoutBoundary& boundary)
{
    // At a line start the indent offset takes the place of the spacing.
    return isLineStartBoundary(boundary) ? boundary.indentOffset : boundary.space;
}

// Compression is taken level by level: the next item's own give (a space can shrink to 3/4), then
// the dot, bracket and half of the mixed parts. A line start gives nothing.
void LayoutedLogicalLine::shrinkLevels(const LayoutBoundary& boundary, int (&levels)[LevelCount]) const
{
    std::fill(std::begin(levels), std::end(levels), 0);
    if (isLineStartBoundary(boundary))
        return;
    if (boundary.nextItem)
        levels[0] = boundary.nextItem->naturalWidth - boundary.nextItem->minWidth;
    levels[1] = boundary.dotSpace;
    levels[2] = boundary.bracketSpace;
    levels[3] = boundary.mixedSpace / 2;
}

void LayoutedLogicalLine::stretchLevels(const LayoutBoundary& boundary, int (&levels)[LevelCount]) const
{
    std::fill(std::begin(levels), std::end(levels), 0);
    const LayoutItem* p = boundary.previousItem;
    // The null check in isLineStartBoundary comes first, so p exists when isTab reads it.
    if (isLineStartBoundary(boundary) || isTab(*p) || isAutoIndentMarker(*p))
        return;
    const LayoutItem* n = boundary.nextItem;
    if (n && isSpaceClass(n->breakClass) && boundary.naturalAfter != 0)
        levels[0] = 3 * n->item->advance / 2 - n->item->advance;
    levels[1] = 2 * boundary.mixedSpace;
    if (boundary.canStretch)
        levels[2] = std::max(0, p->item->em / 4 - currentSpace(boundary));
    if (boundary.canBreak)
        levels[3] = 1000;
}

// ---- Position tracks -----------------------------------------------------------------------------

bool LayoutedLogicalLine::breakAtOrBefore(const LayoutBoundary* boundary) const
{
    // Walks back item by item to the nearest break or the head, so its cost grows with the
    // distance.
    for (;;) {
        if (boundary->isLineBreak)
            return true;
        if (!boundary->previousItem)
            return false;
        boundary = boundary->previousItem->previousBoundary;
    }
}

int LayoutedLogicalLine::tabTarget(int x, int avail) const
{
    if (m_logicalLine->tabSet) {
        for (int stop : m_logicalLine->tabSet->stops) {
            // Example: stops {0, 80, 160} with x 50 give 80, and x 0 gives 0; targets are clamped
            // to avail, and with no later stop the tab runs to avail.
            if (stop > x || (x == 0 && stop >= 0))
                return stop < 0 ? 0 : std::min(stop, avail);
        }
    }
    return std::max(0, avail);
}

int LayoutedLogicalLine::autoIndentTarget(int x, int avail) const
{
    int target = x;
    if (const AutoIndent* autoIndent = m_logicalLine->autoIndent.get()) {
        // Mode 1 is an absolute offset and mode 2 is relative to x; any other mode keeps x, so the
        // marker takes no width.
        if (autoIndent->mode == 1)
            target = autoIndent->offset;
        else if (autoIndent->mode == 2)
            target = x + autoIndent->offset;
    }
    return target < 0 ? 0 : std::min(target, avail);
}

int LayoutedLogicalLine::autoIndentOffset(int x, int avail) const
{
    const AutoIndent* autoIndent = m_logicalLine->autoIndent.get();
    if (!autoIndent)
        return 0;
    int offset = x;
    if (autoIndent->mode == 1)
        offset = autoIndent->offset;
    else if (autoIndent->mode == 2)
        offset = x + autoIndent->offset;
    // extra counts only for the offset of later wrapped lines, not for the marker's own width.
    offset += autoIndent->extra;
    return offset < 0 ? 0 : std::min(offset, avail);
}

void LayoutedLogicalLine::itemWidths(const LayoutItem& item, int x, int xm, bool firstLine, int& natural, int& minimum) const
{
    int avail = availableAt(firstLine ? 0 : 1);
    int advance = item.item->advance;
    if (isTab(item)) {
        int target = tabTarget(x, avail);
        natural = target - x;
        // The minimum is measured from the compressed position, so on the compressed track the tab
        // takes up what compression saved.
        minimum = target - xm;
    } else if (isAutoIndentMarker(item)) {
        int target = autoIndentTarget(x, avail);
        natural = std::max(0, target - x);
        minimum = std::max(0, target - xm);
    } else if (isSpaceClass(item.breakClass)) {
        // A space at the start of a line takes no width; otherwise advance 8 may shrink to 6.
        natural = x == 0 ? 0 : advance;
        minimum = x == 0 ? 0 : 3 * advance / 4;
    } else if (isIdeographicSpaceClass(item.breakClass)) {
        bool paragraphFirst = item.previousBoundary == head();
        // An ideographic space vanishes at the start of a wrapped line but keeps its width at the
        // paragraph's start.
        natural = minimum = (x == 0 && !paragraphFirst) ? 0 : advance;
    } else {
        natural = minimum = advance;
    }
}

// The natural width that item `index` (after item `self`, on the same line) will get, by following
// the natural track on from the end of self without ruby padding. Ruby padding looks ahead with it,
// so that it depends on nothing but the positions up to self.
int LayoutedLogicalLine::naturalWidthAhead(int self, int index, bool firstLine) const
{
    int x = m_items[self].naturalEnd;
    int natural = 0;
    for (int k = self + 1; k <= index; ++k) {
        const LayoutItem& next = m_items[k];
        // No spacing is added while the track is still at 0, as at a line start.
        x += x == 0 ? 0 : next.previousBoundary->space;
        int minimum;
        itemWidths(next, x, x, firstLine, natural, minimum);
        x += natural;
    }
    return natural;
}

void LayoutedLogicalLine::updateBoundary(LayoutBoundary& boundary)
{
    bool start = isLineStartBoundary(boundary);
    if (start) {
        boundary.naturalBefore = boundary.minBefore = boundary.finalBefore = 0;
    } else {
        boundary.naturalBefore = boundary.previousItem->naturalEnd;
        boundary.minBefore = boundary.previousItem->minEnd;
        boundary.finalBefore = boundary.previousItem->finalEnd;
    }
    // The final track adds the adjustment before the spacing; at a line start that adjustment is
    // the offset set by alignLine.
    int space = start ? boundary.indentOffset : boundary.space;
    boundary.naturalAfter = boundary.naturalBefore + space;
    boundary.minAfter = boundary.minBefore + (start ? boundary.indentOffset : boundary.minSpace);
    boundary.finalAfter = boundary.finalBefore + boundary.adjustment + space;
}

void LayoutedLogicalLine::updateItem(LayoutItem& item, bool firstLine)
{
    LayoutBoundary& before = *item.previousBoundary;
    int x = before.naturalAfter;
    int xm = before.minAfter;
    itemWidths(item, x, xm, firstLine, item.naturalWidth, item.minWidth);
    item.naturalEnd = item.naturalWidth + x;
    item.minEnd = item.minWidth + xm;
    // The final track uses natural widths; compression reaches it only through negative
    // adjustments.
    item.finalEnd = item.naturalWidth + before.finalAfter + item.extraAdjust;
    if (item.item->ruby) {
        computeRubyPadding(item, firstLine);
        int pads = item.rubyPadLeft + item.rubyPadRight;
        item.naturalEnd += pads;
        item.minEnd += pads;
        item.finalEnd += pads;
    } else {
        item.rubyPadLeft = item.rubyPadRight = 0;
    }
    // The indent offset is carried along the line, and each auto-indent marker sets a new one for
    // lines wrapped after it.
    item.nextBoundary->indentOffset = isAutoIndentMarker(item)
        ? autoIndentOffset(x, availableAt(firstLine ? 0 : 1))
        : before.indentOffset;
}

void LayoutedLogicalLine::updatePositions(LayoutBoundary& from)
{
    // firstLine selects the first-line indent and available width for every item updated here.
    bool firstLine = !breakAtOrBefore(&from);
    LayoutBoundary* boundary = &from;
    updateBoundary(*boundary);
    while (boundary->nextItem) {
        LayoutItem& item = *boundary->nextItem;
        updateItem(item, firstLine);
        boundary = item.nextBoundary;
        updateBoundary(*boundary);
        // Updating stops at the next break, so later lines keep their old positions.
        if (boundary->isLineBreak)
            break;
    }
}

// ---- Ruby padding --------------------------------------------------------------------------------

LayoutedLogicalLine::Run LayoutedLogicalLine::rubyRun(const LayoutItem& item) const
{
    Run run { indexOf(item), indexOf(item) };
    // A run spreads over neighbours of the same ruby but never across a line break.
    while (run.first > 0 && !m_items[run.first].previousBoundary->isLineBreak
        && sameRubyRun(m_items[run.first - 1], m_items[run.first]))
        --run.first;
    while (run.last + 1 < m_itemCount && !m_items[run.last].nextBoundary->isLineBreak
        && sameRubyRun(m_items[run.last], m_items[run.last + 1]))
        ++run.last;
    return run;
}

// A run of several RubyTexts, each no wider than its own bases, is narrowed to the items of the
// RubyText of item self.
LayoutedLogicalLine::Run LayoutedLogicalLine::narrowRun(Run run, int self, const WidthOf& naturalWidthOf) const
{
    const RubyText* own = m_items[self].item->ruby.get();
    bool several = false;
    bool eachFits = true;
    for (int i = run.first; i <= run.last;) {
        const RubyText* text = m_items[i].item->ruby.get();
        several = several || text != own;
        int base = 0;
        for (; i <= run.last && m_items[i].item->ruby.get() == text; ++i)
            base += naturalWidthOf(i);
        eachFits = eachFits && text->totalAdvance <= base;
    }
    // Example: two RubyTexts, each no wider than its own bases, are padded separately rather than
    // as one run.
    if (several && eachFits) {
        while (m_items[run.first].item->ruby.get() != own)
            ++run.first;
        while (m_items[run.last].item->ruby.get() != own)
            --run.last;
    }
    return run;
}

void LayoutedLogicalLine::computeRubyPadding(LayoutItem& item, bool firstLine)
{
    int self = indexOf(item);
    auto naturalWidthOf = [&](int index) {
        // Items up to self use stored widths, and later ones are computed ahead from self's end.
        return index <= self ? m_items[index].naturalWidth : naturalWidthAhead(self, index, firstLine);
    };
    Run run = narrowRun(rubyRun(item), self, naturalWidthOf);

    int rubyWidth = 0;
    int baseWidth = 0;
    const RubyText* previousText = nullptr;
    for (int i = run.first; i <= run.last; ++i) {
        const RubyText* text = m_items[i].item->ruby.get();
        // Each RubyText is counted once, even when it spans several bases.
        if (text != previousText)
            rubyWidth += text->totalAdvance;
        previousText = text;
        baseWidth += naturalWidthOf(i);
    }
    item.rubyPadLeft = item.rubyPadRight = 0;
    if (rubyWidth <= baseWidth)
        return;
    int count = run.last - run.first + 1;
    int index = self - run.first;
    int excess = rubyWidth - baseWidth;
    // The excess is spread so that the first remainder items get one more: excess 7 over 3 items
    // gives 3, 2, 2, so the first item pads 1 left and 2 right.
    int per = excess / count + (index < excess % count ? 1 : 0);
    item.rubyPadLeft = per / 2;
    item.rubyPadRight = per - per / 2;

    // The ruby may overhang the neighbours outside the run by up to one ruby character: into the
    // spacing, or onto kana, inseparables and ideographic spaces (and, after it, closing punctuation).
    const RubyText& text = *item.item->ruby;
    if (self == run.first) {
        const LayoutBoundary& before = *item.previousBoundary;
        int overhang = 0;
        // The ruby may overhang up to one ruby character into a preceding space, or onto a
        // preceding item of the listed classes, but never past a line break.
        if (!text.characters.empty() && before.naturalAfter != 0 && !before.isLineBreak) {
            int r = text.characters.front()->advance;
            int space = currentSpace(before);
            const LayoutItem* p = before.previousItem;
            if (space > 0)
                overhang = std::min(space, r);
            else if (p && (p->breakClass == 17 || p->breakClass == 12 || p->breakClass == 15))
                overhang = std::min(r, p->naturalWidth);
        }
        // Overhang can take away the padding but cannot make it negative.
        item.rubyPadLeft = std::max(0, item.rubyPadLeft - overhang);
    }
    if (self == run.last) {
        const LayoutBoundary& after = *item.nextBoundary;
        int overhang = 0;
        if (item.naturalEnd != 0 && !text.characters.empty() && !after.isLineBreak) {
            int r = text.characters.back()->advance;
            const LayoutItem* n = after.nextItem;
            if (after.space > 0) {
                overhang = std::min(after.space, r);
            } else if (n) {
                int c = n->breakClass;
                if (c == 17 || c == 2 || c == 8 || c == 7 || c == 10 || c == 9 || c == 12 || c == 15)
                    overhang = std::min(r, naturalWidthAhead(self, indexOf(*n), firstLine));
            }
        }
        item.rubyPadRight = std::max(0, item.rubyPadRight - overhang);
    }
}

// Recomputes the positions of the ruby run that ends at this boundary, whose padding depends on
// whether the boundary breaks the line.
void LayoutedLogicalLine::refreshRubyRunBefore(LayoutBoundary& boundary)
{
    LayoutItem* last = boundary.previousItem;
    if (!last || !last->item->ruby)
        return;
    int first = indexOf(*last);
    // Finds the run's start with the same backward walk as rubyRun.
    while (first > 0 && !m_items[first].previousBoundary->isLineBreak && sameRubyRun(m_items[first - 1], m_items[first]))
        --first;
    bool firstLine = !breakAtOrBefore(m_items[first].previousBoundary);
    // Only the run itself is recomputed; positions after the boundary are updated by the caller.
    for (LayoutItem* item = &m_items[first];; item = item->nextBoundary->nextItem) {
        updateItem(*item, firstLine);
        updateBoundary(*item->nextBoundary);
        if (item == last)
            break;
    }
}

void LayoutedLogicalLine::markLineBreak(LayoutBoundary& boundary)
{
    boundary.isLineBreak = true;
    refreshRubyRunBefore(boundary);
    // Matches what updateBoundary sets for a line start, so the boundary agrees before positions
    // are recomputed.
    boundary.naturalBefore = 0;
}

void LayoutedLogicalLine::unmarkLineBreak(LayoutBoundary& boundary)
{
    boundary.isLineBreak = false;
    refreshRubyRunBefore(boundary);
}

// ---- Wrapping ------------------------------------------------------------------------------------

void LayoutedLogicalLine::resetBreaks()
{
    for (auto& boundary : m_boundaries)
        boundary.isLineBreak = false;
    // With every break cleared, the whole paragraph is laid out as one line.
    updatePositions(*head());
    m_lineBreaks.clear();
}

void LayoutedLogicalLine::wrapLayoutedLine(int width)
{
    m_width = width;
    // m_width is set first because availableAt reads it during the reset.
    resetBreaks();
    if (m_itemCount == 0)
        return;
    LayoutBoundary* start = head();
    while (start != tail()) {
        int avail = availableAt(static_cast<int>(m_lineBreaks.size()));
        // When the rest fits, the overflow boundary is the tail, which is then chosen as the last
        // break, so a non-empty paragraph always ends m_lineBreaks with the tail and has one entry
        // per visual line.
        LayoutBoundary* overflow = findOverflowBreak(start, avail);
        if (overflow == start)
            break;
        LayoutBoundary* best = searchBestBreak(start, overflow, avail);
        // When no candidate can be made to fit, the line is cut where it does not fit even when
        // fully compressed.
        if (!best)
            best = forcedBreak(start, avail);
        markLineBreak(*best);
        // Recomputes the line just closed, now that its break is in place.
        updatePositions(*start);
        m_lineBreaks.push_back(best);
        start = best;
    }
}

// The first boundary at which a line from start no longer fits: breakable, not after a space, with
// the natural position before it at or beyond avail; else the tail. Positions are brought up to date
// up to the boundary returned.
LayoutBoundary* LayoutedLogicalLine::findOverflowBreak(LayoutBoundary* start, int avail)
{
    bool firstLine = !breakAtOrBefore(start);
    updateBoundary(*start);
    if (!start->nextItem)
        return start;
    LayoutBoundary* boundary = start;
    do {
        LayoutItem& item = *boundary->nextItem;
        updateItem(item, firstLine);
        boundary = item.nextBoundary;
        updateBoundary(*boundary);
    } while (!boundary->isLineBreak && boundary->nextItem
        && (!boundary->canBreak || boundary->naturalBefore < avail || isBlankKind(boundary->previousItem->breakClass)));
    return boundary;
}

// Walks back from the overflow boundary over the break opportunities and returns the one with the
// least badness, stopping at the first that is not better than the best so far; none when no
// candidate can be made to fit.
LayoutBoundary* LayoutedLogicalLine::searchBestBreak(LayoutBoundary* start, LayoutBoundary* candidate, int avail)
{
    LayoutBoundary* best = nullptr;
    float bestBad = FLT_MAX;
    for (;;) {
        bool last = candidate == tail();
        // The break is marked only while the candidate is scored, so ruby padding and positions
        // see the line as ending there; unmarking restores them.
        markLineBreak(*candidate);
        LayoutBoundary* end = contentEnd(start, candidate);
        LayoutBoundary* begin = contentStart(start, candidate);
        float bad = badness(begin, end, avail, last);
        unmarkLineBreak(*candidate);
        // The search stops at the first candidate that does not improve on the best, so it relies
        // on badness falling and then rising as breaks move back.
        if (bad < bestBad) {
            best = candidate;
            bestBad = bad;
            if (bad == 0)
                break;
        } else if (best) {
            break;
        }
        // No content is left before the candidate, so moving further back cannot help.
        if (begin == end)
            break;
        LayoutBoundary* previous = candidate;
        // Moves back to the previous break opportunity, giving up on reaching start.
        do {
            if (!previous->previousItem)
                return best;
            previous = previous->previousItem->previousBoundary;
            if (previous == start)
                return best;
        } while (!previous->canBreak);
        candidate = previous;
    }
    return best;
}

// Keeps as many items as fit fully compressed, at least one.
LayoutBoundary* LayoutedLogicalLine::forcedBreak(LayoutBoundary* start, int avail)
{
    bool firstLine = !breakAtOrBefore(start);
    updateBoundary(*start);
    // start is not the tail, so it has a next item; that first item is always kept, even when it
    // is too wide alone.
    LayoutItem* item = start->nextItem;
    updateItem(*item, firstLine);
    LayoutBoundary* boundary = item->nextBoundary;
    updateBoundary(*boundary);
    while (boundary->nextItem) {
        LayoutItem& next = *boundary->nextItem;
        updateItem(next, firstLine);
        // The line ends before the first item whose compressed end passes avail.
        if (next.minEnd > avail)
            break;
        boundary = next.nextBoundary;
        updateBoundary(*boundary);
    }
    return boundary;
}

float LayoutedLogicalLine::badness(LayoutBoundary* begin, LayoutBoundary* end, int avail, bool last) const
{
    if (begin == end)
        return FLT_MAX;
    const LayoutItem& p = *end->previousItem;
    // Even full compression cannot make it fit.
    if (p.minEnd > avail)
        return FLT_MAX;
    int natural = p.naturalEnd;
    int minimum = p.minEnd;
    if (natural > avail) {
        // avail lies between the compressed and natural ends, so the divisor is positive. Example:
        // natural 110, minimum 100 and avail 105 give 0.5, squared 0.25.
        float f = static_cast<float>(natural - avail) / static_cast<float>(natural - minimum);
        return f * f;
    }
    if (natural < avail && !last) {
        int stretch = 0;
        for (const LayoutBoundary* b = begin; b != end; b = b->nextItem->nextBoundary) {
            int levels[LevelCount];
            stretchLevels(*b, levels);
            stretch += levels[0] + levels[1] + levels[2];
        }
        float r = static_cast<float>(avail - natural);
        // Break stretching is not counted. Example: 20 pixels to fill with 10 of stretch gives r =
        // 2 and badness 40; with no stretch at all the badness becomes huge.
        r = stretch < 1 ? r * 10000.0f : r / static_cast<float>(stretch);
        return 10.0f * r * r;
    }
    // An exact fit, or a last line that fits, costs nothing.
    return 0;
}

// The boundary after the last item before end that is not a space; start when there is none.
const LayoutBoundary* LayoutedLogicalLine::contentEnd(const LayoutBoundary* start, const LayoutBoundary* end) const
{
    // Trailing blanks are skipped, so they neither count as content nor take part in
    // justification.
    for (const LayoutBoundary* b = end; b != start && b->previousItem; b = b->previousItem->previousBoundary) {
        if (!isBlankKind(b->previousItem->breakClass))
            return b;
    }
    return start;
}

// The boundary after the last tab or auto-indent marker before end; start when there is none.
const LayoutBoundary* LayoutedLogicalLine::contentStart(const LayoutBoundary* start, const LayoutBoundary* end) const
{
    // Only the part after the last tab or marker is justified; positions before it stay put.
    for (const LayoutBoundary* b = end; b != start && b->previousItem; b = b->previousItem->previousBoundary) {
        if (isTab(*b->previousItem) || isAutoIndentMarker(*b->previousItem))
            return b;
    }
    return start;
}

LayoutBoundary* LayoutedLogicalLine::contentEnd(LayoutBoundary* start, LayoutBoundary* end)
{
    // The non-const overloads reuse the const search; the result points to one of this object's
    // own boundaries.
    return const_cast<LayoutBoundary*>(std::as_const(*this).contentEnd(start, end));
}

LayoutBoundary* LayoutedLogicalLine::contentStart(LayoutBoundary* start, LayoutBoundary* end)
{
    return const_cast<LayoutBoundary*>(std::as_const(*this).contentStart(start, end));
}

// ---- Justification -------------------------------------------------------------------------------

void LayoutedLogicalLine::setAdjustments(LayoutBoundary* from, const LayoutBoundary* to, int value)
{
    // to must be reachable from from by following the items forward.
    for (LayoutBoundary* b = from; b != to; b = b->nextItem->nextBoundary)
        b->adjustment = value;
}

// Takes the amount from the levels in order, each level shared among the boundaries in proportion to
// their amounts; the remainders carry from one boundary to the next.
void LayoutedLogicalLine::distribute(LayoutBoundary* from, LayoutBoundary* to, int amount, bool compress)
{
    // Example: amount 10 with level sums 4 and 20 takes 4 from level 0 and 6 from level 1. Four
    // boundaries with 5 each at level 1 get 1, 2, 1 and 2 through the carried remainders, 6 in
    // total.
    int64_t sums[LevelCount] = {};
    for (LayoutBoundary* b = from; b != to; b = b->nextItem->nextBoundary) {
        int levels[LevelCount];
        compress ? shrinkLevels(*b, levels) : stretchLevels(*b, levels);
        for (int k = 0; k < LevelCount; ++k)
            sums[k] += levels[k];
    }
    int64_t take[LevelCount] = {};
    int64_t remaining = amount;
    for (int k = 0; k < LevelCount; ++k) {
        take[k] = std::max<int64_t>(0, std::min(remaining, sums[k]));
        remaining -= take[k];
    }
    int64_t carry[LevelCount] = {};
    for (LayoutBoundary* b = from; b != to; b = b->nextItem->nextBoundary) {
        int levels[LevelCount];
        compress ? shrinkLevels(*b, levels) : stretchLevels(*b, levels);
        int64_t share = 0;
        for (int k = 0; k < LevelCount; ++k) {
            if (levels[k] == 0 || sums[k] <= 0)
                continue;
            int64_t t = take[k] * levels[k] + carry[k];
            share += t / sums[k];
            carry[k] = t % sums[k];
        }
        // Compression is stored as a negative adjustment.
        b->adjustment = static_cast<int>(compress ? -share : share);
    }
}

void LayoutedLogicalLine::alignLine(LayoutBoundary* from, LayoutBoundary* to, int offset)
{
    setAdjustments(from, to, 0);
    // The final track accumulates, so the offset on the first boundary shifts the whole line.
    from->adjustment = offset;
}

void LayoutedLogicalLine::justifyLine(int lineIndex, LayoutBoundary* first, LayoutBoundary* last)
{
    LayoutBoundary* begin = contentStart(first, last);
    LayoutBoundary* end = contentEnd(first, last);
    // A line with no content between its tabs and trailing blanks gets no adjustment.
    if (begin == end) {
        setAdjustments(first, last, 0);
        last->adjustment = 0;
        updatePositions(*first);
        return;
    }
    // Boundaries before the content start keep zero, so text before a tab is not moved.
    setAdjustments(first, begin, 0);
    setAdjustments(begin, end, 0);
    int natural = end->previousItem->naturalEnd;
    int avail = availableAt(lineIndex);
    const LineMode& mode = m_logicalLine->lineMode ? *m_logicalLine->lineMode : s_defaultLineMode;
    // An overfull line is compressed whatever its alignment.
    if (natural > avail) {
        distribute(begin, end, natural - avail, true);
    } else if (natural < avail) {
        switch (mode.align) {
        case LineMode::JustifyButLast:
            // The paragraph's last line ends at the tail, so it stays unjustified, at zero
            // adjustment.
            if (last != tail())
                distribute(begin, end, avail - natural, false);
            break;
        case LineMode::JustifyAll:
            distribute(begin, end, avail - natural, false);
            break;
        case LineMode::Start:
            alignLine(begin, end, 0);
            break;
        case LineMode::End:
            alignLine(begin, end, avail - natural);
            break;
        case LineMode::Centre:
            alignLine(begin, end, (avail - natural) / 2);
            break;
        // Any other alignment value leaves every adjustment at zero.
        default:
            break;
        }
    }
    // Trailing spaces never stretch.
    setAdjustments(end, last, 0);
    last->adjustment = 0;
    // Recomputes the final track with the new adjustments.
    updatePositions(*first);
}

void LayoutedLogicalLine::justifyLines()
{
    for (int j = 0; j < static_cast<int>(m_lineBreaks.size()); ++j)
        justifyLine(j, lineStart(j), m_lineBreaks[j]);
}

// ---- Arrangement ---------------------------------------------------------------------------------

int LayoutedLogicalLine::arrangeVisualLines(int startY, int& visualLine)
{
    const LineMode& mode = m_logicalLine->lineMode ? *m_logicalLine->lineMode : s_defaultLineMode;
    int lineHeight = lineBoxHeight();
    int lineAscent = lineBoxAscent();
    int y = startY;
    m_topY = startY;
    m_linePositions.clear();
    // A paragraph that was never wrapped, or has no items, takes one line box without placing
    // anything.
    if (m_lineBreaks.empty()) {
        m_endY = y + lineHeight;
        return m_endY;
    }
    for (int j = 0; j < static_cast<int>(m_lineBreaks.size()); ++j) {
        LayoutBoundary* first = lineStart(j);
        LayoutBoundary* last = m_lineBreaks[j];
        // top and bottom are offsets from the baseline that start from the line box and its space
        // above and below, then widen to fit each item.
        int top = -lineAscent - mode.spaceAbove;
        int textTop = top;
        int bottom = mode.spaceBelow + lineHeight - lineAscent;
        for (LayoutBoundary* b = first; b != last; b = b->nextItem->nextBoundary) {
            LayoutItem& item = *b->nextItem;
            const Inline& in = *item.item;
            switch (in.verticalAlign) {
            case Inline::AlignTop:
                // Example: ascent 10 with lineAscent 16 gives -6, which raises the item until its
                // top meets the line top.
                item.baselineOffset = in.ascent - lineAscent;
                break;
            case Inline::AlignCentre:
                item.baselineOffset = in.ascent + (lineHeight - 2 * lineAscent) / 2 - in.height / 2;
                break;
            case Inline::AlignBaseline:
                item.baselineOffset = 0;
                break;
            case Inline::AlignBottom:
                item.baselineOffset = in.ascent + lineHeight - lineAscent - in.height;
                break;
            default:
                item.baselineOffset = in.ascent;
                break;
            }
            int rubyHeight = 0;
            if (in.ruby) {
                int below = 0;
                int above = 0;
                // The ruby height runs from the highest ascent to the lowest descent among its
                // characters; above is never positive.
                for (auto& character : in.ruby->characters) {
                    below = std::max(below, character->height - character->ascent);
                    above = std::min(above, -character->ascent);
                }
                rubyHeight = below - above;
            }
            // top includes the ruby above the item, and textTop leaves it out.
            top = std::min(top, item.baselineOffset - in.ascent - rubyHeight);
            textTop = std::min(textTop, item.baselineOffset - in.ascent);
            bottom = std::max(bottom, item.baselineOffset + in.height - in.ascent);
        }

        // The baseline is placed so that the line's highest point lands at y.
        int baseline = y - top;
        int indent = indentAt(j);
        int placedRunEnd = -1;
        for (LayoutBoundary* b = first; b != last; b = b->nextItem->nextBoundary) {
            LayoutItem& item = *b->nextItem;
            // x comes from the final track, plus the left ruby padding and the line's indent.
            int x = item.rubyPadLeft + b->finalAfter + indent;
            int itemY = baseline + item.baselineOffset;
            item.item->place(x, itemY, visualLine);
            int index = indexOf(item);
            // Ruby is placed once per run: at its first item on this line, skipping items of a run
            // that has already been placed.
            if (item.item->ruby && index > placedRunEnd
                && (!b->previousItem || b->previousItem->item->ruby != item.item->ruby)) {
                placedRunEnd = placeRuby(index, x, itemY, visualLine);
            }
        }
        // Stored per visual line: its top, its bottom, and the top of its text without ruby.
        m_linePositions.push_back({ y, y + bottom - top, y + textTop - top });
        y = advancePen(y, int64_t(bottom) - top + mode.lineSpacing);
        ++visualLine;
    }
    // The spacing after the last line is not part of the paragraph's height.
    m_endY = y - mode.lineSpacing;
    return m_endY;
}

int LayoutedLogicalLine::placeRuby(int first, int x, int y, int visualLine)
{
    // The run as the padding rule sees it.
    int self = first;
    Run used = narrowRun(rubyRun(m_items[self]), self, [this](int index) { return m_items[index].naturalWidth; });
    // Items before self are excluded from the run.
    used.first = self; // the items before lie on another line or in a run placed already
    std::vector<const RubyText*> texts;
    int rubyWidth = 0;
    int characterCount = 0;
    int baseWidth = 0;
    for (int i = used.first; i <= used.last; ++i) {
        const RubyText* text = m_items[i].item->ruby.get();
        if (texts.empty() || texts.back() != text) {
            texts.push_back(text);
            rubyWidth += text->totalAdvance;
            characterCount += static_cast<int>(text->characters.size());
        }
        baseWidth += m_items[i].naturalWidth;
    }
    // With no ruby characters there is nothing to place, and the run is still reported as done.
    if (characterCount == 0)
        return used.last;
    int baseCount = used.last - used.first + 1;
    const Inline& firstBase = *m_items[used.first].item;
    const Inline* firstCharacter = nullptr;
    for (auto* text : texts) {
        if (!text->characters.empty()) {
            firstCharacter = text->characters.front().get();
            break;
        }
    }
    // firstCharacter exists because characterCount > 0; the ruby baseline sits above the base's
    // top by that character's descent.
    int rubyBaseline = y - firstBase.ascent - (firstCharacter->height - firstCharacter->ascent);

    int extra = 0;
    int carry = 0;
    if (rubyWidth < baseWidth) {
        extra = baseWidth - rubyWidth;
        // Example: bases 60 wide, two ruby characters 20 wide: extra 20 starts them 5 in and adds
        // 10 after each, so both ends keep 5.
        x += (extra / 2) / characterCount;
        carry = (extra / 2) % characterCount;
    } else {
        // Wider ruby is centred on the bases: ruby 50 over one base of 30 starts 10 to the left.
        x -= ((rubyWidth - baseWidth) / baseCount) / 2;
    }
    for (auto* text : texts) {
        for (auto& character : text->characters) {
            character->place(x, rubyBaseline, visualLine);
            x += character->advance;
            if (extra > 0) {
                int t = extra + carry;
                x += t / characterCount;
                carry = t % characterCount;
            }
        }
    }
    return used.last;
}

// ---- Extents -------------------------------------------------------------------------------------

int LayoutedLogicalLine::lineWidthAt(int lineIndex) const
{
    // An index outside the wrapped lines gives 0.
    if (lineIndex < 0 || lineIndex >= static_cast<int>(m_lineBreaks.size()))
        return 0;
    const LayoutBoundary* end = m_lineBreaks[lineIndex];
    int content = end->previousItem ? end->previousItem->naturalEnd : 0;
    const LineMode& mode = m_logicalLine->lineMode ? *m_logicalLine->lineMode : s_defaultLineMode;
    // The content is capped by the available width, and indents plus content are capped by the
    // paragraph width.
    return std::min(m_width, mode.endIndent + indentAt(lineIndex) + std::min(content, availableAt(lineIndex)));
}

int LayoutedLogicalLine::widestLine() const
{
    int widest = 0;
    for (int j = 0; j < static_cast<int>(m_lineBreaks.size()); ++j)
        widest = std::max(widest, lineWidthAt(j));
    return widest;
}

}
