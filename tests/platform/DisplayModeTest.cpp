/*
 * Checks the scoring of display modes against a picture size and the desktop mode, and how
 * chooseDisplayMode picks among the modes offered by a DisplayModeSource. A fake source gives the
 * desktop mode and the mode list for each display index. The mode list is enumerated and scored,
 * and the first mode with the highest score is chosen.
 */
#include "platform/DisplayMode.h"

#include <gtest/gtest.h>

#include <map>

using namespace ruvo::core;

namespace {

constexpr DisplayMode s_desktop { 1920, 1080, 60, 32 };

// std::map::operator[] inserts and returns a default value for an index that has not been set, so
// an unset desktop yields a default DisplayMode.
class FakeModeSource : public DisplayModeSource {
public:
    std::map<int, DisplayMode> desktops;
    std::map<int, std::vector<DisplayMode>> modes;

    DisplayMode getDesktopDisplayMode(int display) override { return desktops[display]; }
    std::vector<DisplayMode> enumDisplayModes(int display) override { return modes[display]; }
};

struct ScoreCase {
    DisplayMode mode;
    double expected;
};

}

TEST(DisplayModeTest, ScoresCoverageThenAspectThenDepth)
{
    // The 32-bit and 16-bit 800x600 modes differ by exactly 1, which is the point given for 24
    // bits or more. A mode smaller than the picture in either dimension, or with fewer than 16
    // bits, scores 0.
    const ScoreCase cases[] = {
        { { 800, 600, 60, 32 }, 75006.56 },
        { { 1280, 720, 60, 32 }, 52094.3 },
        { { 1024, 768, 60, 32 }, 45782.9 },
        { { 1920, 1080, 60, 32 }, 23159.1 },
        { { 800, 600, 60, 16 }, 75005.56 },  // below 24 bits: no depth point
        { { 800, 600, 60, 15 }, 0 },         // fewer than 16 bits
        { { 800, 599, 60, 32 }, 0 },         // smaller than the picture
        { { 799, 600, 60, 32 }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(scoreDisplayMode(c.mode, s_desktop, 800, 600), c.expected, 0.05) << c.mode.width << "x" << c.mode.height;
    // The aspect term is never negative.
    EXPECT_NEAR(scoreDisplayMode({ 4000, 600, 60, 32 }, s_desktop, 800, 600),
        800.0 * 600 * (1920.0 / 4000) * (1920.0 / 4000) / (1920.0 * 1080) * 100000 + 1, 1e-6);
}

TEST(DisplayModeTest, ChoosesTheBestModeAndTheFirstOfEqualScores)
{
    FakeModeSource source;
    source.desktops[0] = s_desktop;
    // The two 800x600 32-bit modes differ only in refresh rate and score the same. The one listed
    // first, at 75 Hz, is expected to win, so refresh rate does not break the tie. The 8-bit mode
    // scores 0.
    source.modes[0] = { { 640, 480, 60, 32 }, { 1920, 1080, 60, 32 }, { 800, 600, 60, 8 }, { 800, 600, 75, 32 },
        { 800, 600, 60, 32 }, { 1024, 768, 60, 32 } };
    DisplayMode chosen;
    ASSERT_TRUE(chooseDisplayMode(source, 800, 600, 0, &chosen));
    EXPECT_EQ(chosen, (DisplayMode { 800, 600, 75, 32 }));
    // Without an output pointer the choice fails even though a mode would qualify.
    EXPECT_FALSE(chooseDisplayMode(source, 800, 600, 0, nullptr));
}

TEST(DisplayModeTest, FailsWithoutADesktopModeOrAModeThatScores)
{
    FakeModeSource source;
    source.modes[0] = { { 800, 600, 60, 32 } };
    DisplayMode chosen;
    EXPECT_FALSE(chooseDisplayMode(source, 800, 600, 0, &chosen)); // desktop unreadable
    source.desktops[0] = s_desktop;
    source.modes[0] = { { 640, 480, 60, 32 }, { 1024, 768, 60, 8 } };
    // The 640x480 mode is smaller than the picture, and 8 bits is below the 16-bit minimum, so
    // nothing scores.
    EXPECT_FALSE(chooseDisplayMode(source, 800, 600, 0, &chosen));
}
