#pragma once

#include <cstdint>
#include <vector>

namespace ruvo::core {

// A display mode as the display reports it.
struct DisplayMode {
    uint32_t width { 0 };
    uint32_t height { 0 };
    uint32_t frequency { 0 };
    uint32_t bitsPerPixel { 0 };

    bool operator==(const DisplayMode&) const = default;
};

// Where display modes come from: the displays of the video system, or a fake in tests.
// A display is named by its index.
class DisplayModeSource {
public:
    virtual ~DisplayModeSource() = default;
    // The desktop mode of the display; all zero when it cannot be read.
    virtual DisplayMode getDesktopDisplayMode(int display) = 0;
    // Every mode of the display, in the order the display lists them.
    virtual std::vector<DisplayMode> enumDisplayModes(int display) = 0;
};

// How well mode suits a picture of wanted width × height on a display whose desktop mode is desktop.
// 0 when the mode is smaller than the picture or has fewer than 16 bits per pixel. Otherwise the
// share of the physical screen the picture covers (× 100000) first, the closeness of the mode's
// aspect ratio to the desktop's (up to 10) second, and 1 for 24 bits per pixel or more.
double scoreDisplayMode(const DisplayMode& mode, const DisplayMode& desktop, uint32_t wantedWidth, uint32_t wantedHeight);

// Chooses the best-scoring mode of the display for the wanted size; of equal scores the earlier mode
// wins and a score of 0 never does. False when the desktop mode cannot be read or no mode scores
// above 0; out (when not null) receives the mode on success.
bool chooseDisplayMode(DisplayModeSource& source, uint32_t wantedWidth, uint32_t wantedHeight, int display, DisplayMode* out);

}
