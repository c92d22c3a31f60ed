#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ruvo::image {

class Image;

// Readers of IAR image archives: numbered entries, each an image in one of the library's pixel
// formats (plain, run-length, a delta over another entry, or layered from other entries), with an
// optional palette and optional LZ compression.
//
// Every reader returns a new image owned by the caller, or null. Nothing throws: a missing file, a
// damaged archive or entry, or a failed allocation gives null, and the reason is logged as a
// warning. A negative index gives null. With attachAttributes the image carries the entry's eight
// attribute values: four 32-bit values, then four 16-bit values sign-extended (zero where the
// archive's version has none).
//
// Delta and layered entries fetch their parts from the same archive. Nesting is limited to 16
// levels, and the work of one load (bytes decoded, pixels of fetched parts) to a fixed budget, so
// an entry that refers to itself or fans out without end fails instead of hanging.

// Reads entry `index` of the archive file; the file is closed before returning.
std::unique_ptr<Image> loadIar(const std::u16string& path, int32_t index, bool attachAttributes);

// The same for an archive built into the program as a resource of type "IAR" (at least 32 bytes).
std::unique_ptr<Image> loadIarFromResource(std::string_view name, int32_t index, bool attachAttributes);

// The same for an archive in memory. Memory is read front to back only: an entry that lies before
// the end of its own offset-table slot is refused (a file may place it anywhere).
std::unique_ptr<Image> loadIarFromMemory(const uint8_t* data, size_t size, int32_t index, bool attachAttributes);

// The entry count of an archive file, or -1 when it cannot be opened or its file header or
// information block is invalid.
int32_t getIarEntryCount(const std::u16string& path);

}
