/*
 * Collects ruby characters and keeps the running total of their advances.
 */
#include "ui/RubyText.h"

#include "ui/Inline.h"

namespace ruvo::textlayout {

void RubyText::addCharacter(std::shared_ptr<Inline> character)
{
    totalAdvance += character->advance;
    characters.push_back(std::move(character));
}

}
