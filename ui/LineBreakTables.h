#pragma once

#include "ui/ClassPairTable.h"
#include "ui/TextLayoutForward.h"

#include <cstdint>
#include <vector>

namespace ruvo::textlayout {

// The three pair tables of Japanese composition, indexed [class before a boundary][class after it].
// A spacing entry holds two signed bytes in 1/120 em: the low byte is the space after the first
// inline (in its em), the high byte the space before the second (in its em).
struct LineBreakTables {
    uint16_t spacing[ClassPairTable::ClassCount][ClassPairTable::ClassCount] {};
    uint16_t spacingDefault { 0 };
    ClassPairTable breakTable;   // a line may break between the two
    ClassPairTable stretchTable; // justification may insert space between the two

    // The process-wide tables, built during static initialisation; read-only afterwards.
    static const LineBreakTables& instance();
};

// Builds the three tables from the composition rules.
LineBreakTables buildLineBreakTables();

// The spacing entry of a pair; the default entry when either class is outside 0..63.
uint16_t spacingBetween(int first, int second);

// Whether a line may break between inlines of these classes. sameRubyText: both inlines are bases of
// the same RubyText, or neither has one. One ruby part never breaks inside.
bool canBreakBetween(int first, int second, bool sameRubyText);

// Whether justification may stretch between inlines of these classes. sameRubyId: both have rubies
// whose (non-none) ruby ids are the same.
bool canStretchBetween(int first, int second, bool sameRubyText, bool sameRubyId);

// One break class per inline of the paragraph, with the ruby-run rule: every base of a one-part ruby
// is 21, every part of a multi-part ruby 22; control codes and classes above 63 become 19.
std::vector<int> classifyInlines(const LogicalLine& line);

}
