#pragma once

#include "tests/support/ui/TestInline.h"
#include "ui/TextLayoutForward.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo::textlayout::test {

// Makes the inline of one character with the measurer's metrics. Japanese punctuation is set in half
// an em (the composition rules add the other half as spacing), as the message window does.
std::shared_ptr<TestInline> makeCharacter(uint32_t codePoint, const TextMeasurer& measurer);

// Appends UTF-16 text to the document: surrogate pairs become one inline, a line feed starts a new
// paragraph. Returns the inlines made, in order.
std::vector<std::shared_ptr<TestInline>> appendText(Document& document, std::u16string_view text,
    const TextMeasurer& measurer);

// Puts a ruby of the given text over base inlines; a non-null marker joins it to a multi-part ruby.
std::shared_ptr<RubyText> attachRuby(const std::vector<std::shared_ptr<TestInline>>& bases, std::u16string_view text,
    const TextMeasurer& measurer, std::shared_ptr<Ruby> marker = nullptr);

// The code points of each visual line of a laid-out paragraph, by the inlines' placed line numbers.
std::vector<std::u32string> visualLineTexts(const Document& document, int paragraph);

// The placed x of every inline of a paragraph, in order.
std::vector<int> placedXs(const Document& document, int paragraph);

}
