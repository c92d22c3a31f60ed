/*
 * Builds three class-pair tables once, in a function-local static, and answers pair queries from
 * them. classifyInlines turns a paragraph's inlines into break classes. canBreakBetween and
 * canStretchBetween then look up the classes of neighbouring inlines, with ruby runs overriding
 * the tables. spacingBetween reads the spacing table and falls back to the default entry for
 * classes out of range. Within each builder, later writes overwrite earlier ones, so the order of
 * the steps decides the final entries.
 */
#include "ui/LineBreakTables.h"

#include "ui/Inline.h"
#include "ui/CharClassTable.h"
#include "ui/LogicalLine.h"
#include "ui/RubyText.h"

#include <initializer_list>

namespace ruvo::textlayout {

namespace {

// Naming the instance at namespace scope builds the tables during static initialisation, so later
// calls only read them.
[[maybe_unused]] const LineBreakTables& s_builtAtStartUp = LineBreakTables::instance();

constexpr int Count = ClassPairTable::ClassCount;

uint16_t entry(int high, int low)
{
    // Each half is masked to eight bits, so a negative value keeps only its low byte; entry(30,
    // 60) is 30 * 256 + 60 = 7740.
    return static_cast<uint16_t>(((high & 0xFF) << 8) | (low & 0xFF));
}

void buildBreakTable(ClassPairTable& table)
{
    for (int first : { 33, 1, 45, 13 })
        table.setRow(first, false);
    for (int second : { 34, 2, 40, 8, 39, 7, 35, 3, 36, 4, 37, 5, 38, 6, 42, 10, 41, 9, 43, 11 })
        table.setColumn(second, false);
    // Runs of digits and letters, numbers with their prefix, postfix, decimal point or thousands
    // comma, and doubled inseparables stay together.
    static const int pairs[][2] = { { 12, 12 }, { 18, 18 }, { 18, 14 }, { 18, 9 }, { 18, 7 }, { 13, 18 }, { 9, 18 },
        { 7, 18 }, { 18, 20 }, { 20, 18 }, { 20, 20 } };
    for (auto& pair : pairs)
        table.setBothWidths(pair[0], pair[1], false);
}

void buildStretchTable(ClassPairTable& table)
{
    for (int first : { 55, 23, 33, 1, 34, 2, 40, 8, 39, 7, 36, 4, 37, 5, 38, 6, 42, 10, 41, 9, 43, 11, 47, 15 })
        table.setRow(first, false);
    for (int second : { 33, 1, 34, 2, 40, 8, 39, 7, 36, 4, 37, 5, 38, 6, 42, 10, 41, 9, 43, 11, 47, 15 })
        table.setColumn(second, false);
    static const int pairs[][2] = { { 12, 12 }, { 3, 12 }, { 18, 18 }, { 18, 14 }, { 18, 9 }, { 18, 7 }, { 13, 18 },
        { 9, 18 }, { 7, 18 }, { 18, 20 }, { 20, 18 }, { 20, 20 }, { 18, 3 }, { 20, 3 } };
    for (auto& pair : pairs)
        table.setBothWidths(pair[0], pair[1], false);
    // Next to a space, justification may always stretch.
    for (int space : { 48, 16 }) {
        // This runs after every clear above, so these rows and columns end up set even where a
        // clear crossed them.
        table.setRow(space, true);
        table.setColumn(space, true);
    }
}

// Every write replaces the whole entry; the rules name single classes (no half-width twins).
void buildSpacingTable(uint16_t (&spacing)[Count][Count])
{
    // Only first classes 1, 15 and 23 keep a zero entry before class 1.
    for (int first = 0; first < Count; ++first) {
        if (first != 1 && first != 15 && first != 23)
            spacing[first][1] = entry(60, 0); // half em before an opening bracket
    }
    for (int first = 0; first < Count; ++first) {
        spacing[first][6] = entry(30, 0);
        spacing[first][11] = entry(30, 0);
    }
    // The row is filled first; then the listed columns are zeroed and column 6 is replaced, which
    // also overwrites the loop above: spacing[2][6] ends as entry(30, 0).
    for (int row : { 2, 8, 7 }) { // after a closing bracket or a comma
        for (int second = 0; second < Count; ++second)
            spacing[row][second] = entry(0, 60);
        for (int second : { 2, 8, 7, 10, 9, 15 })
            spacing[row][second] = 0;
        spacing[row][6] = entry(30, 0);
    }
    // Same order as the rows above, but column 6 gets both halves: spacing[9][6] ends as entry(30,
    // 60).
    for (int row : { 9, 10 }) { // after a full stop
        for (int second = 0; second < Count; ++second)
            spacing[row][second] = entry(0, 60);
        for (int second : { 2, 8, 7, 10, 9 })
            spacing[row][second] = 0;
        spacing[row][6] = entry(30, 60);
    }
    for (int row : { 11, 6 }) {
        for (int second = 0; second < Count; ++second)
            spacing[row][second] = entry(0, 30);
    }
    // These come after the row fills above, which would otherwise leave both at entry(0, 30).
    spacing[11][11] = entry(30, 30);
    spacing[6][6] = entry(30, 30);
    // A quarter em between half-width and Japanese text, on the Japanese side.
    for (int first = 32; first < Count; ++first) {
        for (int second : { 5, 13, 3, 17, 19, 20, 21, 22, 18 })
            spacing[first][second] = entry(30, 0);
    }
    // Its cells (first below 32, second 32 or more) never meet those of the loop above, so the
    // order of these two loops does not matter.
    for (int first : { 5, 14, 3, 17, 19, 20, 21, 22 }) {
        for (int second = 32; second < Count; ++second)
            spacing[first][second] = entry(0, 30);
    }
}

bool isIndex(int breakClass)
{
    return breakClass >= 0 && breakClass < Count;
}

const RubyText* rubyTextOf(const Inline& item)
{
    return item.ruby.get();
}

const Ruby* rubyIdOf(const Inline& item)
{
    return item.ruby ? item.ruby->ruby.get() : nullptr;
}

}

LineBreakTables buildLineBreakTables()
{
    LineBreakTables tables;
    buildBreakTable(tables.breakTable);
    buildStretchTable(tables.stretchTable);
    buildSpacingTable(tables.spacing);
    return tables;
}

const LineBreakTables& LineBreakTables::instance()
{
    static const LineBreakTables tables = buildLineBreakTables();
    return tables;
}

uint16_t spacingBetween(int first, int second)
{
    auto& tables = LineBreakTables::instance();
    // Negative classes also take this branch; spacingDefault stays 0, since no builder sets it.
    if (!isIndex(first) || !isIndex(second))
        return tables.spacingDefault;
    return tables.spacing[first][second];
}

bool canBreakBetween(int first, int second, bool sameRubyText)
{
    // The ruby rule looks only at the low five bits, so 53 counts as 21 here (53 & 31 = 21); the
    // table lookup below still uses the full classes.
    int a = first & 31;
    int b = second & 31;
    if (sameRubyText && ((a == 21 && b == 21) || (a == 22 && b == 22)))
        return false;
    return LineBreakTables::instance().breakTable.get(first, second);
}

bool canStretchBetween(int first, int second, bool sameRubyText, bool sameRubyId)
{
    int a = first & 31;
    int b = second & 31;
    // For two 21s or two 22s the table is not consulted: the ruby identity alone decides.
    if (a == 21 && b == 21)
        return !sameRubyText;
    if (a == 22 && b == 22)
        return !sameRubyId;
    return LineBreakTables::instance().stretchTable.get(first, second);
}

std::vector<int> classifyInlines(const LogicalLine& line)
{
    auto& inlines = line.inlines;
    std::vector<int> classes(inlines.size());
    const Ruby* previousId = nullptr;
    bool continuing = false;
    for (size_t i = 0; i < inlines.size(); ++i) {
        const Inline& item = *inlines[i];
        int breakClass;
        if (item.code == Inline::ObjectCode)
            breakClass = item.breakClass;
        else if (item.code < 32)
            breakClass = (item.code == 9 || item.code == 10 || item.code == 31) ? 23 : 0;
        else if (item.ruby)
            breakClass = item.code < 256 ? 53 : 21;
        else
            breakClass = CharClassTable::getClass(item.code);

        const Ruby* id = rubyIdOf(item);
        if (!item.ruby) {
            previousId = nullptr;
            // This replacement applies only to inlines without ruby; a ruby base always gets 21 or
            // 22 below.
            if (breakClass == 0 || breakClass > 63)
                breakClass = 19;
        } else if (!id) {
            breakClass = 21;
            previousId = nullptr;
        } else if (id == previousId) {
            breakClass = continuing ? 22 : 21;
        } else {
            previousId = id;
            breakClass = 21;
            continuing = false;
            // A multi-part ruby is one whose first part is followed by another part of the same ruby.
            for (size_t j = i + 1; j < inlines.size(); ++j) {
                if (rubyTextOf(*inlines[j]) == rubyTextOf(item))
                    continue;
                if (rubyIdOf(*inlines[j]) == id) {
                    breakClass = 22;
                    continuing = true;
                }
                break;
            }
        }
        classes[i] = breakClass;
    }
    return classes;
}

}
