#pragma once

#include "ui/TextLayoutForward.h"

#include <memory>
#include <vector>

namespace ruvo::textlayout {

// The marker that all parts of one multi-part ruby share. Only its identity matters: it is the ruby id
// of the line breaking and layouting rules.
class Ruby {
public:
    virtual ~Ruby() = default;
};

// A ruby annotation over one or more base inlines (the inlines whose `ruby` points here).
struct RubyText {
    std::vector<std::shared_ptr<Inline>> characters;
    std::shared_ptr<Ruby> ruby; // none for a ruby of one part
    int totalAdvance { 0 };     // the summed advance of the characters

    // Appends a ruby character and adds its advance to the total.
    void addCharacter(std::shared_ptr<Inline> character);
};

}
