#pragma once

#include <string>

namespace ruvo::image {
class Image;
}

namespace ruvo::test {

// Writes the image's whole pixel array as a 32-bit RGBA PNG (uncompressed deflate blocks), so a
// test can save what it drew for a person to look at. Returns false when the file cannot be written.
bool writePng(const image::Image& image, const std::string& path);

// Writes the image to "<folder>/<name>.png" when the environment variable TYR5_PICTURES names a
// folder, so anyone can look at what a test drew; does nothing otherwise. Returns the path written,
// or an empty string.
std::string savePictureIfAsked(const image::Image& image, const std::string& name);

}
