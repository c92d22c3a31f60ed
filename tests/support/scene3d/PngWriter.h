#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tyr::testsupport {

// Writes pixels (0xAARRGGBB, rows top to bottom) as an 8-bit RGB PNG with stored (uncompressed) deflate
// blocks, for looking at what a test drew. False when the file cannot be written.
bool writePng(const std::string& path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels);

}
