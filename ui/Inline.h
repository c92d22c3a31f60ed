#pragma once

#include "ui/TextLayoutForward.h"

#include <cstdint>
#include <memory>

namespace ruvo::textlayout {

// One element of laid-out text: a character, an inline image, anything with metrics. The caller fills
// the metrics; the layout writes the placement through place(). Subclasses that draw themselves
// override place() to follow their own placement.
class Inline {
public:
    // The code of an object inline, whose break class is given by breakClass.
    static constexpr uint32_t ObjectCode = 0xFFFFFFFFu;

    enum VerticalAlign { AlignTop = 0, AlignCentre = 1, AlignBaseline = 2, AlignBottom = 3 };

    Inline() = default;
    virtual ~Inline();

    // Stores the placement: x along the line, the baseline's y across lines, the visual line number.
    virtual void place(int x, int baselineY, int visualLine);

    // The break class of this inline on its own (without the ruby-run rule of classifyInlines):
    // an object inline -> breakClass; control codes -> 0, except tab, line feed and unit separator -> 23;
    // characters under a ruby -> 53 for Latin-1 codes, else 21; other characters -> the character class.
    int getBreakClass() const;

    int em { 0 };       // spacing rules scale with it: amount x em / 120
    int advance { 0 };  // width along the line
    int ascent { 0 };   // height above the baseline
    int height { 0 };   // ascent plus descent
    uint32_t code { 0 };
    int breakClass { 0 }; // used only when code is ObjectCode
    std::shared_ptr<RubyText> ruby; // the ruby this inline is a base of
    int verticalAlign { AlignCentre };

    int placedX { 0 };
    int placedY { 0 };
    int placedLine { 0 };
};

}
