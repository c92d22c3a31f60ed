#pragma once

#include <filesystem>
#include <vector>

namespace ruvo::image {
class Image;
class ImageBARGB;
}

namespace demo::assets {

// Draws the night scene's pictures, sprites, lantern box model and the picture album's interface
// and thumbnails into the output folder (the files of demo/DemoMedia.h and "album800.iar").
// earlierPictures are the title, day and dusk pictures, the album's first three entries.
// Writes the images as the entries of an IAR file (compressed), replacing the file.
void writeIar(const std::filesystem::path& path, const std::vector<const ruvo::image::Image*>& images);

void writeNightAndAlbumMedia(const std::filesystem::path& out,
    const std::vector<const ruvo::image::ImageBARGB*>& earlierPictures);

}
