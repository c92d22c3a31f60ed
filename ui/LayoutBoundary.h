#pragma once

#include "ui/TextLayoutForward.h"

namespace ruvo::textlayout::detail {

// The place between item p (previousItem) and item n (nextItem); at the paragraph's ends one of them
// is missing. Spacing amounts are pixels; the compressible parts (dot, bracket, mixed) are within space.
struct LayoutBoundary {
    LayoutItem* previousItem { nullptr };
    LayoutItem* nextItem { nullptr };
    int space { 0 };
    int minSpace { 0 };
    int dotSpace { 0 };
    int bracketSpace { 0 };
    int mixedSpace { 0 };
    bool canBreak { false };
    bool canStretch { false };
    bool isLineBreak { false }; // this boundary ends a visual line
    int naturalBefore { 0 };
    int naturalAfter { 0 };
    int minBefore { 0 };
    int minAfter { 0 };
    int finalBefore { 0 };
    int finalAfter { 0 };
    int indentOffset { 0 }; // where a wrapped line starting here begins
    int adjustment { 0 };   // justification (+ stretch, - compression) or an alignment offset
};

}
