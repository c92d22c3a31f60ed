/*
 * Checks how findDisplayOf picks a display for a window and how moveOntoDisplay shifts the window
 * onto it. The checks run against a two-display layout from a table of named cases, then try
 * windows lying on no display, an empty layout and extreme coordinates.
 */
#include "platform/DisplayLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

namespace ruvo::imagecompo {
// Google Test finds this overload by argument-dependent lookup in Rect's namespace and uses it to
// print a Rect in failure messages.
void PrintTo(const Rect& r, std::ostream* out)
{
    *out << "{" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << "}";
}
}

using ruvo::imagecompo::Rect;

// A 1024 x 768 display with a 1280 x 1024 one to its right.
TEST(DisplayLayoutTest, AWindowMovesWhollyOntoTheDisplayItIsOn)
{
    const std::vector<Rect> layout { { 0, 0, 1024, 768 }, { 1024, 0, 1280, 1024 } };
    struct Case {
        const char* name;
        Rect window;
        int display;
        Rect placed;
    };
    // A window that overflows is shifted back by the overflow. For example, 100 + 940 = 1040
    // passes 1024 by 16, giving x = 84. A window larger than the display is placed at the
    // display's top-left corner.
    const Case cases[] = {
        { "inside", { 100, 50, 800, 600 }, 0, { 100, 50, 800, 600 } },
        { "16 pixels past the right edge", { 100, 50, 940, 600 }, 0, { 84, 50, 940, 600 } },
        { "past the bottom", { 100, 400, 800, 600 }, 0, { 100, 168, 800, 600 } },
        { "past the left and top", { -200, -30, 800, 600 }, 0, { 0, 0, 800, 600 } },
        { "wider and taller than the display: top-left on it", { 300, 200, 1100, 800 }, 0, { 0, 0, 1100, 800 } },
        { "wider only", { -50, 500, 1100, 200 }, 0, { 0, 500, 1100, 200 } },
        { "the middle on the second display", { 900, 300, 800, 600 }, 1, { 1024, 300, 800, 600 } },
        { "past the second display's right edge", { 1800, 100, 800, 600 }, 1, { 1504, 100, 800, 600 } },
        { "middle off both: the display it overlaps most", { 500, 700, 400, 200 }, 0, { 500, 568, 400, 200 } },
        { "below the first display, overlapping the second", { 900, 770, 200, 400 }, 1, { 1024, 624, 200, 400 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The display is checked first with ASSERT, because the next line indexes layout with the
        // returned value.
        int display = ruvo::core::findDisplayOf(layout, c.window);
        ASSERT_EQ(display, c.display);
        EXPECT_EQ(ruvo::core::moveOntoDisplay(c.window, layout[display]), c.placed);
    }

    // Off every display, or without displays: on none.
    EXPECT_EQ(ruvo::core::findDisplayOf(layout, { 5000, 0, 800, 600 }), -1);
    // This window starts exactly at the first display's bottom edge (y = 768), so it only touches
    // the display, and touching does not count as being on it.
    EXPECT_EQ(ruvo::core::findDisplayOf(layout, { 0, 768, 800, 600 }), -1);
    EXPECT_EQ(ruvo::core::findDisplayOf({}, { 0, 0, 800, 600 }), -1);
    // Extreme numbers from a settings file neither overflow nor land elsewhere.
    EXPECT_EQ(ruvo::core::findDisplayOf(layout, { INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX }), -1);
    // The window starts at the minimum value, so its right and bottom edges reach only -1 and it
    // overlaps no display.
    EXPECT_EQ(ruvo::core::findDisplayOf(layout, { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX }), -1);
    // This window covers both displays wholly, and the answer expected is the second, larger one.
    EXPECT_EQ(ruvo::core::findDisplayOf(layout, { INT32_MIN / 2, INT32_MIN / 2, INT32_MAX, INT32_MAX }), 1);
    // x is clamped to the display's left edge, 1024, and y to 1024 - 600 = 424.
    EXPECT_EQ(ruvo::core::moveOntoDisplay({ INT32_MIN, INT32_MAX, 800, 600 }, layout[1]), (Rect { 1024, 424, 800, 600 }));
}
