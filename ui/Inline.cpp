/*
 * Records the placement the layout hands to an inline and works out its line-break class from its
 * code, ruby and breakClass fields.
 */
#include "ui/Inline.h"

#include "ui/CharClassTable.h"

namespace ruvo::textlayout {

Inline::~Inline() = default;

void Inline::place(int x, int baselineY, int visualLine)
{
    placedX = x;
    placedY = baselineY;
    placedLine = visualLine;
}

int Inline::getBreakClass() const
{
    if (code == ObjectCode)
        return breakClass;
    if (code < 32)
        return (code == 9 || code == 10 || code == 31) ? 23 : 0;
    if (ruby)
        return code < 256 ? 53 : 21;
    return CharClassTable::getClass(code);
}

}
