#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::image {
class Image;
}

namespace tyr5album::test {

// The 90 interface images of the album screens, drawn for an 800 x 600 screen and placed by their
// origins: the window's background with 25 cell frames, the scroll buttons and thumb pieces, the
// check boxes, the not-seen mark and pictures, the four window buttons with their icons, the
// tooltip plate, the no-picture plate, the picture bar (compact part from x 440, extended part, its
// eleven buttons and slider thumb) and the interval digits.
std::vector<std::unique_ptr<ruvo::image::Image>> albumInterfaceImages();

// Writes them as "album800.iar" into the folder (UTF-8, no trailing separator); with count below 90
// only the first count entries are written.
void writeAlbumInterface(const std::string& folder, int32_t count = 90);

// An opaque test picture of w x h: a diagonal colour ramp with a light frame, its hue from seed.
std::shared_ptr<ruvo::image::Image> albumTestPicture(int32_t w, int32_t h, uint32_t seed);

}
