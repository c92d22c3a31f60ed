/*
 * Forwards each placement to Inline and then counts it, so placeCount grows only after the base
 * placement has returned.
 */
#include "tests/support/ui/TestInline.h"

namespace ruvo::textlayout::test {

void TestInline::place(int x, int baselineY, int visualLine)
{
    Inline::place(x, baselineY, visualLine);
    ++placeCount;
}

}
