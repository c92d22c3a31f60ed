#pragma once

#include "ui/TextLayoutForward.h"

#include <memory>

namespace ruvo::textlayout::detail {

// One inline of a layouted paragraph, between two boundaries.
struct LayoutItem {
    LayoutedLogicalLine* owner { nullptr };
    std::shared_ptr<Inline> item;
    int breakClass { 0 };
    LayoutBoundary* nextBoundary { nullptr };
    LayoutBoundary* previousBoundary { nullptr };
    // The three position tracks just after the item: natural, fully compressed, final (justified).
    int naturalEnd { 0 };
    int minEnd { 0 };
    int finalEnd { 0 };
    int rubyPadLeft { 0 };  // space around the base when its ruby is wider
    int rubyPadRight { 0 };
    int extraAdjust { 0 };
    int baselineOffset { 0 }; // the inline's baseline relative to its line's; positive is down
    // The item's own widths at its current position (without ruby padding).
    int naturalWidth { 0 };
    int minWidth { 0 };
};

}
