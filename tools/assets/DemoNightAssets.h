#pragma once

#include <filesystem>
#include <vector>

namespace ruvo::image {
class ImageBARGB;
}

namespace demo::assets {

// Draws the night scene's pictures, sprites, lantern box model and the picture album's interface
// and thumbnails into the output folder (the files of demo/DemoMedia.h and "album800.iar").
// earlierPictures are the title, day and dusk pictures, the album's first three entries.
void writeNightAndAlbumMedia(const std::filesystem::path& out,
    const std::vector<const ruvo::image::ImageBARGB*>& earlierPictures);

}
