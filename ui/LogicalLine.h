#pragma once

#include "ui/TextLayoutForward.h"

#include <memory>
#include <vector>

namespace ruvo::textlayout {

// A paragraph: its inlines and the settings it was started with.
struct LogicalLine {
    std::vector<std::shared_ptr<Inline>> inlines;
    std::shared_ptr<LineMode> lineMode;
    std::shared_ptr<TabSet> tabSet;
    std::shared_ptr<AutoIndent> autoIndent;
    int naturalHeight { 0 }; // height and ascent of the tallest inline, kept by the caller
    int naturalAscent { 0 };
    int lineHeight { -1 };   // -1: the line box is naturalHeight and naturalAscent
    int lineAscent { -1 };

    // Appends an inline and keeps naturalHeight and naturalAscent at those of the tallest inline.
    void appendInline(std::shared_ptr<Inline> item);
};

}
