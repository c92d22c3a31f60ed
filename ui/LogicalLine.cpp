/*
 * Appends inlines to a paragraph; only a strictly taller inline replaces the natural height and
 * ascent, so on a tie the earlier ascent stays.
 */
#include "ui/LogicalLine.h"

#include "ui/Inline.h"

namespace ruvo::textlayout {

void LogicalLine::appendInline(std::shared_ptr<Inline> item)
{
    if (item->height > naturalHeight) {
        naturalHeight = item->height;
        naturalAscent = item->ascent;
    }
    inlines.push_back(std::move(item));
}

}
