/*
 * Scores every mode a display offers and keeps the best. chooseDisplayMode reads the desktop mode,
 * then passes each listed mode with it to scoreDisplayMode. The score's terms differ in size so
 * much that screen coverage decides first, aspect closeness breaks its ties, and colour depth
 * breaks theirs.
 */
#include "platform/DisplayMode.h"

#include <algorithm>
#include <cmath>

namespace ruvo::core {

double scoreDisplayMode(const DisplayMode& mode, const DisplayMode& desktop, uint32_t wantedWidth, uint32_t wantedHeight)
{
    if (mode.width < wantedWidth || mode.height < wantedHeight || mode.bitsPerPixel < 16)
        return 0;
    double modeWidth = mode.width;
    double modeHeight = mode.height;
    double desktopWidth = desktop.width;
    double desktopHeight = desktop.height;
    // The mode's picture is scaled by the monitor to the desktop's physical size; s is that scale.
    double s = std::min(desktopWidth / modeWidth, desktopHeight / modeHeight);
    // Example: desktop 1920×1080, mode 1280×720, wanted 640×480. s = 1.5, so the area term is
    // 307200 × 2.25 / 2073600 × 100000 ≈ 33333; the aspects match (10) and 24 bits add 1, giving
    // about 33344.
    double areaTerm = double(wantedWidth) * double(wantedHeight) * s * s / (desktopWidth * desktopHeight) * 100000;
    double aspect = 1 - std::fabs(desktopWidth / desktopHeight - modeWidth / modeHeight);
    double aspectTerm = aspect > 0 ? aspect * 10 : 0;
    double depthTerm = mode.bitsPerPixel >= 24 ? 1 : 0;
    return areaTerm + aspectTerm + depthTerm;
}

bool chooseDisplayMode(DisplayModeSource& source, uint32_t wantedWidth, uint32_t wantedHeight, int display, DisplayMode* out)
{
    DisplayMode desktop = source.getDesktopDisplayMode(display);
    if (desktop.width == 0 || desktop.height == 0)
        return false;
    double best = 0;
    const DisplayMode* chosen = nullptr;
    auto modes = source.enumDisplayModes(display);
    for (const auto& mode : modes) {
        double score = scoreDisplayMode(mode, desktop, wantedWidth, wantedHeight);
        // The comparison is strict, and best starts at 0, so a tie keeps the earlier mode and a
        // zero score never gets chosen.
        if (score > best) {
            best = score;
            // Points into modes, which lives until the function returns, so the mode is copied out
            // before then.
            chosen = &mode;
        }
    }
    if (!chosen || !out)
        return false;
    *out = *chosen;
    return true;
}

}
