#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ruvo::image {

class Image;

// Readers of image sets ("VGF0"): a count, a table of item offsets counted from the end of the
// table, and items of a 48-byte header, a skipped block and the pixel data (optionally LZ
// compressed). Item kinds: (2, 3 bytes) ImageBRGB, (6, 4) ImageBARGB, (1, 3) ImageCRGB, (5, 4)
// ImageCARGB, (2, 1) ImageBI with a zero palette when the indexed marker is set, else ImageBS.
//
// Every reader returns a new image owned by the caller, or null; nothing throws. A failure is
// logged as a warning with its reason. Items are checked against the bytes that hold them: data
// that would be read outside the item, pixel rows beyond the buffer and damaged run-length data
// give null.

// Reads item `index` of the set file; the file is closed before returning.
std::unique_ptr<Image> loadVgf(const std::u16string& path, uint32_t index);

// The same for a set built into the program as a resource of type "VGF".
std::unique_ptr<Image> loadVgfFromResource(std::string_view name, uint32_t index);

// The same for a set in memory that the caller keeps alive.
std::unique_ptr<Image> loadVgfFromMemory(const uint8_t* data, size_t size, uint32_t index);

// Decodes one item (header, skipped block and pixel data) that lies in the first size bytes at item.
std::unique_ptr<Image> decodeVgfItem(const uint8_t* item, size_t size);

}
